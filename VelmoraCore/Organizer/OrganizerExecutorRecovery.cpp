#include "Organizer/OrganizerExecutor.h"

#include "Files/ScannedFile.h"
#include "Organizer/OpenFolders.h"
#include "Organizer/PendingBatchLog.h"
#include "Platform/MountInfo.h"
#include "Platform/NativeName.h"
#include "Platform/SafeMove.h"
#include "Platform/UniqueFd.h"
#include "Store/DataFolder.h"
#include "Store/DiagnosticsLog.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr qsizetype kCompareChunk = 1 << 16;

bool statAt(int folder, const QByteArray& name, struct stat& info)
{
    return ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether two open folders lie on one mount, where a move is a rename (or a
// link, then an unlink) and never a copy.
bool onOneMount(int folderA, int folderB)
{
    const std::optional<std::uint64_t> mount = MountInfo::mountIdOf(folderA);
    return mount && mount == MountInfo::mountIdOf(folderB);
}

// The names in the open folder `fd` that begin with `prefix`.
QList<QByteArray> namesStartingWith(int fd, const QByteArray& prefix)
{
    QList<QByteArray> names;
    const int copy = ::dup(fd);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (dir == nullptr) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(prefix))
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// Two regular files with the same contents (read whole; any error: not the same).
bool sameContents(int folderA, const QByteArray& a, int folderB, const QByteArray& b)
{
    const UniqueFd first(::openat(folderA, a.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const UniqueFd second(::openat(folderB, b.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat one {};
    struct stat two {};
    if (!first.isOpen() || !second.isOpen() || ::fstat(first.get(), &one) != 0 || ::fstat(second.get(), &two) != 0
        || !S_ISREG(one.st_mode) || !S_ISREG(two.st_mode) || one.st_size != two.st_size)
        return false;
    QByteArray left(kCompareChunk, Qt::Uninitialized);
    QByteArray right(kCompareChunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(first.get(), left.data(), size_t(left.size()));
        if (got < 0)
            return false;
        if (got == 0)
            return ::read(second.get(), right.data(), 1) == 0;
        qsizetype filled = 0;
        while (filled < got) {
            const ssize_t more = ::read(second.get(), right.data() + filled, size_t(got - filled));
            if (more <= 0)
                return false;
            filled += more;
        }
        if (std::memcmp(left.constData(), right.constData(), size_t(got)) != 0)
            return false;
    }
}

} // namespace

void OrganizerExecutor::reconcile() const
{
    const QString logPath = PendingBatchLog::pathFor(m_journal.path());
    struct stat info {};
    if (::lstat(NativeName::encode(logPath).constData(), &info) != 0)
        return;
    try {
        PendingBatchLog held(logPath);
        reconcile(held);
        held.discard();
    } catch (const std::exception&) {
        // Held by another process's sort or undo (which settles it itself),
        // or not to be taken now: the next operation tries again.
    }
}

void OrganizerExecutor::reconcile(PendingBatchLog& held) const
{
    const std::optional<PendingBatchLog::Contents> pending = PendingBatchLog::read(held.path());
    // The log's first line reaches the disk before any move: without it nothing moved.
    if (!pending) {
        held.clear();
        return;
    }
    QList<MoveBatch> batches;
    try {
        batches = m_journal.readToChange();
    } catch (const std::exception& error) {
        // The log stays until the journal can be read: settled against an
        // empty journal, its batch would be written over the batches it holds.
        m_log.error(QLatin1String(logCategory), QStringLiteral("Undo journal could not be read: ") + QString::fromUtf8(error.what()));
        throw;
    }
    if (pending->kind == PendingBatchLog::Kind::undo) {
        reconcileUndo(*pending, std::move(batches), held);
        return;
    }
    for (const MoveBatch& kept : batches) {
        if (kept.id == pending->id) {
            held.clear(); // journaled before the log could go
            return;
        }
    }
    MoveBatch batch{pending->id, pending->date, {}, {}};
    OpenFolders folders;
    for (const MoveBatch::Entry& entry : pending->entries) {
        if (settle(entry, folders) && !batch.entries.contains(entry))
            batch.entries.append(entry);
    }
    for (const QString& folder : pending->createdFolders) {
        struct stat folderInfo {};
        if (::lstat(NativeName::encode(folder).constData(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode)
            && !batch.createdFolders.contains(folder))
            batch.createdFolders.append(folder);
    }
    if (!batch.entries.isEmpty()) {
        batches.append(batch);
        try {
            m_journal.save(batches);
        } catch (const std::exception& error) {
            // The log stays for the next try.
            m_log.error(QLatin1String(logCategory),
                        QStringLiteral("Could not save the undo journal: ") + QString::fromUtf8(error.what()));
            throw;
        }
    }
    held.clear();
    m_log.info(QLatin1String(logCategory), QStringLiteral("An interrupted sort was recovered: %1 of %2 file(s) moved")
                                               .arg(batch.entries.size())
                                               .arg(pending->entries.size()));
}

void OrganizerExecutor::reconcileUndo(const PendingBatchLog::Contents& pending, QList<MoveBatch> batches,
                                      PendingBatchLog& held) const
{
    // The log's moves run from where the sort put a file back to where it was.
    OpenFolders folders;
    QList<MoveBatch::Entry> back;
    for (const MoveBatch::Entry& entry : pending.entries) {
        if (settle(entry, folders))
            back.append({entry.to, entry.from});
    }
    const auto kept = std::find_if(batches.begin(), batches.end(),
                                   [&pending](const MoveBatch& batch) { return batch.id == pending.id; });
    if (kept != batches.end()) {
        const qsizetype removed =
            kept->entries.removeIf([&back](const MoveBatch::Entry& entry) { return back.contains(entry); });
        if (kept->entries.isEmpty()) {
            removeCreatedFolders(kept->createdFolders, folders);
            batches.erase(kept);
        }
        if (removed > 0) {
            try {
                m_journal.save(batches);
            } catch (const std::exception& error) {
                m_log.error(QLatin1String(logCategory),
                            QStringLiteral("Could not save the undo journal: ") + QString::fromUtf8(error.what()));
                throw;
            }
        }
    }
    held.clear();
    m_log.info(QLatin1String(logCategory), QStringLiteral("An interrupted undo was recovered: %1 of %2 file(s) back")
                                               .arg(back.size())
                                               .arg(pending.entries.size()));
}

std::optional<MoveBatch> OrganizerExecutor::unjournaledSort() const
{
    const QString logPath = PendingBatchLog::pathFor(m_journal.path());
    // A log another process writes belongs to its running operation.
    if (PendingBatchLog::isInUse(logPath))
        return std::nullopt;
    const std::optional<PendingBatchLog::Contents> pending = PendingBatchLog::read(logPath);
    if (!pending || pending->kind != PendingBatchLog::Kind::sort || pending->entries.isEmpty())
        return std::nullopt;
    // The moves as logged, some perhaps never made: an undo settles them
    // against the disk before it moves anything back.
    MoveBatch batch{pending->id, pending->date, {}, pending->createdFolders};
    for (const MoveBatch::Entry& entry : pending->entries) {
        if (!batch.entries.contains(entry))
            batch.entries.append(entry);
    }
    return batch;
}

bool OrganizerExecutor::settle(const MoveBatch::Entry& entry, OpenFolders& folders) const
{
    int from = -1;
    int to = -1;
    try {
        from = folders.open(rootOf(entry.from), DataFolder::folderOf(entry.from));
        to = folders.open(rootOf(entry.to), DataFolder::folderOf(entry.to));
    } catch (const std::exception&) {
        return false; // its folders are gone or no longer below their root: nothing to take back
    }
    const QByteArray fromName = NativeName::encode(lastPathComponent(entry.from));
    const QByteArray toName = NativeName::encode(lastPathComponent(entry.to));

    // A copy still under its temporary name was never placed.
    for (const QByteArray& name : namesStartingWith(to, SafeMove::copyPrefix + SafeMove::nameTag(toName)))
        SafeMove::removeTemporary(to, name);

    struct stat toInfo {};
    struct stat fromInfo {};
    const bool atTo = statAt(to, toName, toInfo);
    bool atFrom = statAt(from, fromName, fromInfo);
    // A source set aside is removed only when the copy placed at the
    // destination holds the same contents; otherwise it goes back.
    for (const QByteArray& aside : namesStartingWith(from, SafeMove::asidePrefix + SafeMove::nameTag(fromName))) {
        if (atTo && sameContents(from, aside, to, toName)) {
            ::unlinkat(from, aside.constData(), 0);
        } else if (!atFrom
                   && ::renameat2(from, aside.constData(), from, fromName.constData(), RENAME_NOREPLACE) == 0) {
            atFrom = true;
        }
    }
    if (atTo && !atFrom)
        return true;
    // A move onto its own source was refused: the one file is both.
    if (!atTo || !atFrom || entry.from == entry.to)
        return false;
    // Placed but not yet taken from the source: the move is finished when the
    // two are one file (linked, then to be unlinked, on one mount) or the
    // same file's contents (copied across mounts). A file that was already at
    // the destination on the same mount is another file: the move was
    // refused, and the source stays.
    const bool placed = onOneMount(from, to)
        ? fromInfo.st_dev == toInfo.st_dev && fromInfo.st_ino == toInfo.st_ino
        : sameContents(from, fromName, to, toName);
    return placed && ::unlinkat(from, fromName.constData(), 0) == 0;
}

} // namespace velmora
