#pragma once

#include <QWidget>

namespace velmora::app {

class WidgetModel;
class WidgetPanel;

// The desktop widget: the widget panel in a small frameless window that
// stays above other windows, is sized to its content, can be dragged by its
// background and first appears at the top right of the screen.
class DesktopWidgetWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr auto objectNameText = "widget";
    static constexpr int screenMargin = 24;

    explicit DesktopWidgetWindow(WidgetModel& model, QWidget* parent = nullptr);

    WidgetPanel* panel() const { return m_panel; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    WidgetPanel* m_panel;
    bool m_placed = false;
};

} // namespace velmora::app
