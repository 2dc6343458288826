#pragma once

#include <QWidget>

class QTabWidget;

namespace velmora::app {

class AppModel;

// The settings window: the tabs "General", "Folders" and "Diagnostics".
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize windowSize{620, 520};

    explicit SettingsWindow(AppModel& model, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs;
};

} // namespace velmora::app
