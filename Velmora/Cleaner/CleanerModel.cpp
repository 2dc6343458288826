/*
 * Scans and removals run as tasks in the pool, and their results are applied on the main thread.
 * The phase acts as the lock: scan() and removeSelected() start only when it is idle, and it
 * returns to idle after the results are published. A scan replaces both reports and the selection,
 * while a removal takes the moved items out of them. Items are identified by path throughout, in
 * the selection as well as in the outcomes. The setters emit only on a real change.
 */
#include "Cleaner/CleanerModel.h"

#include "AppModel/AppServices.h"
#include "Organizer/JunkScanner.h"
#include "Organizer/OrganizerExecutor.h"
#include "Platform/ApplicationIdentity.h"
#include "Platform/SleepInhibitor.h"
#include "Platform/SystemTrash.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/DiagnosticsLog.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"

#include <QDir>
#include <QPromise>

#include <algorithm>

namespace velmora::app {

namespace {

const QString kScanReason = QStringLiteral("Scanning for temporary files");
const QString kRemovalReason = QStringLiteral("Moving temporary files to the Trash");

QString homePath()
{
    return QDir::homePath();
}

// Goes through the report's items rather than the selected paths, so a selected path that is not
// in the report is ignored. The stable sort keeps report order among equals: sizes 5, 9, 5 become
// 9, then the first 5, then the second.
template <typename Item>
QList<Item> chosen(const QList<Item>& items, const QSet<QString>& selected)
{
    QList<Item> out;
    for (const Item& item : items) {
        if (selected.contains(item.path))
            out.append(item);
    }
    std::stable_sort(out.begin(), out.end(), [](const Item& a, const Item& b) { return a.sizeBytes > b.sizeBytes; });
    return out;
}

template <typename Item>
qint64 sizeOf(const QList<Item>& items, const QSet<QString>& paths)
{
    qint64 total = 0;
    for (const Item& item : items) {
        if (paths.contains(item.path))
            total += item.sizeBytes;
    }
    return total;
}

template <typename Item>
void dropDone(QList<Item>& items, const QSet<QString>& done)
{
    items.removeIf([&](const Item& item) { return done.contains(item.path); });
}

// Gives "/a" for "/a/b.txt". For "/a" the slash is at 0, and without a slash the index is -1; both
// give "/" rather than an empty path.
QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

// What the scanning task hands to finishScan(). After a failure or cancellation both reports are
// empty. After a success junk can still be empty, because the Library is scanned only when the
// home folder is authorised.
struct CleanerModel::ScanResult {
    std::optional<TempFileReport> report;
    std::optional<JunkReport> junk;
    bool cancelled = false;
    std::optional<QString> error;
};

// The outcomes of both removal steps in one list, the temporary files' first and then the junk's.
struct CleanerModel::RemovalResult {
    QList<OrganizerItemOutcome> outcomes;
    // Done paths whose item went to the home Trash (others went to their
    // volume's own Trash, which the junk report does not measure).
    QSet<QString> inHomeTrash;
};

CleanerModel::CleanerModel(AppServices& app, QObject* parent)
    : QObject(parent), m_app(app), m_trasher(std::make_shared<SystemTrash>())
{
}

CleanerModel::~CleanerModel()
{
    // The stop request comes first so that a running scan can end early. The wait must finish
    // before the members go, since a scanning task calls back through this object.
    m_scanStop.request_stop();
    m_pool.waitForDone();
}

void CleanerModel::setSelected(const QSet<QString>& paths)
{
    // Writing the same set back emits nothing, so a listener may do so without setting off another
    // round of signals.
    if (paths == m_selected)
        return;
    m_selected = paths;
    emit selectedChanged();
}

void CleanerModel::setMessage(const std::optional<QString>& message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messagesChanged();
}

void CleanerModel::setErrorMessage(const std::optional<QString>& message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit messagesChanged();
}

QStringList CleanerModel::authorizedRoots() const
{
    // The gate is built from the settings on each call, so a changed folder list counts from the
    // next call on.
    return DirectoryAuthorizer(m_app.settings().authorizedDirectories).rootPaths();
}

bool CleanerModel::includesLibraryCaches() const
{
    return DirectoryAuthorizer(m_app.settings().authorizedDirectories).isAuthorized(homePath());
}

qint64 CleanerModel::foundCount() const
{
    return (m_report ? m_report->items.size() : 0) + (m_junk ? m_junk->items.size() : 0);
}

qint64 CleanerModel::foundBytes() const
{
    return (m_report ? m_report->totalBytes() : 0) + (m_junk ? m_junk->totalBytes() : 0);
}

QList<TempFileItem> CleanerModel::selectedItems() const
{
    return m_report ? chosen(m_report->items, m_selected) : QList<TempFileItem>{};
}

QList<JunkItem> CleanerModel::selectedJunk() const
{
    return m_junk ? chosen(m_junk->items, m_selected) : QList<JunkItem>{};
}

qint64 CleanerModel::selectedBytes() const
{
    // Summed over the items found in the reports, so selected paths without an item add nothing.
    qint64 total = 0;
    for (const TempFileItem& item : selectedItems())
        total += item.sizeBytes;
    for (const JunkItem& item : selectedJunk())
        total += item.sizeBytes;
    return total;
}

TempFileCleaner CleanerModel::makeCleaner() const
{
    // Built anew for each operation, which then works with the authorised folders and the Trash
    // set at its start.
    return TempFileCleaner(DirectoryAuthorizer(m_app.settings().authorizedDirectories), TempFileCleaner::Options(),
                           homePath(), std::nullopt, m_trasher, m_app.log());
}

JunkScanner CleanerModel::makeJunkScanner() const
{
    return JunkScanner(homePath(), JunkScanner::defaultMinimumBytes, ownApplicationIdentifier(),
                       JunkLocations::forThisSystem());
}

void CleanerModel::setPhase(const Phase& phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void CleanerModel::scan()
{
    // Because nothing starts during another operation, the stop source, the generation and the
    // work future belong to one operation at a time.
    if (!m_phase.isIdle() || authorizedRoots().isEmpty())
        return;
    // The tools are built on the main thread, where the settings are read; the task works on its
    // own copies.
    const TempFileCleaner cleaner = makeCleaner();
    std::optional<JunkScanner> junkScanner;
    if (includesLibraryCaches())
        junkScanner = makeJunkScanner();

    setErrorMessage(std::nullopt);
    setMessage(std::nullopt);
    setPhase(Phase::scanning(QString(), 0));

    const quint64 generation = ++m_generation;
    // A stop request can't be withdrawn, so each scan needs a new source. With the old one, a scan
    // after a cancelled one would stop at once.
    m_scanStop = std::stop_source();
    // The pool's own future ends before the results are applied on the main thread. This separate
    // promise is finished by hand afterwards, so that waiting on work() covers that step too.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_work = promise->future();
    auto inhibitor = std::make_shared<SleepInhibitor>(kScanReason);

    // Progress arrives on the scanning thread; it is applied on the main
    // thread only while this scan is still the one running.
    auto applyProgress = [this, generation](const std::optional<QString>& folder, std::optional<qint64> found) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, folder, found] {
                if (generation != m_generation || m_phase.kind() != Phase::Kind::scanning)
                    return;
                // A missing value keeps what is shown. The junk scan reports only paths, so after
                // 40 temporary items the count stays at 40 while the folder goes on changing.
                setPhase(Phase::scanning(folder.value_or(m_phase.folder()), found.value_or(m_phase.count())));
            },
            Qt::QueuedConnection);
    };

    QFuture<ScanResult> background =
        m_pool.run([cleaner, junkScanner, stop = m_scanStop.get_token(), applyProgress]() -> ScanResult {
            ScanResult result;
            // Exceptions become values in the result, so a failure reaches finishScan() like any
            // other ending and the phase can return to idle.
            try {
                result.report = cleaner.scan(QDateTime::currentDateTimeUtc(), nullptr,
                                             [&](const QString& folder, qint64 found) { applyProgress(folder, found); },
                                             stop);
                if (junkScanner) {
                    result.junk = junkScanner->scan(stop, nullptr,
                                                    [&](const QString& path) { applyProgress(path, std::nullopt); });
                }
            } catch (const ToolError& error) {
                if (error == ToolError::cancelled())
                    result.cancelled = true;
                else
                    result.error = error.errorDescription();
                // A junk scan that fails or is cancelled also discards the finished temporary-file
                // report, so both published reports come from the same complete scan.
                result.report.reset();
                result.junk.reset();
            } catch (const std::exception& error) {
                result.error = failureDescription(error);
                result.report.reset();
                result.junk.reset();
            }
            return result;
        });
    // Runs on the main thread. The promise is finished last, so whoever waits on work() finds the
    // results published and the phase idle.
    background.then(this, [this, generation, promise, inhibitor](const ScanResult& result) {
        finishScan(generation, result);
        inhibitor->release();
        promise->finish();
    });
}

void CleanerModel::cancelScan()
{
    // Only asks: the phase stays at scanning until the task has returned and finishScan() has run.
    if (m_phase.kind() == Phase::Kind::scanning)
        m_scanStop.request_stop();
}

void CleanerModel::finishScan(quint64 generation, const ScanResult& result)
{
    if (generation != m_generation)
        return;
    // A scan that finished just as it was cancelled is cancelled all the
    // same: the user asked to keep what was there.
    const bool cancelled = result.cancelled || m_scanStop.stop_requested();
    if (result.report && !cancelled) {
        // The junk report is replaced even by an empty one, so a scan without access to the home
        // folder clears the junk found earlier. A cancelled or failed scan leaves both old reports
        // and the selection alone.
        m_report = result.report;
        m_junk = result.junk;
        // Announced before the selection changes, so listeners know the new items when the new
        // paths arrive.
        emit resultsChanged();
        selectRecommended();
    } else if (cancelled) {
        setMessage(L("Scan cancelled."));
    } else {
        const QString description = result.error.value_or(QString());
        setErrorMessage(description);
        m_app.log().error(QString::fromLatin1(logCategory), QStringLiteral("Temporary file scan failed: ") + description);
    }
    setPhase(Phase::idle());
}

void CleanerModel::selectRecommended()
{
    QSet<QString> recommended;
    if (m_report) {
        for (const TempFileItem& item : m_report->items) {
            if (item.confidence == CleanupConfidence::high)
                recommended.insert(item.path);
        }
    }
    if (m_junk) {
        for (const JunkItem& item : m_junk->items) {
            if (item.confidence == CleanupConfidence::high)
                recommended.insert(item.path);
        }
    }
    setSelected(recommended);
}

void CleanerModel::setSelected(const QList<TempFileItem>& items, bool chosen)
{
    // Changes a copy and sets it once, so a whole group causes one signal instead of one per item.
    QSet<QString> paths = m_selected;
    for (const TempFileItem& item : items) {
        if (chosen)
            paths.insert(item.path);
        else
            paths.remove(item.path);
    }
    setSelected(paths);
}

void CleanerModel::setSelected(const QList<JunkItem>& items, bool chosen)
{
    QSet<QString> paths = m_selected;
    for (const JunkItem& item : items) {
        if (chosen)
            paths.insert(item.path);
        else
            paths.remove(item.path);
    }
    setSelected(paths);
}

void CleanerModel::removeSelected()
{
    // A temporary-file report is needed even when only junk is chosen, because finishRemoval() is
    // given a copy of it.
    if (!m_report || !m_phase.isIdle())
        return;
    const QList<TempFileItem> items = selectedItems();
    const QList<JunkItem> junkItems = selectedJunk();
    if (items.isEmpty() && junkItems.isEmpty())
        return;

    const TempFileCleaner cleaner = makeCleaner();
    const AppSettings& settings = m_app.settings();
    auto executor = std::make_shared<OrganizerExecutor>(DirectoryAuthorizer(settings.authorizedDirectories),
                                                        FileScanner(homePath()),
                                                        OrganizerExecutor::defaultJournalPath(), m_trasher,
                                                        m_app.log());
    const JunkScanner junkScanner = makeJunkScanner();
    const qint64 total = items.size() + junkItems.size();
    setPhase(Phase::removing(total));

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_work = promise->future();
    auto inhibitor = std::make_shared<SleepInhibitor>(kRemovalReason);
    // The report as it stands at the start; finishRemoval() puts it back without the moved items.
    // No scan can replace it meanwhile, as the phase is not idle.
    const TempFileReport report = *m_report;
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();

    m_pool.run([cleaner, executor, junkScanner, items, junkItems]() -> RemovalResult {
        RemovalResult result;
        result.outcomes = cleaner.moveToTrash(items, QDateTime::currentDateTimeUtc());
        if (!junkItems.isEmpty())
            result.outcomes += executor->moveJunkToTrash(junkItems, junkScanner);
        for (const OrganizerItemOutcome& outcome : result.outcomes) {
            // A moved item is no longer at its path, so the mount is looked up through the folder
            // it was in.
            if (outcome.status.isDone() && SystemTrash::isOnHomeTrashMount(folderOf(outcome.path)))
                result.inHomeTrash.insert(outcome.path);
        }
        return result;
    }).then(this, [this, report, items, junkItems, total, promise, inhibitor, startedAt](const RemovalResult& result) {
        finishRemoval(report, items, junkItems, result, total);

        QSet<QString> done;
        // Items that were skipped count as failures too: whatever is not done does.
        qint64 failures = 0;
        for (const OrganizerItemOutcome& outcome : result.outcomes) {
            if (outcome.status.isDone())
                done.insert(outcome.path);
            else
                ++failures;
        }
        const QString summary = L("Moved %@ of %@ temporary/cache items to the Trash", {done.size(), total});
        m_app
            .audit(QString::fromLatin1(toolID), summary, result.outcomes.size(), failures, startedAt,
                   AppServices::AuditFailureLine{QString::fromLatin1(logCategory),
                                              QStringLiteral("Could not record clean-up activity: ")})
            .then(this, [this, promise, inhibitor] {
                // The phase stays at removing until the activity record has ended, so no new
                // operation can begin before that.
                setPhase(Phase::idle());
                inhibitor->release();
                promise->finish();
            });
    });
}

void CleanerModel::finishRemoval(const TempFileReport& report, const QList<TempFileItem>& items,
                                 const QList<JunkItem>& junkItems, const RemovalResult& result, qint64 total)
{
    QSet<QString> done;
    for (const OrganizerItemOutcome& outcome : result.outcomes) {
        if (outcome.status.isDone())
            done.insert(outcome.path);
    }
    // Only moved items count: if 10 MB went and 5 MB was refused, 10 MB is recorded as saved and
    // shown.
    const qint64 freed = sizeOf(items, done) + sizeOf(junkItems, done);

    m_report = report;
    dropDone(m_report->items, done);
    if (m_junk) {
        dropDone(m_junk->items, done);
        // Keeps the Trash figure current without a new scan. With 100 MB there before, 30 MB moved
        // to the home Trash and 20 MB to another volume's, it becomes 130 MB.
        m_junk->trashBytes += sizeOf(items, result.inHomeTrash) + sizeOf(junkItems, result.inHomeTrash);
    }
    emit resultsChanged();
    // Items that were not moved stay selected, so the user can try them again.
    setSelected(m_selected - done);

    m_app.recordSavings(freed, done.size(), SavingsSource::cleaner);
    setMessage(Ln("Moved %@ of %@ item(s) to the Trash (%@). Empty the Trash in Finder to free the space.", total,
                  {done.size(), total, formatFileBytes(freed)})
               + failureNote(result.outcomes));
}

// Returns an empty string when everything was moved. Otherwise the text starts with a space,
// because it is appended to the message. The first failure serves as the example, with its file
// name only: "/a/b.txt" is shown as "b.txt".
QString CleanerModel::failureNote(const QList<OrganizerItemOutcome>& outcomes)
{
    qint64 failures = 0;
    const OrganizerItemOutcome* first = nullptr;
    for (const OrganizerItemOutcome& outcome : outcomes) {
        if (outcome.status.isDone())
            continue;
        ++failures;
        if (!first)
            first = &outcome;
    }
    if (!first)
        return {};
    return L(" %@ not processed (e.g. %@: %@).",
             {failures, first->path.mid(first->path.lastIndexOf(u'/') + 1), first->status.text()});
}

} // namespace velmora::app
