#include "Organizer/UndoJournal.h"

#include "Organizer/PendingBatchLog.h"
#include "Platform/AtomicFile.h"
#include "Platform/Directories.h"
#include "Platform/NativeName.h"
#include "Platform/PlatformError.h"
#include "Platform/UniqueFd.h"
#include "Store/DataFolder.h"
#include "Store/DiagnosticsLog.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/JsonCoding.h"
#include "Store/JsonFileStore.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// Which file a journal path held when it was last read or written: an
// atomic write always makes a new inode, an addition in place a new size.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat info {};
    if (::stat(NativeName::encode(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

// Where each batch's text lies in a file written the way save() writes it:
// "[\n", the texts joined by ",\n", then "\n]\n" ("[\n]\n" when empty). Each
// text runs from a "{" line to a "}" line with every line between them
// indented, and JSON strings hold no raw line break, so "\n},\n{\n" occurs
// only between two batches. Knowing it, a save that keeps batches leaves
// their bytes where they are or copies them instead of encoding them again.
struct Layout {
    bool known = false;
    QList<qint64> starts; // where each batch's "{" is
    QList<qint64> ends;   // just after each batch's "}"
};

constexpr char kBoundary[] = "\n},\n{\n";
constexpr char kEmpty[] = "[\n]\n";
constexpr char kClosing[] = "\n]\n";

Layout layoutOf(const QByteArray& bytes, qsizetype count)
{
    Layout layout;
    if (count == 0) {
        layout.known = bytes == kEmpty;
        return layout;
    }
    if (!bytes.startsWith("[\n{\n") || !bytes.endsWith("\n}\n]\n"))
        return layout;
    layout.starts.append(2);
    for (qsizetype at = bytes.indexOf(kBoundary, 2); at >= 0; at = bytes.indexOf(kBoundary, at + 4)) {
        layout.ends.append(at + 2);
        layout.starts.append(at + 4);
    }
    layout.ends.append(bytes.size() - 3);
    layout.known = layout.starts.size() == count;
    return layout;
}

// The decoded batches of each journal file and where they lie in it, so that
// neither the newest batch nor an added one costs a decode of the whole
// journal, nor a save an encode of the batches it keeps, while the file
// stays the one this process last saw.
struct CachedJournal {
    FileIdentity identity;
    QList<MoveBatch> batches;
    Layout layout;
};

std::mutex cacheMutex; // guards journalCache
QHash<QString, CachedJournal> journalCache;

QByteArray textOf(const MoveBatch& batch)
{
    // The keys are in sorted order, as QJsonObject keeps them.
    QByteArray text = batch.toJsonText();
    text.chop(1); // the closing newline; the list puts its own separators
    return text;
}

QList<MoveBatch> decodeBatches(const QByteArray& bytes)
{
    return json::toList(json::parseArray(bytes), QString(), [](const QJsonValue& value, const QString& path) {
        return MoveBatch::fromJson(json::toObject(value, path), path);
    });
}

void remember(const QString& path, const FileIdentity& identity, const QList<MoveBatch>& batches, const QByteArray& bytes)
{
    const std::lock_guard guard(cacheMutex);
    journalCache.insert(path, CachedJournal{identity, batches, layoutOf(bytes, batches.size())});
}

// Whether the decoded batches of the file as it is now are at hand.
bool isCached(const QString& path, const FileIdentity& identity)
{
    const std::lock_guard guard(cacheMutex);
    const auto cached = journalCache.constFind(path);
    return cached != journalCache.cend() && cached->identity == identity;
}

// Whether another process is adding a batch to the file in place right now
// (it holds the file locked while it writes).
bool beingAdded(const QString& path)
{
    const UniqueFd fd(::open(NativeName::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    return fd.isOpen() && ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

void writeAll(int fd, const QByteArray& bytes, qint64 offset)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), offset + done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw PlatformError::posix(written < 0 ? errno : EIO);
        done += written;
    }
}

// Writes `bytes` over the file's closing part from `offset` on and syncs it;
// the batches before `offset` are not written again. Should the write fail,
// the closing part `restore` is put back as well as it can be; one cut short
// by a crash is taken back by the next read (see unfinishedAdditionRemoved).
// The journal's folder, reached without following a link slipped in below
// the data folder, and the journal's name in it: written through that
// descriptor, nothing outside is changed however the path changes meanwhile.
struct JournalFolder {
    UniqueFd folder;
    QByteArray name;
};

JournalFolder openJournalFolder(const QString& path)
{
    return JournalFolder{Directories::openStoreFolder(DataFolder::folderOf(path), true, DataFolder::folderMode),
                         NativeName::encode(path.mid(path.lastIndexOf(u'/') + 1))};
}

void addInPlace(const QString& path, qint64 offset, const QByteArray& bytes, const QByteArray& restore)
{
    const JournalFolder journal = openJournalFolder(path);
    AtomicFile::checkStoredTargetAt(journal.folder.get(), journal.name);
    const UniqueFd fd(::openat(journal.folder.get(), journal.name.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    // Held while the file is not whole, so that no other process reading it then takes it for damaged.
    if (!fd.isOpen() || ::flock(fd.get(), LOCK_EX) != 0)
        throw PlatformError::posix(errno);
    try {
        writeAll(fd.get(), bytes, offset);
        if (::fdatasync(fd.get()) != 0)
            throw PlatformError::posix(errno);
    } catch (const PlatformError&) {
        // Taking the addition back frees its space, so the closing fits again.
        if (::ftruncate(fd.get(), offset) == 0) {
            try {
                writeAll(fd.get(), restore, offset);
                ::fdatasync(fd.get()); // best effort: the error being thrown is the addition's
            } catch (const PlatformError&) {
            }
        }
        throw;
    }
}

[[noreturn]] void throwFailure(const QFileDevice& file)
{
    const int code = errno != 0 ? errno : EIO;
    throw PlatformError(QString::fromLatin1(PlatformError::posixErrorDomain), code, file.errorString());
}

// Replaces the file atomically with "[\n", its own bytes from `from` to `to`
// (whole batches, copied as they are), then `tail`.
void replaceCopying(const QString& path, qint64 from, qint64 to, const QByteArray& tail)
{
    const JournalFolder journal = openJournalFolder(path);
    AtomicFile::checkStoredTargetAt(journal.folder.get(), journal.name);
    const UniqueFd oldFd(::openat(journal.folder.get(), journal.name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!oldFd.isOpen())
        throw PlatformError::posix(errno);
    QFile old;
    errno = 0;
    if (!old.open(oldFd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !old.seek(from))
        throwFailure(old);
    AtomicFile::Writer file(journal.folder.get(), journal.name);
    file.write("[\n", 2);
    QByteArray buffer(qsizetype(4) << 20, Qt::Uninitialized);
    for (qint64 left = to - from; left > 0;) {
        const qint64 got = old.read(buffer.data(), std::min<qint64>(left, buffer.size()));
        if (got <= 0)
            throwFailure(old);
        file.write(buffer.constData(), got);
        left -= got;
    }
    file.write(tail);
    file.commit();
}

// Reads `length` bytes at `offset`; nothing when the file is shorter.
std::optional<QByteArray> readAt(int fd, qint64 offset, qint64 length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (qint64 done = 0; done < length;) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size_t(length - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        done += got;
    }
    return bytes;
}

// The layout of the journal file in one pass over its bytes, nothing decoded,
// with the file's identity when it was read; unknown when the file is not in
// save()'s form, cannot be read or is being added to by another process.
struct FileLayout {
    FileIdentity identity;
    Layout layout;
};

std::optional<FileLayout> scanFile(const QString& path)
{
    const UniqueFd fd(::open(NativeName::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    if (!fd.isOpen() || ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 || ::fstat(fd.get(), &info) != 0
        || !S_ISREG(info.st_mode))
        return std::nullopt;
    FileLayout scanned{FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim}, {}};
    const qint64 size = info.st_size;
    constexpr qint64 overlap = sizeof kBoundary - 2;
    const std::optional<QByteArray> head = readAt(fd.get(), 0, std::min<qint64>(size, 4));
    if (!head)
        return std::nullopt;
    if (*head == kEmpty) {
        scanned.layout.known = size == 4;
        return scanned.layout.known ? std::optional(scanned) : std::nullopt;
    }
    if (*head != "[\n{\n" || readAt(fd.get(), size - 5, 5) != QByteArray("\n}\n]\n"))
        return std::nullopt;
    Layout& layout = scanned.layout;
    layout.starts.append(2);
    constexpr qint64 block = qint64(4) << 20;
    for (qint64 offset = 2; offset < size - 3;) {
        // Each block starts `overlap` bytes before the last one ended, so that
        // a separator across their edge is found once.
        const qint64 length = std::min(block, size - offset);
        const std::optional<QByteArray> bytes = readAt(fd.get(), offset, length);
        if (!bytes)
            return std::nullopt;
        for (qsizetype at = bytes->indexOf(kBoundary); at >= 0; at = bytes->indexOf(kBoundary, at + 4)) {
            layout.ends.append(offset + at + 2);
            layout.starts.append(offset + at + 4);
        }
        if (offset + length >= size)
            break;
        offset += length - overlap;
    }
    layout.ends.append(size - 3);
    layout.known = true;
    return scanned;
}

} // namespace

UndoJournal::UndoJournal(QString path, DiagnosticsLog& log) : m_path(std::move(path)), m_log(&log) {}

QString UndoJournal::defaultPath()
{
    return DataFolder::path() + u'/' + QLatin1String(fileName);
}

QList<MoveBatch> UndoJournal::read() const
{
    return load(false);
}

QList<MoveBatch> UndoJournal::readToChange() const
{
    return load(true);
}

QList<MoveBatch> UndoJournal::load(bool refuseUnreadable) const
{
    const std::optional<FileIdentity> identity = identityOf(m_path);
    if (identity) {
        const std::lock_guard guard(cacheMutex);
        if (const auto cached = journalCache.constFind(m_path); cached != journalCache.cend() && cached->identity == *identity)
            return cached->batches;
    }
    std::optional<QByteArray> bytes;
    try {
        bytes = JsonFileStore::read(m_path);
    } catch (const std::exception&) {
        // A file that is there but cannot be read (no permission, an I/O
        // error) still holds its batches: a change written over it would
        // destroy them.
        if (refuseUnreadable)
            throw;
        return {};
    }
    if (!bytes)
        return {};
    try {
        QList<MoveBatch> batches = decodeBatches(*bytes);
        if (identity)
            remember(m_path, *identity, batches, *bytes);
        return batches;
    } catch (const DecodingError& error) {
        // Another process is adding its sort right now (or has just changed
        // the file): it is whole again once that is done.
        if (beingAdded(m_path) || identityOf(m_path) != identity)
            return {};
        if (std::optional<QList<MoveBatch>> batches = unfinishedAdditionRemoved(*bytes))
            return *batches;
        // Kept aside, not overwritten by the next sort: its batches stay for
        // the user. Once aside, the file is not read again, so this is logged once.
        const std::optional<QString> aside = Directories::keepAside(m_path);
        QString message = QStringLiteral("Undo journal is unreadable: ") + error.errorDescription();
        if (aside)
            message += QStringLiteral(" (kept as %1)").arg(*aside);
        m_log->error(QLatin1String(logCategory), message);
    }
    return {};
}

std::optional<MoveBatch> UndoJournal::newest() const
{
    if (const std::optional<FileIdentity> identity = identityOf(m_path)) {
        const std::lock_guard guard(cacheMutex);
        if (const auto cached = journalCache.constFind(m_path); cached != journalCache.cend() && cached->identity == *identity)
            return cached->batches.isEmpty() ? std::nullopt : std::optional<MoveBatch>(cached->batches.last());
    }
    if (const std::optional<QByteArray> text = newestText()) {
        if (*text == kEmpty)
            return std::nullopt;
        try {
            const QList<MoveBatch> batches = decodeBatches("[\n" + *text + kClosing);
            if (batches.size() == 1)
                return batches.first();
        } catch (const DecodingError&) {
            // read() below reports it and keeps the file aside.
        }
    }
    const QList<MoveBatch> batches = read();
    return batches.isEmpty() ? std::nullopt : std::optional<MoveBatch>(batches.last());
}

std::optional<QByteArray> UndoJournal::newestText() const
{
    const UniqueFd fd(::open(NativeName::encode(m_path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // Another process adding its sort holds the file locked until it is whole.
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0)
        return std::nullopt;
    const qint64 size = info.st_size;
    if (size == qint64(sizeof kEmpty - 1)) {
        QByteArray bytes(size, Qt::Uninitialized);
        if (::pread(fd.get(), bytes.data(), size_t(size), 0) == ssize_t(size) && bytes == kEmpty)
            return bytes;
        return std::nullopt;
    }
    // Read backwards in blocks until the separator before the newest batch,
    // or the file's opening "[\n" when it holds one batch. JSON strings hold
    // no raw line break, so the separator occurs only between batches.
    constexpr qint64 block = qint64(1) << 20;
    QByteArray tail;
    qint64 offset = size;
    while (offset > 0) {
        const qint64 length = std::min(block, offset);
        offset -= length;
        QByteArray chunk(length, Qt::Uninitialized);
        for (qint64 done = 0; done < length;) {
            const ssize_t got = ::pread(fd.get(), chunk.data() + done, size_t(length - done), offset + done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return std::nullopt;
            done += got;
        }
        tail.prepend(chunk);
        if (offset + length == size && !tail.endsWith("\n}\n]\n"))
            return std::nullopt;
        // A separator not found before can only start in the new block.
        const qsizetype at = tail.lastIndexOf(kBoundary, length - 1);
        if (at >= 0)
            return tail.mid(at + 4, tail.size() - at - 4 - 3);
    }
    if (!tail.startsWith("[\n{\n"))
        return std::nullopt;
    return tail.mid(2, tail.size() - 2 - 3);
}

std::optional<QList<MoveBatch>> UndoJournal::unfinishedAdditionRemoved(const QByteArray& bytes) const
{
    // Batches are added in place while the log of their sort exists, and the
    // log goes only once the addition is whole. With a log left by a crash, a
    // file that ends inside the last batch's text is the journal before that
    // batch plus an addition cut short: the log journals the batch again.
    struct stat info {};
    if (::lstat(NativeName::encode(PendingBatchLog::pathFor(m_path)).constData(), &info) != 0)
        return std::nullopt;
    // Additions go after the last batch's closing "}" line; no batch's own
    // lines hold one followed by a comma.
    const qsizetype last = bytes.lastIndexOf("\n},");
    if (last < 0)
        return std::nullopt;
    const QByteArray before = bytes.left(last + 2) + kClosing;
    QList<MoveBatch> batches;
    try {
        batches = decodeBatches(before);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    // A second name keeps the cut file; the journal keeps its name, so that
    // when it cannot be written now (a full disk) its batches stay where the
    // next read finds them.
    const std::optional<QString> aside = Directories::keepAside(m_path, true);
    try {
        JsonFileStore::write(m_path, before);
    } catch (const std::exception& error) {
        if (aside)
            ::unlink(NativeName::encode(*aside).constData());
        m_log->error(QLatin1String(logCategory),
                     QStringLiteral("Undo journal held a batch cut short and could not be restored: ")
                         + QString::fromUtf8(error.what()));
        return batches;
    }
    QString message = QStringLiteral("Undo journal held a batch cut short; the journal before it was restored");
    if (aside)
        message += QStringLiteral(" (kept as %1)").arg(*aside);
    m_log->error(QLatin1String(logCategory), message);
    if (const std::optional<FileIdentity> identity = identityOf(m_path))
        remember(m_path, *identity, batches, before);
    return batches;
}

void UndoJournal::save(QList<MoveBatch> batches) const
{
    if (batches.size() > capacity)
        batches.remove(0, batches.size() - capacity);
    // The batches the file already holds, in the same order and unchanged,
    // are kept as bytes: only the ones after them are encoded.
    CachedJournal cached;
    qsizetype from = -1; // where the kept run starts in the file's batches
    qsizetype kept = 0;
    {
        const std::lock_guard guard(cacheMutex);
        cached = journalCache.value(m_path);
    }
    const std::optional<FileIdentity> before = identityOf(m_path);
    if (cached.layout.known && before && *before == cached.identity && !batches.isEmpty()) {
        for (qsizetype index = 0; index < cached.batches.size(); ++index) {
            if (cached.batches[index].id == batches.first().id) {
                from = index;
                break;
            }
        }
        while (from >= 0 && kept < batches.size() && from + kept < cached.batches.size()
               && cached.batches[from + kept] == batches[kept])
            ++kept;
    }
    QList<qsizetype> sizes;
    // Written whole, the file starts with the list's opening; otherwise the
    // text goes after the batches kept.
    QByteArray tail = kept == 0 ? QByteArray("[\n") : QByteArray();
    for (qsizetype index = kept; index < batches.size(); ++index) {
        tail.append(index > 0 ? ",\n" : "");
        const qsizetype start = tail.size();
        batches[index].appendJsonText(tail);
        tail.chop(1); // the closing newline; the list puts its own separators
        sizes.append(tail.size() - start);
    }
    tail.append(batches.isEmpty() ? "]\n" : kClosing);

    Layout layout;
    layout.known = true;
    qint64 at = 2;
    if (kept == 0) {
        JsonFileStore::write(m_path, tail);
    } else {
        const qint64 start = cached.layout.starts[from];
        const qint64 end = cached.layout.ends[from + kept - 1];
        if (from == 0 && kept == cached.batches.size()) {
            // Only additions: written after the last batch, the rest stays.
            if (kept < batches.size())
                addInPlace(m_path, end, tail, kClosing);
        } else {
            replaceCopying(m_path, start, end, tail);
        }
        for (qsizetype index = from; index < from + kept; ++index) {
            layout.starts.append(cached.layout.starts[index] - start + 2);
            layout.ends.append(cached.layout.ends[index] - start + 2);
        }
        at = layout.ends.last() + 2;
    }
    for (const qsizetype size : sizes) {
        layout.starts.append(at);
        layout.ends.append(at + size);
        at += size + 2;
    }
    if (const std::optional<FileIdentity> identity = identityOf(m_path)) {
        const std::lock_guard guard(cacheMutex);
        journalCache.insert(m_path, CachedJournal{*identity, std::move(batches), std::move(layout)});
    }
}

void UndoJournal::add(const MoveBatch& batch) const
{
    const auto whole = [&] {
        QList<MoveBatch> batches = readToChange();
        batches.append(batch);
        save(batches);
    };
    const std::optional<FileIdentity> identity = identityOf(m_path);
    if (!identity || isCached(m_path, *identity))
        return whole();
    const std::optional<FileLayout> scanned = scanFile(m_path);
    if (!scanned || scanned->identity != identity)
        return whole();
    const Layout& layout = scanned->layout;
    const qsizetype count = layout.starts.size();
    const QByteArray text = textOf(batch);
    if (count == 0)
        JsonFileStore::write(m_path, "[\n" + text + kClosing);
    else if (count < capacity)
        addInPlace(m_path, layout.ends.last(), ",\n" + text + kClosing, kClosing);
    else
        replaceCopying(m_path, layout.starts[count - capacity + 1], layout.ends.last(), ",\n" + text + kClosing);
}

void UndoJournal::takeOut(const QUuid& id, const std::optional<MoveBatch>& rest) const
{
    const auto whole = [&] {
        QList<MoveBatch> batches = readToChange();
        batches.removeIf([&id](const MoveBatch& kept) { return kept.id == id; });
        if (rest)
            batches.append(*rest);
        save(batches);
    };
    const std::optional<FileIdentity> identity = identityOf(m_path);
    if (!identity || isCached(m_path, *identity))
        return whole();
    const std::optional<FileLayout> scanned = scanFile(m_path);
    if (!scanned || scanned->identity != identity || scanned->layout.starts.isEmpty())
        return whole();
    const Layout& layout = scanned->layout;
    const qsizetype count = layout.starts.size();
    // Only the newest batch is decoded: the one undo takes out.
    std::optional<QByteArray> newestText;
    {
        const UniqueFd fd(::open(NativeName::encode(m_path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.isOpen())
            newestText = readAt(fd.get(), layout.starts.last(), layout.ends.last() - layout.starts.last());
    }
    QList<MoveBatch> newest;
    try {
        if (newestText)
            newest = decodeBatches("[\n" + *newestText + kClosing);
    } catch (const DecodingError&) {
        return whole();
    }
    if (newest.size() != 1 || newest.first().id != id || identityOf(m_path) != identity)
        return whole();
    QByteArray tail;
    if (rest)
        tail = (count > 1 ? ",\n" : "") + textOf(*rest);
    tail.append(count > 1 || rest ? kClosing : "]\n");
    replaceCopying(m_path, 2, count > 1 ? layout.ends[count - 2] : 2, tail);
}

std::shared_ptr<std::mutex> UndoJournal::lockFor(const QString& path)
{
    // Process-wide on purpose: the lock belongs to the file, not to one executor.
    static std::mutex registryMutex; // guards registry
    static QHash<QString, std::weak_ptr<std::mutex>> registry;

    const QString key = DirectoryAuthorizer::normalize(path);
    const std::lock_guard guard(registryMutex);
    std::shared_ptr<std::mutex> lock = registry.value(key).lock();
    if (!lock) {
        registry.removeIf([](const auto& entry) { return entry.value().expired(); });
        lock = std::make_shared<std::mutex>();
        registry.insert(key, lock);
    }
    return lock;
}

} // namespace velmora
