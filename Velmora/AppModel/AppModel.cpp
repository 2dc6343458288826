#include "AppModel/AppModel.h"

#include "AppModel/WatchService.h"
#include "Files/SettingsStore.h"
#include "Organizer/OwnChanges.h"
#include "Platform/AutostartEntry.h"
#include "Store/ConversationStore.h"
#include "Store/CountedText.h"
#include "Store/DiagnosticsLog.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"
#include "Store/SavingsLedger.h"
#include "Store/StandardLocations.h"
#include "Store/ToolInvocationRecord.h"
#include "System/HealthHistoryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <exception>

namespace velmora::app {

namespace {

constexpr auto databaseCategory = "database";
constexpr auto settingsCategory = "settings";
constexpr auto savingsCategory = "savings";
constexpr auto activityCategory = "activity";

QString describe(const std::exception& error)
{
    return failureDescription(error);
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
        m_log.error(databaseCategory,
                    QStringLiteral("Could not open database at %1: %2").arg(m_databaseURL, *m_databaseError));
    }
}

void AppModel::prepareForTermination()
{
    // Pending audit insertions hold the store too; closing makes any later
    // one fail cleanly instead of writing after the application is gone.
    if (m_store)
        m_store->close();
}

void AppModel::setSelection(std::optional<SidebarItem> selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged();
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
    if (!m_store)
        return QtFuture::makeReadyFuture();

    const ToolInvocationRecord record =
        auditRecord(toolID, summary, total, failed, startedAt, QDateTime::currentDateTimeUtc(), options);
    std::shared_ptr<ConversationStore> store = m_store;
    return m_pool.run([store, record]() -> std::optional<QString> {
               try {
                   store->insertInvocation(record);
                   return std::nullopt;
               } catch (const std::exception& error) {
                   return describe(error);
               }
           })
        .then(this, [this, failureLine](std::optional<QString> error) {
            if (error) {
                if (failureLine)
                    m_log.error(failureLine->category, failureLine->prefix + *error);
                else
                    m_log.error(activityCategory, QStringLiteral("Could not record the change: ") + *error);
                return;
            }
            ++m_activityVersion;
            emit activityVersionChanged();
        });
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
