#pragma once

#include "AppModel/HealthServices.h"
#include "AppModel/SettingsAccess.h"
#include "AppModel/TaskPool.h"
#include "Design/SidebarItem.h"
#include "Files/AppSettings.h"
#include "Store/SavingsEntry.h"
#include "System/HealthAlert.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {
class ConversationStore;
class DiagnosticsLog;
class OwnChanges;
class SavingsLedger;
class SettingsStore;
} // namespace velmora

namespace velmora::app {

class AlertsModel;
class BrowserModel;
class CleanerModel;
class DiskHealthModel;
class FullCheckModel;
class HealthMonitor;
class OrganizerModel;
class StartupModel;
class UninstallerModel;
class WatchService;
class MailModel;
class NetworkModel;
struct NetworkEngines;

// How an activity record departs from the file tools' default.
struct AuditOptions {
    // The one key of the arguments object ("emails" for mail).
    QString argumentKey = QStringLiteral("items");
    // Set: the status says this, not the counts; a failed record has no
    // summary and carries `error`.
    std::optional<bool> failed;
    std::optional<QString> error;
};
class StatsModel;

// The one application object: owns the settings and their store, the
// activity database, the savings ledger and the screens' feature models,
// and holds the main window's navigation. Created once at launch, before any
// window, and handed to every window and screen. Main thread only; no
// operation throws to its caller: failures go to the log and, where the user
// must know, to `alertMessage`.
class AppModel : public QObject {
    Q_OBJECT
public:
    // Opens the database at `databasePath` (a failure leaves `store()` null
    // and `databaseError()` set) and loads the settings. The ledger always
    // lives in the application data folder, whatever the database path.
    // `health` is what the health screens read of the machine.
    AppModel(std::unique_ptr<SettingsStore> settingsStore, const QString& databasePath, DiagnosticsLog& log,
             HealthServices health, QObject* parent = nullptr);
    ~AppModel() override;

    DiagnosticsLog& log() const { return m_log; }
    const AppSettings& settings() const { return m_settings; }
    SettingsStore& settingsStore() const { return *m_settingsStore; }
    SavingsLedger& savings() const { return *m_savings; }

    // The tool the main window shows; none shows the home screen too.
    std::optional<SidebarItem> selection() const { return m_selection; }
    void setSelection(std::optional<SidebarItem> selection);

    // Raised by one after each activity record written.
    qint64 activityVersion() const { return m_activityVersion; }

    // When present, the main window shows it in its error alert.
    std::optional<QString> alertMessage() const { return m_alertMessage; }
    void setAlertMessage(std::optional<QString> message);

    // The activity database; null when it could not be opened.
    ConversationStore* store() const { return m_store.get(); }
    // Why the database could not be opened; present exactly when store() is null.
    std::optional<QString> databaseError() const { return m_databaseError; }
    const QString& databaseURL() const { return m_databaseURL; }
    // The health history file, beside the database.
    QString healthHistoryPath() const;

    // The machine's health readers given at launch.
    const HealthServices& healthServices() const { return m_health; }

    // The only way to change the settings: `mutation` edits a copy, which is
    // sanitised, published, applied to the log level and saved. A copy equal
    // to the current settings changes nothing. A failed save keeps the change
    // for the run and raises the alert. Folder watching is re-applied when the
    // authorised folders changed while it is on.
    void updateSettings(const std::function<void(AppSettings&)>& mutation);

    // The settings as screen models reach them: read the published record,
    // write a changed one through updateSettings.
    SettingsAccess settingsAccess();

    // A screen asks for the settings window (its "Change…" links).
    void requestSettingsWindow() { emit settingsWindowRequested(); }

    // Adds freed space to the monthly report, then has the alerts model read
    // the ledger again; a failure is only logged.
    void recordSavings(qint64 bytes, qint64 items, SavingsSource source);

    // Writes one activity-log record of a change to files: `startedAt` is the
    // time taken before the work began, the completion time is now. Status
    // failed when every one of `total` (> 0) items failed, completed otherwise.
    // The insertion runs off the main thread; the returned future finishes
    // once `activityVersion` is raised (or the failure logged). Without a
    // database nothing is written.
    // `failureLine` replaces the log line of a failed insertion (category
    // and the text before the error's description).
    struct AuditFailureLine {
        QString category;
        QString prefix;
    };
    QFuture<void> audit(const QString& toolID, const QString& summary, qint64 total, qint64 failed,
                        const QDateTime& startedAt, const std::optional<AuditFailureLine>& failureLine = std::nullopt,
                        const AuditOptions& options = AuditOptions());

    // The Free Up Space tool's model, made on first use and kept for the run.
    CleanerModel& cleaner();

    // Selects the tool named by a notification's section.
    void open(const QString& section);

    // Authorises the home folder and every connected volume; returns the
    // message for the user.
    QString addAllUserFolders();

    // The organizer's model and the folder-watch service, each made on its
    // first call, kept for the run and destroyed before this model.
    OrganizerModel& organizer();
    WatchService& watch();
    // The files this program moves in itself, which folder watching must not
    // announce as new: filled by the organizer's executors, read by the
    // watchers. One for the run.
    const std::shared_ptr<OwnChanges>& ownChanges() const { return m_ownChanges; }
    // The feature models: each is made on its first call, lives as long as
    // this model and is destroyed before it.
    MailModel& mail();
    // The statistics model, made on its first call and kept for the run.
    StatsModel& stats();

    // The Clean Browsers model, made on first use and kept for the run.
    BrowserModel& browsers();

    // The Uninstall Apps model, made on first use and kept for the run.
    UninstallerModel& uninstaller();

    // The Startup Programs model, made on first use and kept for the run.
    StartupModel& startup();

    // The disk health screen's model, made on first use and kept for the
    // run, over the health services' disk readers.
    DiskHealthModel& diskHealth();

    // The health monitor, made on first use and kept for the run.
    HealthMonitor& health();

    // The alerts model, made on first use and kept for the run, over the
    // health services' alert probe.
    AlertsModel& alerts();

    // Check Everything, made on first use and kept for the run.
    FullCheckModel& fullCheck();

    // The network screen's model, made on first use over the engines given
    // here (call before its first use; until then the machine's readers
    // with no outside address) and kept for the run.
    void setNetworkEngines(NetworkEngines engines);
    NetworkModel& network();

signals:
    void settingsChanged();
    void selectionChanged();
    void activityVersionChanged();
    void alertMessageChanged();
    // A saving was added to the ledger.
    void savingsRecorded();
    void settingsWindowRequested();

private:
    void openDatabase();
    void prepareForTermination();

    DiagnosticsLog& m_log;
    AppSettings m_settings;
    std::optional<SidebarItem> m_selection = SidebarItem::home;
    qint64 m_activityVersion = 0;
    std::optional<QString> m_alertMessage;
    // Shared with audit's background insertions, which may outlive a call.
    std::shared_ptr<ConversationStore> m_store;
    std::optional<QString> m_databaseError;
    QString m_databaseURL;
    HealthServices m_health;
    std::shared_ptr<OwnChanges> m_ownChanges;
    std::unique_ptr<SettingsStore> m_settingsStore;
    std::unique_ptr<SavingsLedger> m_savings;
    // Feature models: children of this object, made on first use.
    CleanerModel* m_cleaner = nullptr;
    BrowserModel* m_browsers = nullptr;
    UninstallerModel* m_uninstaller = nullptr;
    StartupModel* m_startup = nullptr;
    DiskHealthModel* m_diskHealth = nullptr;
    HealthMonitor* m_healthMonitor = nullptr;
    NetworkModel* m_network = nullptr;
    std::unique_ptr<NetworkEngines> m_networkEngines;
    // Declared last so that they go before the members above, which they use.
    std::unique_ptr<OrganizerModel> m_organizer;
    std::unique_ptr<WatchService> m_watch;
    // The activity records' insertions; waited for on destruction.
    TaskPool m_pool;

    // Feature models, declared last so that they go first: they hold a
    // reference to this model.
    std::unique_ptr<MailModel> m_mail;
    std::unique_ptr<StatsModel> m_stats;
    std::unique_ptr<AlertsModel> m_alerts;
    // Last: it drives the feature models above, so it goes before them.
    std::unique_ptr<FullCheckModel> m_fullCheck;
};

} // namespace velmora::app
