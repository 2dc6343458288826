/*
 * Keeps a private copy of the log and derives two row lists from it, so changing the filter never
 * goes back to the log. New entries arrive as didAppend signals and lead through scheduleReload()
 * to reload(), which copies the log and calls updateRows(). The integrity check is the one part
 * that leaves the main thread: its worker touches only the store and posts the result back, so the
 * members need no lock.
 */
#include "Diagnostics/DiagnosticsModel.h"

#include "AppModel/BackgroundPool.h"
#include "Diagnostics/LogEntryTableModel.h"
#include "Store/ConversationStore.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"

#include <QMetaObject>
#include <QSysInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace velmora::app {

namespace {

const QString databaseCategory = QStringLiteral("database");

// The last `limit` entries of `entries` that pass `keep`, newest first.
template <typename Keep>
QList<LogEntry> newestFirst(const QList<LogEntry>& entries, int limit, Keep keep)
{
    QList<LogEntry> result;
    // The limit counts kept entries, not visited ones: with limit 2 and levels error, info, error,
    // error from oldest to newest, the last two are returned and the walk stops there.
    for (auto it = entries.crbegin(); it != entries.crend() && result.size() < limit; ++it) {
        if (keep(*it))
            result.append(*it);
    }
    return result;
}

} // namespace

DiagnosticsModel::DiagnosticsModel(DiagnosticsLog& log, ConversationStore* store,
                                   std::optional<QString> databaseError, QObject* parent)
    : QObject(parent)
    , m_log(log)
    , m_store(store)
    , m_databaseError(std::move(databaseError))
    , m_recentErrors(new LogEntryTableModel(this))
    , m_logRows(new LogEntryTableModel(this))
{
    connect(&m_log, &DiagnosticsLog::didAppend, this, &DiagnosticsModel::scheduleReload);
    // Fills the lists with what was logged before the model existed; the connection above reports
    // only later entries.
    reload();
}

DiagnosticsModel::~DiagnosticsModel()
{
    // The worker uses `this` and the store, so neither may go away under it. A result already
    // posted but not yet delivered is dropped by QObject's destructor.
    m_check.waitForFinished();
}

bool DiagnosticsModel::databaseOk() const
{
    // Looks at the launch check only; a later result in m_integrity changes the detail text but
    // not this answer.
    return m_store && m_store->status().integrity == QLatin1String("ok");
}

QString DiagnosticsModel::databaseDetail() const
{
    if (m_databaseError)
        return L("Failed to open: %@", {*m_databaseError});
    if (!m_store)
        return L("Unavailable");
    const DatabaseStatus& status = m_store->status();
    QString detail = L("Schema v%@ · integrity at launch: %@", {status.schemaVersion, status.integrity});
    if (m_integrity)
        detail += L(" · latest check: %@", {*m_integrity});
    return detail + QLatin1Char('\n') + status.path;
}

QString DiagnosticsModel::integrityButtonTitle() const
{
    return m_checking ? L("Checking…") : L("Run Integrity Check");
}

void DiagnosticsModel::runIntegrityCheck()
{
    if (!canCheckIntegrity())
        return;
    // Set before the worker starts, so a second call returns at the guard above and the button
    // title changes at once.
    m_checking = true;
    emit databaseChanged();
    m_check = QtConcurrent::run(&backgroundPool(), [this, store = m_store] {
        QString result;
        std::optional<QString> failure;
        try {
            result = store->currentIntegrity();
        } catch (const std::exception& error) {
            failure = failureDescription(error);
        }
        // Queued onto the model's thread, where the members and signals are used.
        QMetaObject::invokeMethod(
            this,
            [this, result, failure] {
                m_checking = false;
                if (failure) {
                    m_integrity = L("failed: %@", {*failure});
                    m_log.error(databaseCategory, QStringLiteral("Integrity check failed: ") + *failure);
                } else {
                    m_integrity = result;
                    m_log.info(databaseCategory, QStringLiteral("Integrity check: ") + result);
                }
                emit databaseChanged();
            },
            Qt::QueuedConnection);
    });
}

QString DiagnosticsModel::authorizedFoldersText(qsizetype count)
{
    return count == 0 ? L("None") : QString::number(count);
}

QString DiagnosticsModel::appVersionText(const QString& version, const QString& build)
{
    // With both parts empty this gives "dev (-)".
    return (version.isEmpty() ? QStringLiteral("dev") : version) + QStringLiteral(" (")
        + (build.isEmpty() ? QStringLiteral("-") : build) + QLatin1Char(')');
}

QString DiagnosticsModel::systemText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" · ") + QSysInfo::kernelType() + QLatin1Char(' ')
        + QSysInfo::kernelVersion();
}

void DiagnosticsModel::setFilter(LogLevel level)
{
    if (level == m_filter)
        return;
    m_filter = level;
    // Refilters the copy already held, so entriesChanged comes before filterChanged.
    updateRows();
    emit filterChanged();
}

void DiagnosticsModel::reload()
{
    // Cleared before copying, so an announcement that follows can schedule the next reload.
    m_reloadPending = false;
    // Copied at debug level rather than at m_filter, so that lowering the filter later finds the
    // entries here.
    m_entries = m_log.entries(LogLevel::debug);
    updateRows();
}

void DiagnosticsModel::clear()
{
    m_log.clear();
    reload();
}

void DiagnosticsModel::scheduleReload()
{
    // Every kept entry announces itself; the announcements of a burst are
    // already queued when the first arrives, so one reload after them covers all.
    if (m_reloadPending)
        return;
    m_reloadPending = true;
    QTimer::singleShot(0, this, &DiagnosticsModel::reload);
}

void DiagnosticsModel::updateRows()
{
    // Errors have their own list and limit, so a flood of lesser entries cannot push them out, and
    // the filter does not affect them.
    m_recentErrors->setEntries(
        newestFirst(m_entries, recentErrorLimit, [](const LogEntry& entry) { return entry.level == LogLevel::error; }));
    // The comparison relies on LogLevel's values rising with severity.
    m_logRows->setEntries(newestFirst(m_entries, logRowLimit,
                                      [filter = m_filter](const LogEntry& entry) { return entry.level >= filter; }));
    emit entriesChanged();
}

} // namespace velmora::app
