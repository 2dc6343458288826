#include "Organizer/OrganizerExecutor.h"

#include "Files/TreeWalker.h"
#include "Store/DataFolder.h"
#include "Store/DiagnosticsLog.h"
#include "Store/Redactor.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <unistd.h>

namespace velmora {

namespace {

// The names in a folder, or nothing when it cannot be listed.
std::optional<QStringList> namesIn(const QString& folder)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr)
        return std::nullopt;
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QStringLiteral(".") && name != QStringLiteral(".."))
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
    QList<OrganizerItemOutcome> outcomes;
    for (auto entry = batch.entries.crbegin(); entry != batch.entries.crend(); ++entry)
        outcomes.append(undoOne(*entry));
    removeCreatedFolders(batch.createdFolders);

    QList<MoveBatch> batches = m_journal.read();
    batches.removeIf([&batch](const MoveBatch& kept) { return kept.id == batch.id; });
    // A partial undo keeps what it could not take back, as the newest batch.
    if (std::optional<MoveBatch> rest = unrestored(batch, outcomes))
        batches.append(*rest);
    try {
        m_journal.save(batches);
    } catch (const std::exception& error) {
        m_log.error(QLatin1String(logCategory), QStringLiteral("Could not update the undo journal: ") + QString::fromUtf8(error.what()));
    }
    m_log.info(QLatin1String(logCategory),
               QStringLiteral("Undo restored %1 of %2 file(s)").arg(doneCount(outcomes)).arg(batch.entries.size()));
    return outcomes;
}

OrganizerItemOutcome OrganizerExecutor::undoOne(const MoveBatch::Entry& entry) const
{
    const auto outcome = [&entry](OrganizerItemStatus status) { return OrganizerItemOutcome{entry.to, std::move(status)}; };
    // The journal is a file anyone with the user's rights can edit: both of
    // its paths pass the same gate as a planned move.
    const GatedMove gated = gate(entry.to, entry.from, SkipReason::notWhereMoved, SkipReason::originalTaken);
    if (gated.refusal)
        return outcome(*gated.refusal);
    try {
        // Folders made again for a missing original folder are recorded nowhere.
        createFolder(DataFolder::folderOf(gated.destination));
    } catch (...) {
        return outcome(failure(entry.to));
    }
    if (std::optional<OrganizerItemStatus> refusal =
            moveWithoutReplacing(gated.source, gated.destination, SkipReason::originalTaken, entry.to))
        return outcome(*refusal);
    return {entry.from, OrganizerItemStatus::done()};
}

void OrganizerExecutor::removeCreatedFolders(const QStringList& folders) const
{
    // Deepest first: a folder inside another created folder is longer.
    QList<std::pair<qsizetype, QString>> order;
    for (const QString& folder : folders)
        order.append({Redactor::characterCount(folder), folder});
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    const QString clutter = QLatin1String(clutterFileName);
    for (const auto& [length, folder] : order) {
        // Only canonical folders inside an authorised folder, never one of
        // the authorised folders itself, and never through a link.
        if (!m_authorizer.isAuthorized(folder) || DirectoryAuthorizer::normalize(folder) != folder
            || m_authorizer.rootPaths().contains(folder) || m_scanner.isProtected(folder) || !isFolder(folder))
            continue;
        const std::optional<QStringList> names = namesIn(folder);
        if (!names || names->size() > 1 || (names->size() == 1 && names->first() != clutter))
            continue;
        // The clutter file goes only when it is a plain file; rmdir then
        // fails, and the folder stays, if anything else appeared meanwhile.
        // Errors here are deliberately neither logged nor reported.
        if (!names->isEmpty()) {
            const QString clutterPath = folder + u'/' + clutter;
            const std::optional<EntryInfo> entry = TreeWalker::stat(clutterPath);
            if (!entry || entry->type != EntryType::regular || ::unlink(QFile::encodeName(clutterPath).constData()) != 0)
                continue;
        }
        ::rmdir(QFile::encodeName(folder).constData());
    }
}

} // namespace velmora
