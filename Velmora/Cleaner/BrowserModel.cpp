/*
 * Measures browser data and moves the chosen part to the Trash, keeping the report, the choice and
 * the banner texts for a view to read. Both jobs run on the pool with their own copy of the
 * cleaner and return through a continuation bound to this object, so its members are touched only
 * on its own thread. The busy flag goes up before a job is queued, which keeps scans and removals
 * from overlapping. A removal runs from clean() through finishRemoval() and the audit into a fresh
 * scan.
 */
#include "Cleaner/BrowserModel.h"

#include "AppModel/AppServices.h"
#include "Platform/SystemTrash.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/DiagnosticsLog.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"

#include <QDir>

namespace velmora::app {

BrowserModel::BrowserModel(AppServices& app, QObject* parent)
    : BrowserModel(app,
                   BrowserCleaner(QDir::homePath(), std::make_shared<SystemTrash>(),
                                  BrowserCleaner::systemRunningCheck()),
                   parent)
{
}

BrowserModel::BrowserModel(AppServices& app, BrowserCleaner cleaner, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_cleaner(std::move(cleaner))
{
}

BrowserModel::~BrowserModel()
{
    // The stop request comes first so that a running scan can end early. A removal takes no stop
    // token, so the wait below lasts until it has finished.
    m_stop.request_stop();
    m_pool.waitForDone();
}

void BrowserModel::setChosen(const QString& itemID, bool chosen)
{
    // Equal values mean the set already holds the wanted state, so listeners are not made to
    // redraw for nothing.
    if (chosen == m_selected.contains(itemID))
        return;
    if (chosen)
        m_selected.insert(itemID);
    else
        m_selected.remove(itemID);
    emit changed();
}

void BrowserModel::setMessage(std::optional<QString> message)
{
    if (message == m_message)
        return;
    m_message = std::move(message);
    emit changed();
}

void BrowserModel::setErrorMessage(std::optional<QString> message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    emit changed();
}

void BrowserModel::setBusy(bool busy)
{
    // Signals even when the flag keeps its value; publish() relies on this one signal to announce
    // the new report, selection and texts as well.
    m_isBusy = busy;
    emit changed();
}

bool BrowserModel::isAllowed() const
{
    return DirectoryAuthorizer(m_app.settings().authorizedDirectories).isAuthorized(QDir::homePath());
}

QList<BrowserDataItem> BrowserModel::selectedItems() const
{
    QList<BrowserDataItem> items;
    if (!m_report)
        return items;
    for (const BrowserInfo& browser : m_report->browsers) {
        // Ids of a running browser may stay in m_selected; they are left out here, so the byte
        // total, the personal data check and clean() all pass over them.
        if (browser.isRunning)
            continue;
        for (const BrowserDataItem& item : browser.items) {
            if (m_selected.contains(item.id()))
                items.append(item);
        }
    }
    return items;
}

qint64 BrowserModel::selectedBytes() const
{
    qint64 total = 0;
    for (const BrowserDataItem& item : selectedItems())
        total += item.sizeBytes;
    return total;
}

bool BrowserModel::selectionHasPersonalData() const
{
    const QList<BrowserDataItem> items = selectedItems();
    return std::any_of(items.begin(), items.end(),
                       [](const BrowserDataItem& item) { return item.kind != BrowserDataKind::cache; });
}

void BrowserModel::scan()
{
    startScan(true);
}

void BrowserModel::startScan(bool clearError)
{
    if (m_isBusy || !isAllowed())
        return;
    m_isBusy = true;
    if (clearError)
        m_errorMessage.reset();
    emit changed();

    const std::stop_token stop = m_stop.get_token();
    QFuture<ScanResult> scanning = m_pool.run([cleaner = m_cleaner, stop]() -> ScanResult {
        // Failures are turned into values: an exception stored in the future would skip the
        // continuation, and the busy flag would stay up.
        try {
            return {cleaner.scan(stop), false, {}};
        } catch (const ToolError& error) {
            if (error.kind() == ToolError::Kind::cancelled)
                return {std::nullopt, true, {}};
            return {std::nullopt, false, error.errorDescription()};
        } catch (const std::exception& error) {
            return {std::nullopt, false, failureDescription(error)};
        }
    });
    m_work = scanning.then(this, [this](const ScanResult& result) { publish(result); });
}

void BrowserModel::publish(const ScanResult& result)
{
    if (result.report) {
        // Must be read before m_report is replaced. The first report selects every cache; later
        // ones keep only chosen ids that still exist. With {a, b} chosen and {b, c} found, {b}
        // remains, and c stays unchosen even if it is a cache.
        const bool hadReport = m_report.has_value();
        m_report = result.report;
        QSet<QString> all;
        QSet<QString> caches;
        for (const BrowserInfo& browser : m_report->browsers) {
            for (const BrowserDataItem& item : browser.items) {
                all.insert(item.id());
                if (item.kind == BrowserDataKind::cache)
                    caches.insert(item.id());
            }
        }
        // Caches are chosen by default; cookies and history only by the user.
        m_selected = hadReport ? m_selected.intersect(all) : caches;
    } else if (result.cancelled) {
        // After a cancelled or failed scan the previous report and selection stay as they were.
        m_message = L("Scan cancelled.");
    } else {
        m_errorMessage = result.error;
        m_app.log().error(logCategory, QStringLiteral("Browser scan failed: ") + result.error);
    }
    setBusy(false);
}

void BrowserModel::clean()
{
    // The list is fixed here and handed to both the job and finishRemoval(), so a later change of
    // the selection cannot alter what is counted.
    const QList<BrowserDataItem> items = selectedItems();
    if (items.isEmpty() || m_isBusy)
        return;
    m_isBusy = true;
    m_errorMessage.reset();
    emit changed();

    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    m_pool.run([cleaner = m_cleaner, items] { return cleaner.moveToTrash(items); })
        .then(this, [this, items, startedAt](const QList<OrganizerItemOutcome>& outcomes) {
            finishRemoval(items, outcomes, startedAt);
        });
}

void BrowserModel::finishRemoval(const QList<BrowserDataItem>& items, const QList<OrganizerItemOutcome>& outcomes,
                                 const QDateTime& startedAt)
{
    QSet<QString> donePaths;
    QList<OrganizerItemOutcome> failures;
    for (const OrganizerItemOutcome& outcome : outcomes) {
        if (outcome.status.isDone())
            donePaths.insert(outcome.path);
        else
            failures.append(outcome);
    }
    qint64 removed = 0;
    qint64 bytes = 0;
    for (const BrowserDataItem& item : items) {
        // An item counts only when all its paths were moved. With items of 300 and 200 bytes,
        // where one of the second's two paths failed, removed is 1 and bytes is 300.
        const bool allDone = std::all_of(item.paths.begin(), item.paths.end(),
                                         [&](const QString& path) { return donePaths.contains(path); });
        if (allDone) {
            ++removed;
            bytes += item.sizeBytes;
        }
    }
    m_app.recordSavings(bytes, removed, SavingsSource::browsers);
    m_message = L("Moved %@ to the Trash. Empty the Trash to free the space and remove the data for good.",
                  {formatFileBytes(bytes)});
    if (!failures.isEmpty()) {
        const OrganizerItemOutcome& first = failures.first();
        m_errorMessage = Ln("%@ item(s) could not be moved (e.g. %@: %@).", failures.size(),
                            {failures.size(), first.path.section(u'/', -1), first.status.text()});
        m_app.log().error(logCategory, QString::number(failures.size()) + QStringLiteral(" browser item(s) not moved"));
    }
    emit changed();

    const QString summary
        = Ln("Moved %@ of %@ browser data item(s) to the Trash", items.size(), {removed, items.size()});
    // The summary counts items, while the two numbers passed beside it count outcomes, so they can
    // differ when an item has several paths.
    m_app.audit(toolID, summary, outcomes.size(), failures.size(), startedAt).then(this, [this] {
        // Lowered before the rescan because startScan() returns at once while busy.
        m_isBusy = false;
        // The rescan keeps the failure text: clearing it would leave only
        // the size moved on screen, also when nothing moved.
        startScan(false);
        // A started scan has raised the flag again and signalled. If the home folder is no longer
        // allowed, nothing started and the lowered flag still has to be announced.
        if (!m_isBusy)
            emit changed();
    });
}

} // namespace velmora::app
