#pragma once

#include "Files/MailAccount.h"
#include "Mail/IMAPLine.h"
#include "Mail/IMAPParser.h"
#include "Mail/MailMessage.h"

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class IMAPTransport;

// The tagged IMAP4rev1 client: opens one connection through an
// IMAPTransport, checks the greeting, signs in with LOGIN and then runs one
// command at a time, keeping the server's capabilities up to date from
// every untagged CAPABILITY answer.
//
// Blocking and thread-affine like its transport: create, use and destroy it
// on one thread. It writes nothing to any log, and a command that carries a
// password is never quoted in an error. Errors are MailError;
// ToolError::cancelled when `stop` is requested. The connection is closed
// when the client is destroyed, also without logout().
class IMAPClient {
public:
    // The outcome of one successful command.
    struct Tagged {
        QList<IMAPLine> untagged; // every line before the tagged status line
        QString status;           // always "OK" in a returned value
        QString text;             // the status line after the status word

        bool operator==(const Tagged&) const = default;
    };

    // A literal announced longer than this is refused before any allocation.
    static constexpr qint64 maxLiteralBytes = 64 * 1024 * 1024;
    // The most one response (its lines and literals together) may take when
    // the command sets no limit of its own.
    static constexpr qint64 maxResponseBytes = 64 * 1024 * 1024;
    // What one message's summary may take: flags, size, arrival time and
    // the seven header fields asked for.
    static constexpr qint64 maxSummaryBytes = 64 * 1024;
    // Room, on top of what a fetch asks for, for the untagged lines a
    // server mixes into any response (EXISTS, RECENT, flag updates).
    static constexpr qint64 responseAllowanceBytes = 1024 * 1024;
    // Server replies are cut to these many characters in errors.
    static constexpr int maxGreetingLength = 200;
    static constexpr int maxReplyLength = 300;

    IMAPClient(MailAccount account, std::chrono::milliseconds timeout, std::stop_token stop = {});
    ~IMAPClient();
    IMAPClient(const IMAPClient&) = delete;
    IMAPClient& operator=(const IMAPClient&) = delete;

    const MailAccount& account() const { return m_account; }
    const QSet<QString>& capabilities() const { return m_capabilities; }
    const std::optional<QString>& selected() const { return m_selected; }
    int tagCounter() const { return m_tagCounter; }

    // Opens the connection, checks the greeting, reads the capabilities and
    // signs in. Throws invalidServer, the transport's errors, protocolError
    // (greeting), unsupported (LOGINDISABLED, or a password with characters
    // outside 0x20 to 0x7F: nothing is sent then), authenticationFailed
    // (the server's reply to LOGIN). A greeting that is refused or cannot be
    // read drops the connection, so that logout() sends nothing.
    void connect(const QString& password);
    // Sends LOGOUT when connected, waits for its answer and closes the
    // connection. Never throws.
    void logout() noexcept;
    // Sends `text` with the next tag and collects the lines up to the tagged
    // status. Throws protocolError without sending anything when `text`
    // holds CR, LF or NUL; commandFailed(label, reply) for a status other
    // than OK, labelled `logAs` or the first two words of `text`;
    // connectionFailed for "* BYE" (except during LOGOUT) or without a
    // connection. A response of more than `maxBytes` (lines and literals)
    // throws protocolError as soon as it gets there, while a line passing it
    // is still coming in and before the literal that would pass it is read;
    // that and every other protocolError while reading close the connection.
    Tagged command(const QString& text, const std::optional<QString>& logAs = std::nullopt,
                   qint64 maxBytes = maxResponseBytes);

    // Every folder of the mailbox in the server's order (LIST "" "*").
    QList<IMAPParser::Mailbox> mailboxes();

    // Opens `mailbox` (its raw name); the message count from EXISTS, 0 when
    // none was understood. Sets selected() and uidValidity().
    int select(const QString& mailbox);
    // The selected folder's [UIDVALIDITY n] from the last successful select.
    const std::optional<quint32>& uidValidity() const { return m_uidValidity; }
    // Every UID of the selected folder, ascending (UID SEARCH ALL).
    QList<quint32> allUIDs();

    // Summaries of the selected folder's messages with these UIDs, in the
    // server's order: a FETCH answer without a header block, without a
    // readable UID or repeating one gives no message; one for a UID not
    // asked for is ignored, and counted in ignoredAnswers() when it carries
    // a header block. Throws protocolError("no mailbox selected") before
    // sending anything, and protocolError for a response of more than
    // maxSummaryBytes per UID plus responseAllowanceBytes.
    QList<MailMessage> fetchSummaries(const QList<quint32>& uids);
    // Called with the summaries of each slice, as fetchSummaries(slice)
    // gives them, and the slice's UID count.
    using SummarySlice = std::function<void(QList<MailMessage>&& summaries, qsizetype uidCount)>;
    // fetchSummaries() over `uids` in slices of `sliceSize`, each slice one
    // command with its own limit. A slice's command is sent as soon as the
    // previous slice's response has come in whole, before that response is
    // read through and handed to `sliceDone`. Checks `stop` before sending
    // each slice and after handing one over (ToolError::cancelled; the next
    // slice may already be asked for, and its answer is left unread: a
    // later command reads past it); throws what fetchSummaries() throws.
    // Nothing is sent for no UIDs.
    void fetchSummaries(const QList<quint32>& uids, qsizetype sliceSize, const SummarySlice& sliceDone);
    // The readable text of message `uid` from its first `maxBytes` bytes, at
    // most maxPreviewCharacters long; empty when the server sent no body
    // for it. A body for another UID, or one without a UID, is ignored and
    // counted in ignoredAnswers(). Throws protocolError for a response of
    // more than `maxBytes` plus responseAllowanceBytes.
    QString previewText(quint32 uid, int maxBytes);
    static constexpr int maxPreviewCharacters = 20000;
    // How many FETCH answers with a body or header block this client
    // ignored because they were for messages it did not ask for.
    int ignoredAnswers() const { return m_ignoredAnswers; }

    // Called after each finished chunk of a move or erasure with the UIDs
    // acted on and the UIDs passed over because they are flagged now.
    using ChunkDone = std::function<void(const QList<quint32>& done, const QList<quint32>& flagged)>;
    // How many UIDs one move or erasure command carries.
    static constexpr qsizetype chunkSize = 200;
    // Moves messages of the selected folder into `trash` (a raw name), in
    // chunks: UID MOVE with MOVE, else COPY, STORE \Deleted and, with
    // UIDPLUS, UID EXPUNGE. Each chunk first reads the current flags and
    // acts only on UIDs the server still has that are not flagged. Returns
    // how many were moved. Throws protocolError("cannot move within Trash")
    // when nothing or `trash` is selected; the command's error;
    // ToolError::cancelled before a chunk. Chunks before a failure stay done.
    int moveToTrash(const QList<quint32>& uids, const QString& trash, const ChunkDone& chunkDone = {});
    // Erases messages of the selected folder for good, in chunks, with the
    // same flag check. Without UIDPLUS, messages others marked \Deleted are
    // unmarked around the EXPUNGE and marked again, so only these go.
    int deletePermanently(const QList<quint32>& uids, const ChunkDone& chunkDone = {});

    // The selectable folders worth scanning, in input order (Trash, Junk,
    // Sent, Drafts, All, Flagged and their well-known names left out).
    static QList<IMAPParser::Mailbox> scannableMailboxes(const QList<IMAPParser::Mailbox>& mailboxes);
    // The folders as a menu lists them, whatever order the server's LIST
    // gave: INBOX first, then by shown name (case-insensitive), then by
    // raw name.
    static QList<IMAPParser::Mailbox> inMenuOrder(QList<IMAPParser::Mailbox> mailboxes);
    // The mailbox's Trash: the first selectable "\Trash" folder, else the
    // first selectable folder with a well-known Trash name.
    static std::optional<IMAPParser::Mailbox> trashMailbox(const QList<IMAPParser::Mailbox>& mailboxes);

private:
    // The two halves of command(): sendCommand() writes `text` with the
    // next tag and returns the tag; receiveResponse() collects the lines up
    // to that tag's status line, with command()'s errors and limits.
    QString sendCommand(const QString& text);
    Tagged receiveResponse(const QString& tag, const QString& text, const std::optional<QString>& logAs,
                           qint64 maxBytes);
    // One response line with its literals; `used` counts the bytes of the
    // response so far and may not pass `maxBytes`.
    IMAPLine readLine(qint64 maxBytes, qint64& used);
    // Runs `parse` over a response; a response it cannot read closes the
    // connection before the error goes on.
    void parseResponse(const std::function<void()>& parse);
    // Gives up the connection without LOGOUT: the stream can no longer be
    // trusted to line up with the commands.
    void dropConnection() noexcept;
    // One FETCH response for a UID that was asked for: its UID, its data
    // items and its first "BODY[" item; false stops the walk.
    using Answer = std::function<bool(quint32 uid, const QHash<QString, IMAPValue>& attributes,
                                      const std::optional<IMAPValue>& body)>;
    // Walks the FETCH responses of `reply` in order and hands those for the
    // `asked` UIDs to `answer`. The others are ignored; one carrying a body
    // (for another message, or naming none) is counted in m_ignoredAnswers.
    // A response the tokenizer cannot read closes the connection.
    void forEachAnswer(const Tagged& reply, const QSet<quint32>& asked, const Answer& answer);
    QList<quint32> search(const QString& criteria);
    static QString summaryCommand(const QList<quint32>& uids);
    static qint64 summaryResponseLimit(qsizetype uidCount);
    // The summaries in `reply`, a response to summaryCommand(uids).
    QList<MailMessage> summariesOf(const Tagged& reply, const QList<quint32>& uids);
    // The chunk's UIDs the server still has, split into unflagged and
    // flagged, in the chunk's order, each once.
    std::pair<QList<quint32>, QList<quint32>> presentAndFlagged(const QList<quint32>& chunk);
    void checkStop() const;
    void updateCapabilities(const QString& text);

    MailAccount m_account;
    std::chrono::milliseconds m_timeout;
    std::stop_token m_stop;
    std::unique_ptr<IMAPTransport> m_transport;
    int m_tagCounter = 0;
    QSet<QString> m_capabilities;
    std::optional<QString> m_selected;
    std::optional<quint32> m_uidValidity;
    int m_ignoredAnswers = 0;
};

} // namespace velmora
