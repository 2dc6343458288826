#pragma once

#include "AppModel/SettingsAccess.h"
#include "Store/DiagnosticsLog.h"
#include "Store/Localization.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QSettings;

namespace velmora::app {

// Starts a new instance of the application; true when it started.
using InstanceLauncher = std::function<bool()>;
// What a copy that replaces this run starts with: this run's `arguments`
// with SingleInstance::restartArgument, once, so that it waits for this run
// to end instead of handing over to it.
QStringList restartArguments(const QStringList& arguments);
// The launcher of this very program with restartArguments() of this run's
// arguments (QProcess::startDetached).
InstanceLauncher currentProgramLauncher();
// The launcher of `program` with `arguments`.
InstanceLauncher programLauncher(const QString& program, const QStringList& arguments);

// The state of the settings window's three tabs: the widget switch and the
// language choice with its restart question (General), the authorised
// folders (Folders) and the log verbosity (Diagnostics). The menu-bar choice
// and the language are stored in the user defaults at once and take effect
// at the next launch. Main thread only; `defaults` and `log` must outlive it.
class SettingsWindowModel : public QObject {
    Q_OBJECT
public:
    // User-defaults key of the menu-bar widget switch (read once at launch).
    static constexpr auto menuBarWidgetKey = "widget.menuBar";

    // Whether the menu-bar widget is wanted: the stored Boolean, true when
    // the key is absent or holds anything else.
    static bool menuBarWidgetWanted(const QSettings& defaults);

    // `quit` ends this run through the normal path; `trayAvailable` tells
    // whether the desktop shows panel icons (QSystemTrayIcon) at all.
    SettingsWindowModel(SettingsAccess settings, DiagnosticsLog& log, QSettings& defaults, InstanceLauncher launch,
                        std::function<void()> quit, QObject* parent = nullptr, bool trayAvailable = true);

    // General: widget.
    bool showMenuBarWidget() const;
    void setShowMenuBarWidget(bool on);
    // Without panel icons there is no panel widget to switch: the widget can
    // only be pinned to the desktop, and closing the windows quits.
    bool trayAvailable() const { return m_trayAvailable; }
    // The note under the pin button: how to choose what the widget shows.
    QString widgetNote() const;
    // "Takes effect after Quenfold restarts." is shown while this holds.
    bool showsRestartNote() const { return showMenuBarWidget() != m_menuBarAtLaunch; }

    // General: language.
    AppLanguage language() const { return m_language; }
    // Stores a different language and asks to restart; the same one does
    // nothing. A language that cannot be stored (a full disk) is not chosen
    // and says so in `restartError()`.
    void chooseLanguage(AppLanguage language);
    bool askRestart() const { return m_askRestart; }
    void dismissRestart();
    // "Restart Now": starts a new instance and quits only when it started;
    // otherwise keeps running and says so in `restartError()`.
    void restartNow();
    // Why the language choice did not take: not stored, or no restart.
    const QString& restartError() const { return m_restartError; }

    // Folders.
    QStringList folders() const;
    const std::optional<QString>& selectedFolder() const { return m_selected; }
    void selectFolder(const std::optional<QString>& path);
    bool canRemove() const { return m_selected.has_value(); }
    // Appends each chosen folder (canonical form, panel order) unless already
    // listed and logs how many were chosen.
    void addFolders(const QStringList& chosen);
    void removeSelected();

    // Diagnostics.
    LogLevel logLevel() const;
    void setLogLevel(LogLevel level);

    // The settings were published anew.
    void settingsChanged();

signals:
    void changed();

private:
    SettingsAccess m_settings;
    DiagnosticsLog& m_log;
    QSettings& m_defaults;
    InstanceLauncher m_launch;
    std::function<void()> m_quit;
    AppLanguage m_language;
    bool m_menuBarAtLaunch;
    bool m_trayAvailable;
    bool m_askRestart = false;
    QString m_restartError;
    std::optional<QString> m_selected;
};

} // namespace velmora::app
