#include "Shell/DesktopWidgetWindow.h"

#include "Shell/WidgetPanel.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

namespace velmora::app {

DesktopWidgetWindow::DesktopWidgetWindow(AppModel& model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
    , m_panel(new WidgetPanel(model, true, this))
{
    setObjectName(QString::fromLatin1(objectNameText));
    setWindowTitle(L("Quenfold Widget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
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
        move(area.right() - width() - screenMargin, area.top() + screenMargin);
    }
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
