#pragma once

#include <QWidget>

class QSettings;
class QTabWidget;

namespace velmora::app {

class AppModel;
class SettingsView;
class SettingsWindowModel;

// The settings window: the tabs "General", "Folders" and "Diagnostics" over
// the application model's settings. "Restart Now" quits this run once a new
// instance has started.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    // `defaults` (the user defaults) must outlive the window; `trayAvailable`
    // tells whether the desktop shows panel icons.
    SettingsWindow(AppModel& model, QSettings& defaults, QWidget* parent = nullptr, bool trayAvailable = true);

    SettingsWindowModel& model() const { return *m_model; }
    SettingsView& view() const { return *m_view; }
    QTabWidget* tabs() const;

signals:
    // "Pin the Widget to the Desktop".
    void pinWidget();

private:
    SettingsWindowModel* m_model;
    SettingsView* m_view;
};

} // namespace velmora::app
