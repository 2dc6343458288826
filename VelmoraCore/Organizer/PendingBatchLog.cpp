#include "Organizer/PendingBatchLog.h"

#include "Platform/NativeName.h"
#include "Platform/PlatformError.h"
#include "Store/JsonCoding.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <initializer_list>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace velmora {

namespace {

constexpr mode_t kLogMode = 0600;
// Taking the log again after its name was removed or replaced meanwhile.
constexpr int kTakeAttempts = 100;
const QString kId = QStringLiteral("id");
const QString kDate = QStringLiteral("date");
constexpr auto kFrom = "from";
constexpr auto kTo = "to";
constexpr auto kFolder = "folder";
const QString kUndo = QStringLiteral("undo");

// Paths go in as the base64 of their exact bytes (a name need not be
// UTF-8), appended in place: a group of moves writes two paths per move, and
// copies cost more than the encoding.
void appendPathText(QByteArray& text, const QString& path)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const QByteArray bytes = NativeName::encode(path);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    const qsizetype at = text.size();
    text.resize(at + (size + 2) / 3 * 4);
    char* out = text.data() + at;
    qsizetype i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned value = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
        *out++ = alphabet[value >> 18];
        *out++ = alphabet[(value >> 12) & 63];
        *out++ = alphabet[(value >> 6) & 63];
        *out++ = alphabet[value & 63];
    }
    if (i < size) {
        const bool two = i + 1 < size;
        const unsigned value = unsigned(in[i]) << 16 | (two ? unsigned(in[i + 1]) << 8 : 0u);
        *out++ = alphabet[value >> 18];
        *out++ = alphabet[(value >> 12) & 63];
        *out++ = two ? alphabet[(value >> 6) & 63] : '=';
        *out++ = '=';
    }
}

QByteArray pathText(const QString& path)
{
    QByteArray text;
    appendPathText(text, path);
    return text;
}

std::optional<QString> pathFrom(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const auto bytes = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    return NativeName::decode(*bytes);
}

QByteArray line(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The compact JSON line of string fields whose values need no escaping
// (base64), keys in the sorted order QJsonDocument writes them: the same
// bytes as line(), without building a document for every move.
QByteArray line(std::initializer_list<std::pair<const char*, QByteArray>> fields)
{
    QByteArray text;
    text.reserve(128);
    text.append('{');
    for (const auto& [key, value] : fields) {
        if (text.size() > 1)
            text.append(',');
        text.append('"').append(key).append("\":\"").append(value).append('"');
    }
    text.append("}\n");
    return text;
}

} // namespace

QString PendingBatchLog::pathFor(const QString& journalPath)
{
    const qsizetype slash = journalPath.lastIndexOf(u'/');
    return journalPath.left(slash + 1) + QLatin1String(fileName);
}

PendingBatchLog::PendingBatchLog(QString path)
    : m_path(std::move(path))
{
    const QByteArray name = NativeName::encode(m_path);
    for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
        UniqueFd fd(::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLogMode));
        if (!fd.isOpen())
            throw PlatformError::posix(errno);
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            throw PlatformError::posix(errno == EWOULDBLOCK ? busyCode : errno);
        // The process that held it may have removed it between our open and
        // our lock, and another may have made a new one under the name since:
        // the lock counts only while the name still names the locked file.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd.get(), &held) != 0)
            throw PlatformError::posix(errno);
        if (::lstat(name.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            if (!S_ISREG(held.st_mode) || held.st_uid != ::geteuid())
                throw PlatformError::posix(EPERM);
            m_fd = std::move(fd);
            return;
        }
    }
    throw PlatformError::posix(busyCode);
}

PendingBatchLog::PendingBatchLog(QString path, const QUuid& id, const QDateTime& date, Kind kind)
    : PendingBatchLog(std::move(path))
{
    start(id, date, kind);
}

PendingBatchLog::~PendingBatchLog() = default;

void PendingBatchLog::clear()
{
    if (::ftruncate(m_fd.get(), 0) != 0 || ::lseek(m_fd.get(), 0, SEEK_SET) != 0)
        throw PlatformError::posix(errno);
    m_unsynced = 0;
}

void PendingBatchLog::start(const QUuid& id, const QDateTime& date, Kind kind)
{
    clear();
    QJsonObject header{{kId, json::uuidText(id)}, {kDate, json::dateText(date, kDate)}};
    if (kind == Kind::undo)
        header.insert(kUndo, true);
    append(line(header));
    // The header is on disk before the first move.
    if (::fdatasync(m_fd.get()) != 0)
        throw PlatformError::posix(errno);
}

void PendingBatchLog::recordMoves(const QList<MoveBatch::Entry>& moves)
{
    if (moves.isEmpty())
        return;
    // The lines line() would write, appended to one text for the group.
    QByteArray text;
    qsizetype room = 0;
    for (const MoveBatch::Entry& move : moves)
        room += (move.from.size() + move.to.size()) * 4 + 32; // up to 3 bytes a unit, 4/3 for base64
    text.reserve(room);
    for (const MoveBatch::Entry& move : moves) {
        text.append("{\"").append(kFrom).append("\":\"");
        appendPathText(text, move.from);
        text.append("\",\"").append(kTo).append("\":\"");
        appendPathText(text, move.to);
        text.append("\"}\n");
    }
    append(text, int(moves.size()));
}

void PendingBatchLog::recordFolder(const QString& folder)
{
    append(line({{kFolder, pathText(folder)}}));
}

void PendingBatchLog::discard()
{
    // Unlocked only once the name is gone: a process waiting for the lock
    // then finds the name free or naming a new file, never this one.
    ::unlink(NativeName::encode(m_path).constData());
    m_fd.reset();
}

void PendingBatchLog::append(const QByteArray& text, int lines)
{
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(m_fd.get(), text.constData() + done, size_t(text.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw PlatformError::posix(written < 0 ? errno : EIO);
        done += written;
    }
    m_unsynced += lines;
    if (m_unsynced >= syncGroup) {
        m_unsynced = 0;
        ::fdatasync(m_fd.get()); // a failure here costs only durability across a power cut
    }
}

bool PendingBatchLog::isInUse(const QString& path)
{
    const UniqueFd fd(::open(NativeName::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    return fd.isOpen() && ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

std::optional<PendingBatchLog::Contents> PendingBatchLog::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const QList<QByteArray> lines = bytes.split('\n');
    Contents contents;
    bool first = true;
    // The last piece holds no line break: a line the crash cut short, or nothing.
    for (qsizetype index = 0; index + 1 < lines.size(); ++index) {
        const QJsonObject object = QJsonDocument::fromJson(lines[index]).object();
        if (first) {
            try {
                contents.id = json::toUuid(object.value(kId), kId);
                contents.date = json::toDate(object.value(kDate), kDate);
                contents.kind = object.value(kUndo).toBool() ? Kind::undo : Kind::sort;
            } catch (const DecodingError&) {
                return std::nullopt;
            }
            first = false;
            continue;
        }
        if (const auto folder = pathFrom(object.value(QLatin1String(kFolder)))) {
            contents.createdFolders.append(*folder);
            continue;
        }
        const auto from = pathFrom(object.value(QLatin1String(kFrom)));
        const auto to = pathFrom(object.value(QLatin1String(kTo)));
        if (from && to)
            contents.entries.append({*from, *to});
    }
    if (first)
        return std::nullopt;
    return contents;
}

} // namespace velmora
