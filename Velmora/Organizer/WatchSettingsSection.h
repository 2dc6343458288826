#pragma once

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace velmora::app {

class AppServices;
class WatchService;

// The "New files" section of the settings window's Folders tab: the watch
// switch, what is watched (or why not), the notification state, the
// open-at-login switch and the service's last problem. Drives the watch
// service only through its operations; redraws on its changes and on the
// settings'.
class WatchSettingsSection : public QGroupBox {
    Q_OBJECT
public:
    static constexpr auto notificationSettingsLink = "x-apple.systempreferences:com.apple.Notifications-Settings.extension";

    WatchSettingsSection(AppServices& app, WatchService& watch, QWidget* parent = nullptr);

    QCheckBox* watchSwitch() const { return m_watchSwitch; }
    QCheckBox* loginSwitch() const { return m_login; }
    QLabel* watchingLabel() const { return m_watching; }
    QLabel* notificationsLabel() const { return m_notifications; }
    QPushButton* allowButton() const { return m_allow; }
    QLabel* errorLabel() const { return m_error; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    AppServices& m_app;
    WatchService& m_watch;
    QCheckBox* m_watchSwitch = nullptr;
    QWidget* m_watchRows = nullptr;
    QLabel* m_watching = nullptr;
    QLabel* m_notifications = nullptr;
    QPushButton* m_allow = nullptr;
    QPushButton* m_openSettings = nullptr;
    QCheckBox* m_login = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace velmora::app
