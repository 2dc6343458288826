#include "Organizer/OrganizerExecutor.h"

#include "Files/ScannedFile.h"
#include "Organizer/AuthorizedFolders.h"
#include "Organizer/OpenFolders.h"
#include "Organizer/PendingBatchLog.h"
#include "Platform/NativeName.h"
#include "Platform/TreeWalker.h"
#include "Store/DataFolder.h"
#include "Store/DiagnosticsLog.h"
#include "Store/FileErrorMapper.h"
#include "Store/Redactor.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// The names in the open folder `fd`, or nothing when it cannot be listed.
std::optional<QList<QByteArray>> namesIn(int fd)
{
    const int copy = ::dup(fd);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (dir == nullptr) {
        if (copy >= 0)
            ::close(copy);
        return std::nullopt;
    }
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

bool isFolder(const QString& path)
{
    const std::optional<EntryInfo> entry = TreeWalker::stat(path);
    return entry && entry->type == EntryType::directory;
}

// The entries that did not come back while their file still stands where the
// sort put it, as a batch with the same identity (only the folders that still
// exist); nothing when there are none. Entries whose file is gone from there
// have nothing left to restore.
std::optional<MoveBatch> unrestored(const MoveBatch& batch, const QList<OrganizerItemOutcome>& outcomes)
{
    MoveBatch rest{batch.id, batch.date, {}, {}};
    const qsizetype count = batch.entries.size();
    for (qsizetype index = 0; index < count; ++index) {
        // Outcomes run from the last entry to the first.
        const MoveBatch::Entry& entry = batch.entries[index];
        if (!outcomes[count - 1 - index].status.isDone() && TreeWalker::stat(entry.to))
            rest.entries.append(entry);
    }
    if (rest.entries.isEmpty())
        return std::nullopt;
    for (const QString& folder : batch.createdFolders) {
        if (isFolder(folder))
            rest.createdFolders.append(folder);
    }
    return rest;
}

} // namespace

QList<OrganizerItemOutcome> OrganizerExecutor::undo(const MoveBatch& batch)
{
    const std::lock_guard guard(*m_lock);
    m_journalError.reset();
    QList<OrganizerItemOutcome> outcomes;
    // Each move back is logged before it is made, like a sort's, so that an
    // undo cut short leaves no half-copied file and no source set aside.
    std::optional<PendingBatchLog> pending;
    try {
        startLog(pending, batch, PendingBatchLog::Kind::undo);
    } catch (const std::exception& error) {
        m_log.error(QLatin1String(logCategory), QStringLiteral("Could not start the undo log: ") + QString::fromUtf8(error.what()));
        // Without the log nothing is moved back: a crash could leave a half-moved file.
        const OrganizerItemStatus refused = logFailure();
        for (auto entry = batch.entries.crbegin(); entry != batch.entries.crend(); ++entry)
            outcomes.append({entry->to, refused});
        return outcomes;
    }
    AuthorizedFolders authorized(m_authorizer, m_scanner.protectedPaths(), m_scanner.openedPaths());
    OpenFolders folders;
    // Last moved, first back.
    const qsizetype count = batch.entries.size();
    const auto entryAt = [&batch, count](qsizetype index) -> const MoveBatch::Entry& {
        return batch.entries[count - 1 - index];
    };
    inLogGroups(
        count, &*pending,
        [&](qsizetype index) {
            // The journal is a file anyone with the user's rights can edit: both of
            // its paths pass the same gate as a planned move.
            return gate(entryAt(index).to, entryAt(index).from, SkipReason::notWhereMoved, SkipReason::originalTaken,
                        authorized);
        },
        [&](qsizetype index) { return entryAt(index).to; },
        [&](qsizetype index, const GatedMove& gated) {
            outcomes.append(gated.refusal ? OrganizerItemOutcome{entryAt(index).to, *gated.refusal}
                                          : undoOne(entryAt(index), gated, folders, authorized, &*pending));
        });
    removeCreatedFolders(batch.createdFolders, folders);

    bool journaled = false;
    try {
        // A partial undo keeps what it could not take back, as the newest batch.
        m_journal.takeOut(batch.id, unrestored(batch, outcomes));
        journaled = true;
    } catch (const std::exception& error) {
        // The log stays: the next operation on the journal settles it again.
        m_journalError = FileErrorMapper::map(error, m_journal.path()).errorDescription();
        m_log.error(QLatin1String(logCategory), QStringLiteral("Could not update the undo journal: ") + QString::fromUtf8(error.what()));
    }
    // The log goes only once the journal is known to be written.
    if (journaled)
        pending->discard();
    m_log.info(QLatin1String(logCategory),
               QStringLiteral("Undo restored %1 of %2 file(s)").arg(doneCount(outcomes)).arg(batch.entries.size()));
    return outcomes;
}

OrganizerItemOutcome OrganizerExecutor::undoOne(const MoveBatch::Entry& entry, const GatedMove& gated,
                                                OpenFolders& folders, AuthorizedFolders& authorized,
                                                PendingBatchLog* pending) const
{
    const auto outcome = [&entry](OrganizerItemStatus status) { return OrganizerItemOutcome{entry.to, std::move(status)}; };
    // Folders made again for a missing original folder are recorded nowhere.
    QStringList created;
    if (std::optional<OrganizerItemStatus> refusal = moveWithoutReplacing(
            gated, SkipReason::notWhereMoved, SkipReason::originalTaken, entry.to, folders, authorized, &created,
            pending))
        return outcome(*refusal);
    return {entry.from, OrganizerItemStatus::done()};
}

void OrganizerExecutor::removeCreatedFolders(const QStringList& folders, OpenFolders& open) const
{
    // Deepest first: a folder inside another created folder is longer.
    QList<std::pair<qsizetype, QString>> order;
    for (const QString& folder : folders)
        order.append({Redactor::characterCount(folder), folder});
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    const QByteArray clutter(clutterFileName);
    for (const auto& [length, folder] : order) {
        // Only canonical folders inside an authorised folder, never one of
        // the authorised folders itself, and never through a link: the folder
        // is opened, listed and removed through its parent's descriptor.
        if (!m_authorizer.isAuthorized(folder, DirectoryAuthorizer::PathOrigin::program)
            || DirectoryAuthorizer::normalize(folder) != folder || m_authorizer.rootPaths().contains(folder)
            || m_scanner.isProtected(folder) || !isFolder(folder))
            continue;
        const QString root = rootOf(folder);
        int parent = -1;
        int fd = -1;
        try {
            parent = open.open(root, DataFolder::folderOf(folder));
            fd = open.open(root, folder);
        } catch (const std::exception&) {
            continue; // errors here are deliberately neither logged nor reported
        }
        const std::optional<QList<QByteArray>> names = namesIn(fd);
        if (!names || names->size() > 1 || (names->size() == 1 && names->first() != clutter))
            continue;
        // The clutter file goes only when it is a plain file; removing the
        // folder then fails, and it stays, if anything else appeared meanwhile.
        if (!names->isEmpty()) {
            struct stat info {};
            if (::fstatat(fd, clutter.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
                || ::unlinkat(fd, clutter.constData(), 0) != 0)
                continue;
        }
        ::unlinkat(parent, NativeName::encode(lastPathComponent(folder)).constData(), AT_REMOVEDIR);
    }
}

} // namespace velmora
