#pragma once

#include "Shell/SidebarItem.h"

#include <QWidget>

class QToolButton;

namespace velmora::app {

class AppModel;

// The small health panel of the menu-bar icon (onDesktop false) and of the
// desktop widget window (onDesktop true): the header with its pin and open
// buttons and the readings below.
class WidgetPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 340;

    WidgetPanel(AppModel& model, bool onDesktop, QWidget* parent = nullptr);

    bool onDesktop() const { return m_onDesktop; }
    QToolButton* pinButton() const { return m_pin; }
    QToolButton* openButton() const { return m_open; }

    // Brings the main window forward showing `item`.
    void showInApp(SidebarItem item);

signals:
    void pinToDesktop();
    void removeFromDesktop();
    // The main window should come forward.
    void showMainWindow();

private:
    AppModel& m_model;
    bool m_onDesktop;
    QToolButton* m_pin;
    QToolButton* m_open;
};

} // namespace velmora::app
