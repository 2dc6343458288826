#pragma once

#include "AppModel/HealthServices.h"
#include "AppModel/PanelIcon.h"
#include "Network/NetworkEndpoints.h"

#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

class QSettings;
class QWidget;

namespace velmora {
class DiagnosticsLog;
}

namespace velmora::app {

class AppModel;
class ToolModels;
class DesktopWidgetWindow;
class MainWindow;
class SettingsWindow;
class WidgetModel;

// The application's windows and menus around its one AppModel: the main
// window with the menus, the settings window, the desktop widget window and
// the tray icon with its widget panel. Closing the main window leaves the
// application running while the tray icon exists. Main thread only.
class VelmoraApp : public QObject {
    Q_OBJECT
public:
    // User-defaults key: the desktop widget was on the desktop at the last
    // quit (Boolean, absent: not).
    static constexpr auto widgetPinnedKey = "widget.pinned";

    // `defaults` are the user defaults (settings record, sidebar and widget
    // choices); the database is opened at `databasePath`; the network tools
    // talk only to `endpoints`; `health` reads the machine for the health
    // screens; `trayAvailable` tells whether the desktop shows panel icons
    // (QSystemTrayIcon::isSystemTrayAvailable() at launch).
    VelmoraApp(std::unique_ptr<QSettings> defaults, const QString& databasePath, DiagnosticsLog& log,
               const NetworkEndpoints& endpoints, HealthServices health, QObject* parent = nullptr,
               bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable());
    ~VelmoraApp() override;

    AppModel& model() const { return *m_model; }
    ToolModels& tools() const { return *m_tools; }
    // The widget panels' shared state.
    WidgetModel& widgetModel() const { return *m_widgetModel; }
    MainWindow& mainWindow() const { return *m_main; }
    // Every outside address the network tools and the health probe's ping
    // may talk to.
    const NetworkEndpoints& networkEndpoints() const { return m_endpoints; }
    // Null until first opened.
    SettingsWindow* settingsWindow() const { return m_settings.get(); }
    DesktopWidgetWindow* widgetWindow() const { return m_widget.get(); }
    // Null when there is no tray or the user turned the tray widget off.
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    // Set up at launch from the tray's availability and the user's switch.
    PanelIcon panelIcon() const { return m_panelIcon; }

    // Shows the main window (again) and brings it forward.
    void showMainWindow();
    void showSettings();
    // Whether something is left to reach the application through: the tray
    // icon or a visible window. Once nothing is, closing a window quits.
    bool keepsRunning() const;
    // Opens the desktop widget window, or brings it forward when it is open.
    void pinWidget();
    void unpinWidget();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void setUpTray();
    void toggleTrayPanel();

    std::unique_ptr<QSettings> m_defaults;
    NetworkEndpoints m_endpoints;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<ToolModels> m_tools;
    std::unique_ptr<WidgetModel> m_widgetModel;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<SettingsWindow> m_settings;
    std::unique_ptr<DesktopWidgetWindow> m_widget;
    PanelIcon m_panelIcon = PanelIcon::shown;
    QSystemTrayIcon* m_tray = nullptr;
    std::unique_ptr<QWidget> m_trayPanel;
};

} // namespace velmora::app
