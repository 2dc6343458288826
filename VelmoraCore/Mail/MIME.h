#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace velmora::MIME {

// A sender parsed from a From field. A plain value.
struct Address {
    QString name;  // display name, decoded, without its enclosing quotes
    QString email; // lower-cased; for odd input not necessarily an address

    // `name` when it is not empty, otherwise `email`.
    QString display() const;
    // "Name <email>"; only the address when there is no display name, or
    // the name is the address itself.
    QString withEmail() const;
    // The last non-empty piece of `email` split at "@", lower-cased.
    QString domain() const;

    bool operator==(const Address&) const = default;
};

// Field name (lower-cased as written, not trimmed) to its unfolded, trimmed
// and decoded value; the first occurrence of a name wins.
using HeaderMap = QHash<QString, QString>;

// Every function here is pure, safe from any thread, never throws, and runs
// in time linear in its input: unreadable input gives empty or absent results.

// Reads header lines up to the first empty line (so a whole message may be
// passed). The block is read as UTF-8, or as ISO Latin-1 when it is not valid
// UTF-8.
HeaderMap headers(const QByteArray& bytes);

// Decodes RFC 2047 encoded words; white space between two adjacent encoded
// words disappears. A word that does not decode stays as written.
QString decodeEncodedWords(const QString& text);

// The bytes in the named character set; an unknown name or bytes invalid in
// it fall back to UTF-8, then to ISO Latin-1 (so a text always comes back).
std::optional<QString> decodeBytes(const QByteArray& bytes, const QString& charset);

// Quoted-printable decoding of the UTF-8 bytes of `text`. In header mode an
// "=" before a line end stays; in body mode it is a soft line break.
QByteArray quotedPrintable(const QString& text, bool header);

// The display name and address of a From field's value.
Address address(const QString& value);

// Dates of mail headers and IMAP arrival times (English names, numeric zones
// or the zone abbreviations UT, UTC, GMT, Z and the North American ones), in
// UTC. A trailing comment such as "(CEST)" is ignored; texts longer than
// `maxDateLength` are no date.
inline constexpr qsizetype maxDateLength = 256;
std::optional<QDateTime> date(const QString& text);

// The best link of a List-Unsubscribe value: the first http(s) link, else the
// first mailto link; only those three schemes are ever returned.
std::optional<QUrl> unsubscribeURL(const std::optional<QString>& value);

// Header bytes and body bytes, split at the first CR LF CR LF (else LF LF);
// without a blank line the whole input is the header.
std::pair<QByteArray, QByteArray> splitHeaderBody(const QByteArray& entity);

// The parts between consecutive "--boundary" delimiters, each starting after
// the line feed that follows its delimiter; preamble and epilogue dropped.
QList<QByteArray> splitMultipart(const QByteArray& body, const QString& boundary);

// Nested multiparts deeper than this yield no text.
inline constexpr int maxNestingDepth = 5;

// The readable text of one entity (a message or one part), preferring a plain
// part over HTML; nothing when no part yields text.
std::optional<QString> bestText(const HeaderMap& headers, const QByteArray& body, int depth);

// HTML to plain lines: script, style and head elements dropped, block ends as
// line feeds, other tags as spaces, seven character references decoded, runs
// of spaces collapsed and every line trimmed. Adds no markup.
QString stripHTML(const QString& html);

// The tidied text of a raw message's best part, at most `maxCharacters`
// user-perceived characters, then "…" when it was cut.
QString previewText(const QByteArray& rawMessage, qsizetype maxCharacters);

} // namespace velmora::MIME
