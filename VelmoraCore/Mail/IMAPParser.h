#pragma once

#include "Mail/IMAPLine.h"
#include "Mail/IMAPValue.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::IMAPParser {

// One folder as the server lists it. `rawName` is sent in every command and
// kept in the saved folder choice; `name` (decoded from modified UTF-7) is
// shown and used by the name rules.
struct Mailbox {
    QString rawName;
    QString name;
    QStringList attributes; // as sent, letter case kept

    // Some attribute equals `attribute`, ignoring letter case.
    bool has(const QString& attribute) const;
    // No "\Noselect" or "\NonExistent" attribute.
    bool isSelectable() const;

    bool operator==(const Mailbox&) const = default;
};

// `text` as an IMAP quoted string (backslashes and double quotes escaped).
// Throws MailError::protocolError for CR, LF or NUL, which would end the
// command line and let the argument start a command of its own.
QString quoted(const QString& text);

// The folder of one "* LIST" response, or none when the line is another
// kind of response. Throws the tokenizer's MailError::protocolError.
std::optional<Mailbox> listEntry(const IMAPLine& line);

// A FETCH response's data items by upper-cased name, or none when the line
// is another kind of response. A "BODY[…]…" key is shortened to "BODY[s]"
// (s the first non-empty text up to "]"); a later pair replaces an earlier
// one. Throws the tokenizer's MailError::protocolError.
std::optional<QHash<QString, IMAPValue>> fetchAttributes(const IMAPLine& line);

// The first item whose key begins "BODY[", if any.
std::optional<IMAPValue> bodyItem(const QHash<QString, IMAPValue>& attributes);

// The message a FETCH response is for: its "UID" item read as a UID; none
// when it is missing or unreadable.
std::optional<quint32> answerUID(const QHash<QString, IMAPValue>& attributes);

// UIDs in IMAP's compact form: duplicates merged, ascending, runs written
// "a:b", joined by ","; empty for no UIDs.
QString sequenceSet(const QList<quint32>& uids);

// A decimal UID (1 to 2^32 - 1); none for anything else, 0 included.
std::optional<quint32> parseUID(QStringView text);

// Decodes IMAP's modified UTF-7 ("&…-" shifts of base64 UTF-16BE); a shift
// that cannot be decoded stays as written. Never fails.
QString decodeModifiedUTF7(const QString& text);

} // namespace velmora::IMAPParser
