#pragma once

#include "AppModel/HealthServices.h"
#include "AppModel/SettingsAccess.h"
#include "Design/SidebarItem.h"
#include "Design/UserFoldersAuthorizer.h"
#include "Files/AppSettings.h"
#include "Store/SavingsEntry.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace velmora {
class DiagnosticsLog;
class OwnChanges;
class SavingsLedger;
} // namespace velmora

namespace velmora::app {

class WatchService;

// How an activity record departs from the file tools' default.
struct AuditOptions {
    // The one key of the arguments object ("emails" for mail).
    QString argumentKey = QStringLiteral("items");
    // Set: the status says this, not the counts; a failed record has no
    // summary and carries `error`.
    std::optional<bool> failed;
    std::optional<QString> error;
};

// What the tools take of the application: the log, the settings and their
// one writer, the savings record, the activity record, navigation, and the
// state every tool shares (the files moved by the program itself, the
// machine's health readers, the notification service). AppModel is the one
// implementation; a tool model holds a reference to it without owning it.
// Main thread only; no operation throws to its caller.
class AppServices : public QObject, public UserFoldersAuthorizer {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual DiagnosticsLog& log() const = 0;

    // The published settings.
    virtual const AppSettings& settings() const = 0;
    // The only way to change the settings: `mutation` edits a copy, which is
    // sanitised, published, applied to the log level and saved. A copy equal
    // to the current settings changes nothing. A failed save keeps the change
    // for the run and raises the alert. Folder watching is re-applied when the
    // authorised folders changed while it is on.
    virtual void updateSettings(const std::function<void(AppSettings&)>& mutation) = 0;
    // The settings as screen models reach them: read the published record,
    // write a changed one through updateSettings.
    virtual SettingsAccess settingsAccess() = 0;
    // The user defaults behind the settings, for a tool's own small choices.
    virtual QSettings& userDefaults() const = 0;
    // Authorises the home folder and every connected volume; returns the
    // message for the user.
    QString addAllUserFolders() override = 0;

    virtual SavingsLedger& savings() const = 0;
    // Adds freed space to the monthly report and announces it
    // (savingsRecorded); a failure is only logged.
    virtual void recordSavings(qint64 bytes, qint64 items, SavingsSource source) = 0;

    // `failureLine` of audit: replaces the log line of a failed insertion
    // (category and the text before the error's description).
    struct AuditFailureLine {
        QString category;
        QString prefix;
    };
    // Writes one activity-log record of a change to files: `startedAt` is the
    // time taken before the work began, the completion time is now. Status
    // failed when every one of `total` (> 0) items failed, completed otherwise.
    // The insertion runs off the main thread; the returned future finishes
    // once the record is counted (or the failure logged). A record the
    // database cannot take (it is not open, the disk is full) goes to the
    // diagnostics log and is kept to be written once the database takes it
    // again, within this run.
    virtual QFuture<void> audit(const QString& toolID, const QString& summary, qint64 total, qint64 failed,
                                const QDateTime& startedAt,
                                const std::optional<AuditFailureLine>& failureLine = std::nullopt,
                                const AuditOptions& options = AuditOptions()) = 0;

    // The tool the main window shows; none shows the home screen too.
    virtual void setSelection(std::optional<SidebarItem> selection) = 0;
    // Selects the tool named by a notification's section.
    virtual void open(const QString& section) = 0;
    // A screen asks for the settings window (its "Change…" links).
    void requestSettingsWindow() { emit settingsWindowRequested(); }
    // A notification asks for the organizer's analysis of `folder` alone.
    void requestFolderAnalysis(const QString& folder) { emit folderAnalysisRequested(folder); }

    // The folder watching, notifications and open-at-login service, made on
    // its first call and kept for the run.
    virtual WatchService& watch() = 0;
    // The files this program moves in itself, which folder watching must not
    // announce as new: filled by the organizer's executors, read by the
    // watchers. One for the run.
    virtual const std::shared_ptr<OwnChanges>& ownChanges() const = 0;
    // The machine's health readers given at launch.
    virtual const HealthServices& healthServices() const = 0;
    // The health history file, beside the database.
    virtual QString healthHistoryPath() const = 0;

signals:
    void settingsChanged();
    // A saving was added to the ledger.
    void savingsRecorded();
    void settingsWindowRequested();
    void folderAnalysisRequested(const QString& folder);
};

} // namespace velmora::app
