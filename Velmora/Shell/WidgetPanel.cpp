#include "Shell/WidgetPanel.h"

#include "AppModel/AppModel.h"
#include "Shell/AppIcon.h"
#include "Shell/Design/SymbolIcon.h"
#include "Shell/Design/Typography.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace velmora::app {

namespace {

constexpr int buttonSide = 22;

QToolButton* iconButton(const QString& symbol, const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(buttonSide, buttonSide);
    button->setIconSize(QSize(15, 15));
    button->setIcon(SymbolIcon::icon(symbol, parent->palette().color(QPalette::WindowText)));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

} // namespace

WidgetPanel::WidgetPanel(AppModel& model, bool onDesktop, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_onDesktop(onDesktop)
{
    setFixedWidth(panelWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(appIconPixmap(22, devicePixelRatioF()));
    header->addWidget(icon);
    // The product name is never translated.
    header->addWidget(plainLabel(QStringLiteral("Quenfold"), TextStyle::headline, this));
    header->addStretch(1);
    m_pin = onDesktop ? iconButton(QStringLiteral("pin.slash"), L("Remove from the desktop"), this)
                      : iconButton(QStringLiteral("pin"), L("Pin to the desktop"), this);
    m_open = iconButton(QStringLiteral("macwindow"), L("Open Quenfold"), this);
    header->addWidget(m_pin);
    header->addWidget(m_open);
    column->addLayout(header);

    auto* body = plainLabel(L("Health readings are not available in this version yet."), TextStyle::callout, this);
    body->setWordWrap(true);
    makeSecondary(body);
    column->addWidget(body);

    connect(m_pin, &QToolButton::clicked, this, [this] {
        if (m_onDesktop)
            emit removeFromDesktop();
        else
            emit pinToDesktop();
    });
    connect(m_open, &QToolButton::clicked, this, [this] { showInApp(SidebarItem::home); });
}

void WidgetPanel::showInApp(SidebarItem item)
{
    emit showMainWindow();
    m_model.setSelection(item);
}

} // namespace velmora::app
