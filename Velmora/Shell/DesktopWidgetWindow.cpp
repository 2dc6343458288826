/*
 * Hosts a WidgetPanel in a frameless tool window, paints the background and edge itself and leaves
 * dragging to the window system. The layout ties the window's size to the panel's, and the first
 * show uses that size to place the window; later shows keep its position.
 */
#include "Shell/DesktopWidgetWindow.h"

#include "Design/Brand.h"
#include "Shell/WidgetPanel.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace velmora::app {

DesktopWidgetWindow::DesktopWidgetWindow(WidgetModel& model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
    , m_panel(new WidgetPanel(model, true, this))
{
    setObjectName(QString::fromLatin1(objectNameText));
    setWindowTitle(L("Quenfold Widget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    // The window follows the panel's size hint as the content changes and cannot be resized by
    // hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void DesktopWidgetWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // With an available area 1920 wide starting at 0, right() is 1919, so a 300 wide window
        // lands at x = 1595.
        move(area.right() - width() - screenMargin, area.top() + screenMargin);
    }
}

void DesktopWidgetWindow::paintEvent(QPaintEvent*)
{
    // Without a frame, a faint edge sets the widget off the desktop.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(Brand::cardStroke(palette()));
    // A one pixel outline extends past its rectangle's right and bottom, so the rectangle is
    // shrunk to stay visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void DesktopWidgetWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace velmora::app
