#pragma once

#include <QMainWindow>

class QSettings;
class QSplitter;

namespace velmora::app {

class AppModel;
class ToolModels;
class MessageDialog;
class OnboardingOverlay;
class SidebarView;

// The main window: the sidebar beside the screen of the selected tool (or
// "Database Unavailable"; on a full disk only for the tools that do not free
// space, and until the database opens), titled with that page's name, the first-run guide
// over both until onboarding is completed, and the "Something went wrong"
// alert for AppModel::alertMessage.
// Each time it is shown (not restored from minimised) it runs its start task.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr auto objectNameText = "main";
    static constexpr QSize minimumWindowSize{860, 560};
    static constexpr QSize defaultWindowSize{1180, 760};
    static constexpr int sidebarMinimumWidth = 220;
    static constexpr int sidebarIdealWidth = 260;
    static constexpr int sidebarMaximumWidth = 360;

    // `tools` and `defaults` (the user defaults) must outlive the window.
    MainWindow(ToolModels& tools, QSettings& defaults, QWidget* parent = nullptr);

    SidebarView* sidebar() const { return m_sidebar; }
    // The screen the detail pane shows now.
    QWidget* detail() const { return m_detail; }
    OnboardingOverlay* onboarding() const { return m_onboarding; }
    // The alert while it is shown; null otherwise.
    MessageDialog* alert() const { return m_alert; }

signals:
    // The start task ran (once per showing of the window).
    void started();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSelection();
    void followOnboarding();
    void followAlert();
    void runStartTask();
    void bringToFront();

    ToolModels& m_tools;
    AppModel& m_model;
    QSplitter* m_split;
    SidebarView* m_sidebar;
    QWidget* m_detailHost;
    QWidget* m_detail = nullptr;
    OnboardingOverlay* m_onboarding;
    MessageDialog* m_alert = nullptr;
};

} // namespace velmora::app
