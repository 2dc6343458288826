#include "AppModel/AppModel.h"

#include "AppModel/WatchService.h"
#include "Files/SettingsStore.h"
#include "Organizer/OwnChanges.h"
#include "Platform/AutostartEntry.h"
#include "Store/ConversationStore.h"
#include "Store/CountedText.h"
#include "Store/DatabaseError.h"
#include "Store/DiagnosticsLog.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/FailureReason.h"
#include "Platform/PlatformError.h"
#include "Platform/VolumeSpace.h"
#include "Store/Localization.h"
#include "Store/SavingsLedger.h"
#include "Store/StandardLocations.h"
#include "Store/ToolInvocationRecord.h"
#include "System/HealthHistoryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <exception>
#include <system_error>

namespace velmora::app {

namespace {

constexpr auto databaseCategory = "database";
constexpr auto settingsCategory = "settings";
constexpr auto savingsCategory = "savings";
constexpr auto activityCategory = "activity";
// The diagnostics log's lines for a record the database did not take.
constexpr auto notOpenLine = "Not in the activity log yet, the database is not open: ";
constexpr auto keptLine = "; kept to record later: ";

// Below this much free space the disk counts as full for the database:
// SQLite needs room for its write-ahead log and its shared-memory file
// beside the database before it can answer anything.
constexpr qint64 kDatabaseRoom = 1 << 20;
// How often a database that a full disk kept closed, and records it could
// not take, are tried again.
constexpr int kRetryIntervalMs = 30'000;
// The most activity records kept while the database cannot take them (the
// activity screen lists no more); older ones are dropped first.
constexpr qsizetype kMaxUnrecorded = 500;

// SQLite's primary result codes that say nothing about the disk's room.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

QString describe(const std::exception& error)
{
    return failureDescription(error);
}

// Whether opening the database at `path` failed for want of room: the
// system said so, or the volume that holds it has almost nothing free and
// the error is not one that room would not cure (a damaged or newer file).
bool failedForRoom(const QString& path, const std::exception& error)
{
    if (const auto* platform = dynamic_cast<const PlatformError*>(&error)) {
        if (platform->isPosix() && (platform->code() == ENOSPC || platform->code() == EDQUOT))
            return true;
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        if (system->code() == std::errc::no_space_on_device)
            return true;
    }
    if (const auto* database = dynamic_cast<const DatabaseError*>(&error)) {
        const int primary = database->code() & 0xff;
        if (database->code() == 0 || primary == kSqliteCorrupt || primary == kSqliteNotADatabase)
            return false;
    }
    // The nearest folder that exists: the data folder may not have been made.
    for (QString folder = QFileInfo(path).absolutePath(); !folder.isEmpty();) {
        if (const std::optional<VolumeCapacity> capacity = VolumeSpace::of(folder))
            return capacity->free < kDatabaseRoom;
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return false;
}

// One record as the diagnostics log keeps it while the database cannot.
QString recordText(const ToolInvocationRecord& record)
{
    QString text = QStringLiteral("%1 %2 %3 at %4")
                       .arg(record.toolID, toRaw(record.status), record.argumentsRedacted,
                            record.completedAt.value_or(record.createdAt).toString(Qt::ISODate));
    if (record.resultSummary)
        text += QStringLiteral(": ") + *record.resultSummary;
    if (record.error)
        text += QStringLiteral(" (") + *record.error + u')';
    return text;
}

ToolInvocationRecord auditRecord(const QString& toolID, const QString& summary, qint64 total, qint64 failed,
                                 const QDateTime& startedAt, const QDateTime& now,
                                 const AuditOptions& options)
{
    ToolInvocationRecord record;
    record.id = QUuid::createUuid();
    record.toolID = toolID;
    record.argumentsRedacted = QStringLiteral("{\"%1\":%2}").arg(options.argumentKey).arg(total);
    record.accessLevel = toRaw(ToolAccessLevel::modifiesFiles);
    record.requiresApproval = true;
    record.status = total > 0 && failed == total ? ToolInvocationStatus::failed : ToolInvocationStatus::completed;
    record.decision = ApprovalDecisionRecord::approved;
    record.createdAt = now;
    record.startedAt = startedAt;
    record.completedAt = now;
    record.resultSummary = summary;
    if (failed > 0)
        record.error = Ln("%@ item(s) not processed", failed, {failed});
    if (options.failed) {
        record.status = *options.failed ? ToolInvocationStatus::failed : ToolInvocationStatus::completed;
        if (*options.failed) {
            record.resultSummary.reset();
            record.error = options.error;
        }
    }
    return record;
}

} // namespace

AppModel::AppModel(std::unique_ptr<SettingsStore> settingsStore, const QString& databasePath, DiagnosticsLog& log,
                   HealthServices health, QObject* parent)
    : AppServices(parent)
    , m_log(log)
    , m_databaseURL(databasePath)
    , m_health(std::move(health))
    , m_ownChanges(std::make_shared<OwnChanges>())
    , m_settingsStore(std::move(settingsStore))
    , m_savings(std::make_unique<SavingsLedger>(SavingsLedger::defaultPath()))
{
    m_retryTimer = new QTimer(this);
    m_retryTimer->setInterval(kRetryIntervalMs);
    connect(m_retryTimer, &QTimer::timeout, this, &AppModel::retryDatabase);
    m_settings = m_settingsStore->load();
    m_log.setMinimumLevel(m_settings.logLevel);
    openDatabase();
    if (auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &AppModel::prepareForTermination);
}

AppModel::~AppModel()
{
    m_pool.waitForDone();
}

void AppModel::openDatabase()
{
    try {
        m_store = ConversationStore::open(m_databaseURL, &m_log);
        const DatabaseStatus& status = m_store->status();
        m_log.info(databaseCategory, QStringLiteral("Opened database (schema v%1, integrity: %2)")
                                         .arg(status.schemaVersion)
                                         .arg(status.integrity));
    } catch (const std::exception& error) {
        m_store.reset();
        m_databaseError = describe(error);
        m_databaseFull = failedForRoom(m_databaseURL, error);
        m_log.error(databaseCategory,
                    QStringLiteral("Could not open database at %1: %2").arg(m_databaseURL, *m_databaseError));
        followRetry();
    }
}

void AppModel::adoptDatabase(std::shared_ptr<ConversationStore> store)
{
    m_store = std::move(store);
    m_databaseError.reset();
    m_databaseFull = false;
    const DatabaseStatus& status = m_store->status();
    m_log.info(databaseCategory, QStringLiteral("Opened database (schema v%1, integrity: %2)")
                                     .arg(status.schemaVersion)
                                     .arg(status.integrity));
    emit databaseOpened();
}

void AppModel::prepareForTermination()
{
    m_retryTimer->stop();
    if (!m_store)
        return;
    // A last try for the records the database could not take: they are few,
    // and the diagnostics log that also holds them goes with the process.
    for (const ToolInvocationRecord& record : std::exchange(m_unrecorded, {})) {
        try {
            m_store->insertInvocation(record);
        } catch (const std::exception&) {
            // Already in the diagnostics log; nothing more can be done now.
        }
    }
    // Pending audit insertions hold the store too; closing makes any later
    // one fail cleanly instead of writing after the application is gone.
    m_store->close();
}

void AppModel::setSelection(std::optional<SidebarItem> selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged();
    // The user may have made room meanwhile: the other screens come back
    // as soon as the database opens.
    if (m_databaseFull && !m_store)
        retryDatabase();
}

void AppModel::setAlertMessage(std::optional<QString> message)
{
    if (message == m_alertMessage)
        return;
    m_alertMessage = std::move(message);
    emit alertMessageChanged();
}

void AppModel::updateSettings(const std::function<void(AppSettings&)>& mutation)
{
    AppSettings copy = m_settings;
    mutation(copy);
    copy = copy.sanitized();
    if (copy == m_settings)
        return;

    const bool foldersChanged = copy.authorizedDirectories != m_settings.authorizedDirectories;
    m_settings = copy;
    emit settingsChanged();
    m_log.setMinimumLevel(copy.logLevel);
    try {
        m_settingsStore->save(copy);
    } catch (const std::exception& error) {
        const QString description = describe(error);
        m_log.error(settingsCategory, QStringLiteral("Could not save settings: ") + description);
        setAlertMessage(L("Settings could not be saved: %@", {description}));
    }
    // The switch that turns watching on or off applies it itself.
    if (foldersChanged && copy.watchForNewFiles)
        watch().apply();
}

void AppModel::recordSavings(qint64 bytes, qint64 items, SavingsSource source)
{
    try {
        m_savings->record(SavingsEntry{QDateTime::currentDateTimeUtc(), bytes, items, source});
    } catch (const std::exception& error) {
        m_log.error(savingsCategory, QStringLiteral("Could not update the monthly report: ") + describe(error));
        return;
    }
    emit savingsRecorded();
}

QFuture<void> AppModel::audit(const QString& toolID, const QString& summary, qint64 total, qint64 failed,
                              const QDateTime& startedAt, const std::optional<AuditFailureLine>& failureLine,
                              const AuditOptions& options)
{
    return writeRecords(auditRecord(toolID, summary, total, failed, startedAt, QDateTime::currentDateTimeUtc(), options),
                        failureLine);
}

QFuture<void> AppModel::retryDatabase()
{
    return writeRecords(std::nullopt, std::nullopt);
}

// What one round of writing records left: the database opened for it, and
// the records that failed with why.
struct AppModel::Written {
    std::shared_ptr<ConversationStore> opened;
    QList<std::pair<ToolInvocationRecord, QString>> failed;
    qint64 written = 0;
};

QFuture<void> AppModel::writeRecords(const std::optional<ToolInvocationRecord>& fresh,
                                     const std::optional<AuditFailureLine>& failureLine)
{
    QList<ToolInvocationRecord> records = std::exchange(m_unrecorded, {});
    if (fresh)
        records.append(*fresh);
    std::shared_ptr<ConversationStore> store = m_store;
    // Only a full disk is worth opening again for: a damaged or newer file
    // stays as it is for the run.
    const bool reopen = !store && m_databaseFull && !m_reopening;
    // Asked while an attempt runs: once more after it, the disk may have
    // room by now.
    m_reopenAgain = m_reopenAgain || (!store && m_databaseFull && m_reopening);
    if (!store && !reopen) {
        for (const ToolInvocationRecord& record : records)
            keepUnrecorded(record);
        if (fresh) {
            m_log.warning(activityCategory, QLatin1String(notOpenLine) + recordText(*fresh));
        }
        followRetry();
        return QtFuture::makeReadyFuture();
    }
    if (records.isEmpty() && store)
        return QtFuture::makeReadyFuture();
    m_reopening = m_reopening || reopen;
    const QString path = m_databaseURL;
    DiagnosticsLog* log = &m_log;
    return m_pool
        .run([store, records, reopen, path, log]() mutable {
            Written result;
            QString closed;
            if (reopen) {
                try {
                    store = ConversationStore::open(path, log);
                    result.opened = store;
                } catch (const std::exception& error) {
                    closed = describe(error);
                }
            }
            for (const ToolInvocationRecord& record : records) {
                if (!store) {
                    result.failed.append({record, closed});
                    continue;
                }
                try {
                    store->insertInvocation(record);
                    ++result.written;
                } catch (const std::exception& error) {
                    result.failed.append({record, describe(error)});
                }
            }
            return result;
        })
        .then(this, [this, reopen, failureLine, freshID = fresh ? std::optional(fresh->id) : std::nullopt](
                        const Written& result) {
            if (reopen) {
                m_reopening = false;
                if (result.opened)
                    adoptDatabase(result.opened);
            }
            for (const auto& [record, error] : result.failed) {
                keepUnrecorded(record);
                if (record.id != freshID)
                    continue;
                // Said once, for the record that failed first: it waits in
                // the diagnostics log until the database takes it.
                if (reopen && !result.opened)
                    m_log.warning(activityCategory, QLatin1String(notOpenLine) + recordText(record));
                else if (failureLine)
                    m_log.error(failureLine->category,
                                failureLine->prefix + error + QLatin1String(keptLine) + recordText(record));
                else
                    m_log.error(activityCategory, QStringLiteral("Could not record the change: ") + error
                                                      + QLatin1String(keptLine) + recordText(record));
            }
            if (result.written > 0) {
                m_activityVersion += result.written;
                emit activityVersionChanged();
            }
            followRetry();
            if (reopen) {
                const bool again = std::exchange(m_reopenAgain, false);
                // Opened: the records kept while it opened go in now. Not
                // opened: once more when another attempt was asked for meanwhile.
                if (result.opened ? !m_unrecorded.isEmpty() : again)
                    retryDatabase();
            }
        });
}

void AppModel::keepUnrecorded(const ToolInvocationRecord& record)
{
    m_unrecorded.append(record);
    if (m_unrecorded.size() > kMaxUnrecorded)
        m_unrecorded.removeFirst();
}

void AppModel::followRetry()
{
    // Without a database that room could bring back, nothing is tried.
    const bool waiting = m_store ? !m_unrecorded.isEmpty() : m_databaseFull;
    if (waiting && !m_retryTimer->isActive())
        m_retryTimer->start();
    else if (!waiting)
        m_retryTimer->stop();
}

QSettings& AppModel::userDefaults() const
{
    return m_settingsStore->userDefaults();
}

QString AppModel::healthHistoryPath() const
{
    return QFileInfo(m_databaseURL).dir().filePath(QString::fromLatin1(HealthHistoryStore::fileName));
}

void AppModel::open(const QString& section)
{
    static const QHash<QString, SidebarItem> sections = {
        {QStringLiteral("freeUpSpace"), SidebarItem::cleaner},
        {QStringLiteral("diskHealth"), SidebarItem::diskHealth},
        {QStringLiteral("stats"), SidebarItem::stats},
        {QStringLiteral("report"), SidebarItem::report},
    };
    setSelection(sections.value(section, SidebarItem::alerts));
}

SettingsAccess AppModel::settingsAccess()
{
    return {[this] { return m_settings; },
            [this](const AppSettings& changed) {
                updateSettings([&changed](AppSettings& settings) { settings = changed; });
            }};
}

WatchService& AppModel::watch()
{
    if (!m_watch)
        m_watch = std::make_unique<WatchService>(*this, QDBusConnection::sessionBus(),
                                                 AutostartEntry(AutostartEntry::defaultConfigHome()));
    return *m_watch;
}

QString AppModel::addAllUserFolders()
{
    const QString home = QDir::homePath();
    const QStringList locations = StandardLocations::allUserLocations(home);
    const AuthorizedDirectoriesAddition addition = m_settings.addingAuthorizedDirectories(locations);

    if (!addition.added.isEmpty()) {
        const AppSettings updated = addition.settings;
        updateSettings([&updated](AppSettings& settings) { settings = updated; });
        m_log.info(settingsCategory, QStringLiteral("Authorized all user folders: %1 location(s) added")
                                         .arg(addition.added.size()));
        QStringList shown;
        for (const QString& path : addition.added)
            shown.append(DirectoryAuthorizer::abbreviateTilde(path));
        return L("Added %@.", {shown.join(QStringLiteral(", "))});
    }

    QStringList described;
    for (const QString& location : locations)
        described.append(location == home ? L("your home folder (%@)", {location}) : location);
    return L("Everything is already allowed: %@. That includes Desktop, Documents, Downloads, Pictures, Music, "
             "Movies and every other folder in it. macOS system files and apps are never included, on purpose.",
             {described.join(QStringLiteral(", "))});
}

} // namespace velmora::app
