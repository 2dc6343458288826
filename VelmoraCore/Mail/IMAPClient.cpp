/*
 * Runs one IMAP session over a transport: connecting signs in, selecting picks a mailbox, and the
 * search, move and delete calls then work on UIDs of that mailbox. A command goes out under a
 * fresh tag, and its untagged answers are gathered until the line with that tag arrives. Bytes are
 * charged against a limit while they come in, and a response that breaks the protocol closes the
 * connection, because later answers could no longer be matched to their commands. The capabilities
 * the server reports are remembered and decide which commands remove messages. The static
 * functions at the end pick and order mailboxes from a listing.
 */
#include "Mail/IMAPClient.h"

#include "Mail/IMAPTransport.h"
#include "Mail/MailError.h"
#include "Store/Localization.h"
#include "Store/Redactor.h"
#include "Store/ToolError.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

// A mailbox carrying one of these attributes is left out of scans whatever its name is, so this
// also works for names in languages the list below does not cover.
constexpr std::array<const char*, 6> kUnscannedAttributes = {"\\Trash", "\\Junk", "\\Sent",
                                                             "\\Drafts", "\\All", "\\Flagged"};

// Lower-case names, compared with both the full mailbox name and its last component, for servers
// that send no attributes.
const QSet<QString>& unscannedNames()
{
    static const QSet<QString> names = {
        QStringLiteral("trash"),    QStringLiteral("deleted messages"), QStringLiteral("deleted items"),
        QStringLiteral("junk"),     QStringLiteral("spam"),             QStringLiteral("sent"),
        QStringLiteral("sent messages"), QStringLiteral("sent items"),  QStringLiteral("drafts"),
        QStringLiteral("outbox"),   QStringLiteral("archive"),          QStringLiteral("all mail"),
        QStringLiteral("кошче"),    QStringLiteral("спам"),             QStringLiteral("изпратени"),
        QStringLiteral("чернови"),  QStringLiteral("[gmail]"),          QStringLiteral("notes"),
    };
    return names;
}

// Lower-case names compared with the full mailbox name only, which is why the prefixed forms have
// entries of their own: "Work/Trash" does not match "trash".
const QList<QString>& trashNames()
{
    static const QList<QString> names = {
        QStringLiteral("trash"),         QStringLiteral("deleted messages"),    QStringLiteral("deleted items"),
        QStringLiteral("[gmail]/trash"), QStringLiteral("[google mail]/trash"), QStringLiteral("кошче"),
        QStringLiteral("изтрити"),       QStringLiteral("изтрити съобщения"),   QStringLiteral("inbox.trash"),
        QStringLiteral("inbox/trash"),
    };
    return names;
}

// CR LF ends an IMAP command, so a line break inside an argument would make the server read the
// rest as a second command.
bool holdsLineBreakOrNul(const QString& text)
{
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return true;
    }
    return false;
}

// Parses "{n}" / "{n+}" at the end of `line`; the position of the brace and
// the length, or none when the line announces no literal.
std::optional<std::pair<qsizetype, qint64>> literalAnnouncement(const QByteArray& line)
{
    if (line.isEmpty() || line.back() != '}')
        return std::nullopt;
    const qsizetype open = line.lastIndexOf('{');
    if (open < 0)
        return std::nullopt;
    // Takes what stands between the braces. For "BODY[] {310+}" the brace is at 7 and the size is
    // 13, so four characters from position 8 give "310+"; the plus is then cut off and the result
    // is (7, 310).
    QByteArray digits = line.mid(open + 1, line.size() - open - 2);
    while (digits.startsWith('+'))
        digits.remove(0, 1);
    while (digits.endsWith('+'))
        digits.chop(1);
    if (digits.isEmpty())
        return std::nullopt;
    // A minus sign is let through on purpose of the range check in readLine(): "{-5}" comes back
    // as -5 and is refused there as a bad literal instead of passing as plain text.
    qsizetype i = (digits[0] == '-' || digits[0] == '+') ? 1 : 0;
    if (i == digits.size())
        return std::nullopt;
    for (qsizetype j = i; j < digits.size(); ++j) {
        if (digits[j] < '0' || digits[j] > '9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 length = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::make_pair(open, length);
}

// An untagged answer that starts "* <digit>" (FETCH, EXISTS, EXPUNGE, …)
// and carries no "[CAPABILITY " code: neither a status line, nor BYE, nor
// news of capabilities, so it needs no reading as text. The code is looked
// for byte by byte: no other character folds to one of its ASCII letters.
bool isPlainNumberedAnswer(const IMAPLine& line)
{
    if (line.parts.isEmpty() || line.parts.front().kind != IMAPLine::Part::Kind::text)
        return false;
    const QByteArray& first = line.parts.front().bytes;
    if (first.size() < 3 || first[0] != '*' || first[1] != ' ' || first[2] < '0' || first[2] > '9')
        return false;
    static constexpr QByteArrayView code("CAPABILITY ");
    for (const IMAPLine::Part& part : line.parts) {
        // Literals carry content such as message text, so the same words inside one are no news
        // from the server.
        if (part.kind != IMAPLine::Part::Kind::text)
            continue;
        const QByteArray& bytes = part.bytes;
        for (qsizetype at = bytes.indexOf('['); at >= 0; at = bytes.indexOf('[', at + 1)) {
            // The length is compared first, so that the comparison never reads past the end of
            // this part.
            if (bytes.size() - at - 1 >= code.size()
                && qstrnicmp(bytes.constData() + at + 1, code.data(), size_t(code.size())) == 0)
                return false;
        }
    }
    return true;
}

} // namespace

// The stop token is kept for two uses: connect() hands it to the transport, and checkStop() asks
// it between chunks.
IMAPClient::IMAPClient(MailAccount account, std::chrono::milliseconds timeout, std::stop_token stop)
    : m_account(std::move(account)), m_timeout(timeout), m_stop(std::move(stop))
{
}

IMAPClient::~IMAPClient() = default;

// Reads one logical line, which may run over several physical ones when it holds literals. `used`
// belongs to the caller and keeps growing from line to line, so `maxBytes` limits the whole
// response and not just this line.
IMAPLine IMAPClient::readLine(qint64 maxBytes, qint64& used)
{
    if (!m_transport)
        throw MailError::connectionFailed(L("not connected"));
    const auto tooLong = [maxBytes] {
        return MailError::protocolError(QStringLiteral("response longer than %1 bytes").arg(maxBytes));
    };
    const auto charge = [maxBytes, &used, &tooLong](qint64 bytes) {
        used += bytes;
        if (used > maxBytes)
            throw tooLong();
    };
    // A line counts against what is left of the limit while it comes in,
    // so a long one is refused without being held whole.
    const auto nextLine = [&] {
        const qint64 left = std::max<qint64>(0, maxBytes - used);
        // With at least a full line's worth left, the transport's own line limit is the tighter
        // one. Otherwise the remainder is the limit: with 1000 allowed and 900 used, a line may
        // bring 100 bytes.
        if (left >= IMAPTransport::maxLineBytes)
            return m_transport->readLine();
        std::optional<QByteArray> raw = m_transport->readLineWithin(qsizetype(left));
        if (!raw)
            throw tooLong();
        return std::move(*raw);
    };
    IMAPLine line;
    QByteArray raw = nextLine();
    for (;;) {
        charge(raw.size());
        const auto literal = literalAnnouncement(raw);
        // Only a piece that announces no literal ends the line. Text following a literal still
        // belongs to the same line and may announce another one.
        if (!literal) {
            line.parts.append(IMAPLine::Part::text(std::move(raw)));
            return line;
        }
        const auto [open, length] = *literal;
        // Checked before anything is read or reserved, since the length is whatever the server
        // claims.
        if (length < 0 || length > maxLiteralBytes)
            throw MailError::protocolError(QStringLiteral("literal of %1 bytes announced").arg(length));
        // Charged before it is read, so an oversized response never holds
        // the literal that passes its limit.
        charge(length);
        // The "{n}" itself is dropped, so the parts alternate between the text before the brace
        // and the literal's bytes.
        line.parts.append(IMAPLine::Part::text(raw.left(open)));
        line.parts.append(IMAPLine::Part::literal(m_transport->readBytes(qsizetype(length))));
        raw = nextLine();
    }
}

// Once the transport is gone, further commands fail with "not connected" and another call here
// does nothing.
void IMAPClient::dropConnection() noexcept
{
    if (m_transport) {
        m_transport->close();
        m_transport.reset();
    }
}

// Runs a parsing step over a response already received. A MailError in it, including one thrown by
// a callback, closes the connection before it is passed on.
void IMAPClient::parseResponse(const std::function<void()>& parse)
{
    try {
        parse();
    } catch (const MailError&) {
        dropConnection();
        throw;
    }
}

// Hands the FETCH answers for the UIDs in `asked` to `answer`; other untagged lines are skipped.
// Answers without a UID, or for a UID nobody asked about, do not reach the callback.
void IMAPClient::forEachAnswer(const Tagged& reply, const QSet<quint32>& asked, const Answer& answer)
{
    parseResponse([&] {
        for (const IMAPLine& line : reply.untagged) {
            const auto attributes = IMAPParser::fetchAttributes(line);
            if (!attributes)
                continue;
            const auto uid = IMAPParser::answerUID(*attributes);
            const auto body = IMAPParser::bodyItem(*attributes);
            if (!uid || !asked.contains(*uid)) {
                // A FETCH without a body is the server's unsolicited news of
                // flags, which IMAP allows at any time: nothing wrong there.
                if (body)
                    ++m_ignoredAnswers;
                continue;
            }
            // The callback returns false to end the walk early. The response has been read to its
            // end by then, so the next command still finds its own answer.
            if (!answer(*uid, *attributes, body))
                return;
        }
    });
}

// Understands both ways a server lists capabilities: a line of its own, "* CAPABILITY IDLE MOVE",
// and a code in brackets within another answer. Text with neither leaves the known set unchanged.
void IMAPClient::updateCapabilities(const QString& text)
{
    static const QString prefix = QStringLiteral("* CAPABILITY ");
    QString words;
    if (text.startsWith(prefix, Qt::CaseInsensitive)) {
        words = text.mid(prefix.size());
    } else {
        static const QString code = QStringLiteral("[CAPABILITY ");
        const qsizetype at = text.indexOf(code, 0, Qt::CaseInsensitive);
        if (at < 0)
            return;
        const qsizetype end = text.indexOf(u']', at);
        if (end < 0)
            return;
        words = text.mid(at + code.size(), end - at - code.size());
    }
    // Words are stored in upper case because the lookups use upper-case names. The new set
    // replaces the old one whole, so a capability no longer listed is forgotten.
    QSet<QString> capabilities;
    for (const QString& word : words.split(u' ', Qt::SkipEmptyParts))
        capabilities.insert(word.toUpper());
    m_capabilities = std::move(capabilities);
}

IMAPClient::Tagged IMAPClient::command(const QString& text, const std::optional<QString>& logAs, qint64 maxBytes)
{
    const QString tag = sendCommand(text);
    return receiveResponse(tag, text, logAs, maxBytes);
}

QString IMAPClient::sendCommand(const QString& text)
{
    // Checked before the counter moves or a byte is sent, so a refused command leaves the session
    // as it was.
    if (holdsLineBreakOrNul(text))
        throw MailError::protocolError(QStringLiteral("line break or NUL in a command"));
    if (!m_transport)
        throw MailError::connectionFailed(L("not connected"));
    ++m_tagCounter;
    // The number is padded to at least four digits: the seventh command is "A0007", the
    // ten-thousandth "A10000".
    const QString tag = QStringLiteral("A%1").arg(m_tagCounter, 4, 10, QLatin1Char('0'));
    m_transport->send((tag + u' ' + text + QStringLiteral("\r\n")).toUtf8());
    return tag;
}

IMAPClient::Tagged IMAPClient::receiveResponse(const QString& tag, const QString& text,
                                               const std::optional<QString>& logAs, qint64 maxBytes)
{
    // The space belongs to the prefix: without it, the tag "A1000" would also match a line
    // starting with "A10000".
    const QString tagPrefix = tag + u' ';
    // BYE is the normal answer to LOGOUT but means a lost connection during any other command.
    const bool loggingOut = text.startsWith(QLatin1String("LOGOUT"));
    Tagged result;
    qint64 used = 0;
    for (;;) {
        IMAPLine line;
        try {
            line = readLine(maxBytes, used);
        } catch (const MailError& error) {
            // The rest of this response is still on its way: the next
            // command would read it as its own answer.
            if (error.kind() == MailError::Kind::protocolError)
                dropConnection();
            throw;
        }
        // Keeps large fetches cheap: such a line is stored as it is, without building its text
        // description.
        if (isPlainNumberedAnswer(line)) {
            result.untagged.append(std::move(line));
            continue;
        }
        const QString description = line.description();
        if (description.startsWith(tagPrefix)) {
            // For "A0007 NO Mailbox is full" the status is "NO" and the status text "Mailbox is
            // full". A line with nothing after the tag gives an empty status and ends as a failed
            // command.
            const QString rest = description.mid(tagPrefix.size());
            const QStringList fields = rest.split(u' ', Qt::SkipEmptyParts);
            const QString status = fields.isEmpty() ? QString() : fields.first().toUpper();
            QString statusText = rest.mid(status.size());
            while (!statusText.isEmpty() && (statusText.front() == u' ' || statusText.front() == u'\t'))
                statusText.remove(0, 1);
            while (!statusText.isEmpty() && (statusText.back() == u' ' || statusText.back() == u'\t'))
                statusText.chop(1);
            // Any status but OK becomes commandFailed below. The response is complete at that
            // point, so the connection stays open and can take another command.
            if (status == QLatin1String("OK")) {
                result.status = status;
                result.text = statusText;
                return result;
            }
            // Names the command in the error. Two words suffice for most, such as "UID FETCH", but
            // for LOGIN the second word would be the user name; connect() therefore passes its own
            // label.
            QString label;
            if (logAs) {
                label = *logAs;
            } else {
                const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
                label = words.mid(0, 2).join(u' ');
            }
            throw MailError::commandFailed(label, Redactor::truncate(statusText, maxReplyLength));
        }
        // Reached by untagged lines only; a capability code in the tagged closing line is not
        // read.
        updateCapabilities(description);
        if (description.startsWith(QLatin1String("* BYE")) && !loggingOut)
            throw MailError::connectionFailed(Redactor::truncate(description, maxGreetingLength));
        result.untagged.append(std::move(line));
    }
}

// Opens the connection, checks the greeting, asks for capabilities and only then signs in. A
// refused sign-in leaves the connection open for logout() to end.
void IMAPClient::connect(const QString& password)
{
    m_transport.reset();
    auto transport = std::make_unique<IMAPTransport>(m_account.host, m_account.port, m_timeout, m_stop);
    m_transport = std::move(transport);
    m_transport->open();

    // Before a greeting that was understood there is no conversation to end:
    // the connection is dropped, and logout() sends nothing.
    QString greeting;
    try {
        qint64 used = 0;
        greeting = readLine(maxResponseBytes, used).description();
    } catch (const MailError&) {
        dropConnection();
        throw;
    }
    if (!greeting.startsWith(QLatin1String("* OK")) && !greeting.startsWith(QLatin1String("* PREAUTH"))) {
        dropConnection();
        throw MailError::protocolError(Redactor::truncate(greeting, maxGreetingLength));
    }

    // Asked before the password goes out, because LOGINDISABLED means the server will not accept
    // LOGIN on this connection.
    command(QStringLiteral("CAPABILITY"));
    if (m_capabilities.contains(QStringLiteral("LOGINDISABLED")))
        throw MailError::unsupported(L("This server does not allow password sign-in on this connection."));
    // The password travels as a quoted string, so control characters and anything above 0x7F are
    // refused before LOGIN is sent.
    for (const QChar c : password) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7F)
            throw MailError::unsupported(
                L("Sign-in failed: %@", {L("the password contains characters this app cannot send; use an app password")}));
    }
    const QString login = QStringLiteral("LOGIN ") + IMAPParser::quoted(m_account.username) + u' '
        + IMAPParser::quoted(password);
    try {
        command(login, QStringLiteral("LOGIN"));
    } catch (const MailError& error) {
        // Only a refusal by the server counts as a failed sign-in. A lost connection or a
        // malformed answer keeps its own kind, so it is not mistaken for a wrong password.
        if (error.kind() == MailError::Kind::commandFailed)
            throw MailError::authenticationFailed(error.text());
        throw;
    }
    // Servers may offer other capabilities after sign-in, and moveToTrash() and
    // deletePermanently() choose their commands by MOVE and UIDPLUS.
    command(QStringLiteral("CAPABILITY"));
}

void IMAPClient::logout() noexcept
{
    if (!m_transport)
        return;
    try {
        command(QStringLiteral("LOGOUT"));
    } catch (const std::exception&) {
        // The conversation ends either way; a failed LOGOUT changes nothing.
    }
    dropConnection();
}

QList<IMAPParser::Mailbox> IMAPClient::mailboxes()
{
    // The empty reference with "*" asks for mailboxes at every level of the hierarchy. Answers
    // that are not list entries are skipped.
    const Tagged reply = command(QStringLiteral("LIST \"\" \"*\""));
    QList<IMAPParser::Mailbox> result;
    parseResponse([&] {
        for (const IMAPLine& line : reply.untagged) {
            if (auto mailbox = IMAPParser::listEntry(line))
                result.append(std::move(*mailbox));
        }
    });
    return result;
}

void IMAPClient::checkStop() const
{
    if (m_stop.stop_requested())
        throw ToolError::cancelled();
}

// Makes `mailbox` the one that later UID commands refer to and returns its message count, or 0
// when the server reports no usable count.
int IMAPClient::select(const QString& mailbox)
{
    const Tagged reply = command(QStringLiteral("SELECT ") + IMAPParser::quoted(mailbox));
    m_selected = mailbox;
    // UIDs are only meaningful together with the UIDVALIDITY of their mailbox, so the value of the
    // previous mailbox must not linger if this answer brings none.
    m_uidValidity.reset();
    std::optional<int> exists;
    static const QString validityCode = QStringLiteral("[UIDVALIDITY ");
    for (const IMAPLine& line : reply.untagged) {
        const QString text = line.description();
        const QStringList fields = text.split(u' ', Qt::SkipEmptyParts);
        // The count stands before the keyword: "* 172 EXISTS" splits into "*", "172" and "EXISTS"
        // and gives 172. The first readable count is kept.
        if (!exists && fields.size() >= 3 && fields[0] == QLatin1String("*")
            && fields[2].toUpper() == QLatin1String("EXISTS")) {
            bool ok = false;
            const int count = fields[1].toInt(&ok);
            if (ok)
                exists = count;
        }
        const qsizetype at = text.indexOf(validityCode, 0, Qt::CaseInsensitive);
        // In "* OK [UIDVALIDITY 42]" the code starts at 5 and is 13 long, so the number starts at
        // 18; the bracket at 20 leaves two characters, "42".
        if (!m_uidValidity && at >= 0 && text.startsWith(QLatin1String("* OK"), Qt::CaseInsensitive)) {
            const qsizetype end = text.indexOf(u']', at);
            if (end > at)
                m_uidValidity = IMAPParser::parseUID(QStringView(text).mid(at + validityCode.size(), end - at - validityCode.size()));
        }
    }
    return exists.value_or(0);
}

// Returns the matching UIDs in ascending order, whatever order the server used. Results spread
// over several SEARCH lines are joined, fields that are no UID are skipped, and no match gives an
// empty list.
QList<quint32> IMAPClient::search(const QString& criteria)
{
    const Tagged reply = command(QStringLiteral("UID SEARCH ") + criteria);
    QList<quint32> uids;
    for (const IMAPLine& line : reply.untagged) {
        const QStringList fields = line.description().split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 2 || fields[0] != QLatin1String("*") || fields[1].toUpper() != QLatin1String("SEARCH"))
            continue;
        for (qsizetype i = 2; i < fields.size(); ++i) {
            if (const auto uid = IMAPParser::parseUID(fields[i]))
                uids.append(*uid);
        }
    }
    std::sort(uids.begin(), uids.end());
    return uids;
}

QList<quint32> IMAPClient::allUIDs() { return search(QStringLiteral("ALL")); }

// Splits `chunk` into messages that exist without a star and those that have one. The callers
// remove only the first group and report both.
std::pair<QList<quint32>, QList<quint32>> IMAPClient::presentAndFlagged(const QList<quint32>& chunk)
{
    const QSet<quint32> asked(chunk.cbegin(), chunk.cend());
    const Tagged reply = command(QStringLiteral("UID FETCH ") + IMAPParser::sequenceSet(chunk) + QStringLiteral(" (UID FLAGS)"));
    QHash<quint32, bool> flaggedByUID;
    forEachAnswer(reply, asked, [&](quint32 uid, const QHash<QString, IMAPValue>& attributes, const auto&) {
        const auto flags = attributes.find(QStringLiteral("FLAGS"));
        // Without FLAGS the answer says nothing about the star: leave it out.
        if (flags == attributes.end() || flags->kind != IMAPValue::Kind::list)
            return true;
        bool flagged = false;
        // Flag names are compared without regard to case; a flag that has no text counts as not
        // matching.
        for (const IMAPValue& flag : flags->list)
            flagged = flagged || flag.text().value_or(QString()).compare(QLatin1String("\\Flagged"), Qt::CaseInsensitive) == 0;
        flaggedByUID.insert(uid, flagged);
        return true;
    });
    // Follows the order of `chunk` and takes a repeated UID once. If 5, 7, 7 and 9 were asked for,
    // 5 came back plain, 7 starred and 9 not at all, `present` is {5} and `flagged` is {7}; 9 is
    // in neither.
    QList<quint32> present;
    QList<quint32> flagged;
    QSet<quint32> seen;
    for (const quint32 uid : chunk) {
        if (!flaggedByUID.contains(uid) || seen.contains(uid))
            continue;
        seen.insert(uid);
        (flaggedByUID.value(uid) ? flagged : present).append(uid);
    }
    return {present, flagged};
}

// Moves the messages that still exist and carry no star from the selected mailbox to `trash`,
// chunk by chunk, and returns how many that were.
int IMAPClient::moveToTrash(const QList<quint32>& uids, const QString& trash, const ChunkDone& chunkDone)
{
    if (uids.isEmpty())
        return 0;
    // The UIDs belong to the selected mailbox, so without one they mean nothing, and source and
    // target must differ.
    if (!m_selected || *m_selected == trash)
        throw MailError::protocolError(QStringLiteral("cannot move within Trash"));
    const QString target = IMAPParser::quoted(trash);
    int moved = 0;
    for (qsizetype start = 0; start < uids.size(); start += chunkSize) {
        // A stop is looked for before a chunk begins, so what was already reported through
        // `chunkDone` stands.
        checkStop();
        // Stars are read again right before each chunk is moved, because they may have been set
        // since the UIDs were collected.
        const auto [present, flagged] = presentAndFlagged(uids.mid(start, chunkSize));
        if (!present.isEmpty()) {
            const QString set = IMAPParser::sequenceSet(present);
            // MOVE does the whole job in one command. The other way copies first: if the copy is
            // refused, the exception leaves the originals unmarked in their mailbox.
            if (m_capabilities.contains(QStringLiteral("MOVE"))) {
                command(QStringLiteral("UID MOVE ") + set + u' ' + target);
            } else {
                command(QStringLiteral("UID COPY ") + set + u' ' + target);
                command(QStringLiteral("UID STORE ") + set + QStringLiteral(" +FLAGS.SILENT (\\Deleted)"));
                // Without UIDPLUS the originals stay marked \Deleted and are not expunged here,
                // since a plain EXPUNGE would also remove messages marked by someone else.
                if (m_capabilities.contains(QStringLiteral("UIDPLUS")))
                    command(QStringLiteral("UID EXPUNGE ") + set);
            }
        }
        moved += int(present.size());
        // Called after the chunk's commands have succeeded, also when nothing in it was left to
        // move, so the caller learns of starred messages too.
        if (chunkDone)
            chunkDone(present, flagged);
    }
    return moved;
}

// Removes messages from the selected mailbox without a copy elsewhere. As in moveToTrash(),
// starred and vanished messages are left out and the rest are counted.
int IMAPClient::deletePermanently(const QList<quint32>& uids, const ChunkDone& chunkDone)
{
    int deleted = 0;
    for (qsizetype start = 0; start < uids.size(); start += chunkSize) {
        checkStop();
        const auto [present, flagged] = presentAndFlagged(uids.mid(start, chunkSize));
        if (!present.isEmpty()) {
            const QString set = IMAPParser::sequenceSet(present);
            // UID EXPUNGE touches only the UIDs it is given, so messages marked by others need no
            // care on this path.
            if (m_capabilities.contains(QStringLiteral("UIDPLUS"))) {
                command(QStringLiteral("UID STORE ") + set + QStringLiteral(" +FLAGS.SILENT (\\Deleted)"));
                command(QStringLiteral("UID EXPUNGE ") + set);
            } else {
                // A plain EXPUNGE removes every message marked \Deleted:
                // unmark the ones marked by someone else while it runs.
                const QSet<quint32> chosen(present.cbegin(), present.cend());
                // If 4 and 6 are to go and the server already has 2 and 6 marked, only 2 lands
                // here: it is unmarked before the EXPUNGE and marked again after it.
                QList<quint32> others;
                for (const quint32 uid : search(QStringLiteral("DELETED"))) {
                    if (!chosen.contains(uid))
                        others.append(uid);
                }
                const QString otherSet = IMAPParser::sequenceSet(others);
                if (!others.isEmpty())
                    command(QStringLiteral("UID STORE ") + otherSet + QStringLiteral(" -FLAGS.SILENT (\\Deleted)"));
                // Must come after the others are unmarked and before the EXPUNGE, so that the
                // chosen messages are the marked ones when it runs.
                command(QStringLiteral("UID STORE ") + set + QStringLiteral(" +FLAGS.SILENT (\\Deleted)"));
                command(QStringLiteral("EXPUNGE"));
                if (!others.isEmpty())
                    command(QStringLiteral("UID STORE ") + otherSet + QStringLiteral(" +FLAGS.SILENT (\\Deleted)"));
            }
        }
        deleted += int(present.size());
        if (chunkDone)
            chunkDone(present, flagged);
    }
    return deleted;
}

QList<IMAPParser::Mailbox> IMAPClient::inMenuOrder(QList<IMAPParser::Mailbox> mailboxes)
{
    // INBOX is case-insensitive in every server (RFC 3501 5.1).
    const auto isInbox = [](const IMAPParser::Mailbox& box) {
        return box.rawName.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0;
    };
    // INBOX comes first, then names without regard to case, then the raw name to settle ties:
    // "work", "INBOX", "Archive" becomes "INBOX", "Archive", "work".
    std::stable_sort(mailboxes.begin(), mailboxes.end(), [&](const IMAPParser::Mailbox& a, const IMAPParser::Mailbox& b) {
        if (isInbox(a) != isInbox(b))
            return isInbox(a);
        if (const int byName = a.name.compare(b.name, Qt::CaseInsensitive); byName != 0)
            return byName < 0;
        return a.rawName < b.rawName;
    });
    return mailboxes;
}

// Keeps the mailboxes worth scanning, in their given order. One is dropped when it cannot be
// selected, carries a listed attribute, or matches a listed name.
QList<IMAPParser::Mailbox> IMAPClient::scannableMailboxes(const QList<IMAPParser::Mailbox>& mailboxes)
{
    QList<IMAPParser::Mailbox> kept;
    for (const auto& mailbox : mailboxes) {
        if (!mailbox.isSelectable())
            continue;
        bool special = false;
        for (const char* attribute : kUnscannedAttributes)
            special = special || mailbox.has(QString::fromLatin1(attribute));
        if (special)
            continue;
        const QString lower = mailbox.name.toLower();
        if (unscannedNames().contains(lower))
            continue;
        // Catches nested folders by their last component: "Work/Archive" is dropped because of
        // "archive", while "[Gmail]/Receipts" stays, as neither the full name nor "receipts" is
        // listed.
        const QStringList components = mailbox.name.split(u'/', Qt::SkipEmptyParts);
        const QString last = components.isEmpty() ? QString() : components.last().toLower();
        if (unscannedNames().contains(last))
            continue;
        kept.append(mailbox);
    }
    return kept;
}

std::optional<IMAPParser::Mailbox> IMAPClient::trashMailbox(const QList<IMAPParser::Mailbox>& mailboxes)
{
    // The attribute is tried over the whole list before any name is, so a mailbox the server marks
    // as Trash wins even when one merely called "Trash" comes earlier.
    for (const auto& mailbox : mailboxes) {
        if (mailbox.has(QStringLiteral("\\Trash")) && mailbox.isSelectable())
            return mailbox;
    }
    for (const auto& mailbox : mailboxes) {
        if (mailbox.isSelectable() && trashNames().contains(mailbox.name.toLower()))
            return mailbox;
    }
    return std::nullopt;
}

} // namespace velmora
