#pragma once

#include "AppModel/AppServices.h"
#include "AppModel/TaskPool.h"
#include "Files/AppSettings.h"
#include "Store/SavingsEntry.h"
#include "Store/ToolInvocationRecord.h"
#include "System/HealthAlert.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace velmora {
class ConversationStore;
class DiagnosticsLog;
class OwnChanges;
class SavingsLedger;
class SettingsStore;
} // namespace velmora

namespace velmora::app {

// The one application object: owns the settings and their store, the
// activity database, the savings ledger and the folder-watch service, and
// holds the main window's navigation. Created once at launch, before any
// window, and handed to every window and screen; the tools see it as their
// AppServices. Main thread only; no operation throws to its caller: failures
// go to the log and, where the user must know, to `alertMessage`.
class AppModel : public AppServices {
    Q_OBJECT
public:
    // Opens the database at `databasePath` (a failure leaves `store()` null
    // and `databaseError()` set) and loads the settings. The ledger always
    // lives in the application data folder, whatever the database path.
    // `health` is what the health screens read of the machine.
    AppModel(std::unique_ptr<SettingsStore> settingsStore, const QString& databasePath, DiagnosticsLog& log,
             HealthServices health, QObject* parent = nullptr);
    ~AppModel() override;

    DiagnosticsLog& log() const override { return m_log; }
    const AppSettings& settings() const override { return m_settings; }
    SettingsStore& settingsStore() const { return *m_settingsStore; }
    QSettings& userDefaults() const override;
    SavingsLedger& savings() const override { return *m_savings; }

    std::optional<SidebarItem> selection() const { return m_selection; }
    void setSelection(std::optional<SidebarItem> selection) override;

    // Raised by one after each activity record written.
    qint64 activityVersion() const { return m_activityVersion; }

    // When present, the main window shows it in its error alert.
    std::optional<QString> alertMessage() const { return m_alertMessage; }
    void setAlertMessage(std::optional<QString> message);

    // The activity database; null when it could not be opened.
    ConversationStore* store() const { return m_store.get(); }
    // Why the database could not be opened; present exactly when store() is null.
    std::optional<QString> databaseError() const { return m_databaseError; }
    // Whether the database could not be opened because the disk that holds
    // it is full. Then opening is tried again (retryDatabase) until it works,
    // and the tools that free space stay usable meanwhile.
    bool databaseFull() const { return m_databaseFull; }
    // Writes the activity records kept since the database failed them (a
    // full disk, a closed database), after opening the database again when
    // a full disk kept it closed. A timer calls it while anything waits; the
    // future finishes once tried.
    QFuture<void> retryDatabase();
    const QString& databaseURL() const { return m_databaseURL; }
    QString healthHistoryPath() const override;

    const HealthServices& healthServices() const override { return m_health; }

    void updateSettings(const std::function<void(AppSettings&)>& mutation) override;
    SettingsAccess settingsAccess() override;

    void recordSavings(qint64 bytes, qint64 items, SavingsSource source) override;

    // Raises `activityVersion` once the record is in.
    QFuture<void> audit(const QString& toolID, const QString& summary, qint64 total, qint64 failed,
                        const QDateTime& startedAt, const std::optional<AuditFailureLine>& failureLine = std::nullopt,
                        const AuditOptions& options = AuditOptions()) override;

    void open(const QString& section) override;

    QString addAllUserFolders() override;

    // Made on its first call, kept for the run and destroyed before this model.
    WatchService& watch() override;
    const std::shared_ptr<OwnChanges>& ownChanges() const override { return m_ownChanges; }

signals:
    void selectionChanged();
    void activityVersionChanged();
    void alertMessageChanged();
    // The database opened after all: databaseError() is gone.
    void databaseOpened();

private:
    struct Written;

    void openDatabase();
    void adoptDatabase(std::shared_ptr<ConversationStore> store);
    void prepareForTermination();
    // Inserts the kept records and `fresh` (opening the database first when
    // a full disk kept it closed); what fails is kept for the next try and,
    // for `fresh`, logged with `failureLine`.
    QFuture<void> writeRecords(const std::optional<ToolInvocationRecord>& fresh,
                               const std::optional<AuditFailureLine>& failureLine);
    void keepUnrecorded(const ToolInvocationRecord& record);
    // Runs the retry timer exactly while a record or the database waits.
    void followRetry();

    DiagnosticsLog& m_log;
    AppSettings m_settings;
    std::optional<SidebarItem> m_selection = SidebarItem::home;
    qint64 m_activityVersion = 0;
    std::optional<QString> m_alertMessage;
    // Shared with audit's background insertions, which may outlive a call.
    std::shared_ptr<ConversationStore> m_store;
    std::optional<QString> m_databaseError;
    bool m_databaseFull = false;
    bool m_reopening = false;
    bool m_reopenAgain = false;
    // Activity records not yet in the database, oldest first; in the
    // diagnostics log already.
    QList<ToolInvocationRecord> m_unrecorded;
    QTimer* m_retryTimer;
    QString m_databaseURL;
    HealthServices m_health;
    std::shared_ptr<OwnChanges> m_ownChanges;
    std::unique_ptr<SettingsStore> m_settingsStore;
    std::unique_ptr<SavingsLedger> m_savings;
    // Declared after the members above, which it uses, so that it goes first.
    std::unique_ptr<WatchService> m_watch;
    // The activity records' insertions; waited for on destruction.
    TaskPool m_pool;
};

} // namespace velmora::app
