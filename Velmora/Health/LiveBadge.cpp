/*
 * Paints a tool button as a badge whose text and pulse follow the monitor. A choice in the menu
 * goes to the monitor only; the label and the tick change when the monitor announces its interval,
 * so badges on the same monitor can agree. Each announced reading restarts an animation that runs
 * the pulse from 1 to 0, and painting derives the dot's size and opacity from that one value.
 */
#include "Health/LiveBadge.h"

#include "Design/Brand.h"
#include "Design/FramePacer.h"
#include "Design/IntervalChoices.h"
#include "Design/Typography.h"
#include "Health/HealthMonitor.h"
#include "Store/Localization.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QVariantAnimation>

#include <cmath>

namespace velmora::app {

namespace {

constexpr int dotSize = 7;
constexpr int spacing = 6;
constexpr int indicatorWidth = 12;
constexpr int verticalPadding = 2;

} // namespace

LiveBadge::LiveBadge(HealthMonitor& monitor, bool compact, QWidget* parent)
    : QToolButton(parent)
    , m_monitor(monitor)
    , m_compact(compact)
{
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setToolTip(L("How often these values are read again while they are on screen"));

    auto* row = new QHBoxLayout(this);
    // Room for the dot on the left and the menu's chevron on the right.
    row->setContentsMargins(dotSize * 2 + spacing, verticalPadding, indicatorWidth + spacing, verticalPadding);
    m_label = secondaryText(QString(), TextStyle::caption, this);
    m_label->setWordWrap(false);
    // The label covers part of the button; without this it would take the hover and the clicks
    // meant for the button.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_label);

    m_menu = new QMenu(this);
    m_menu->addSection(L("Update every"));
    auto* group = new QActionGroup(m_menu);
    group->setExclusive(true);
    for (int seconds : intervalChoices) {
        QAction* action = m_menu->addAction(L("%@ sec", {seconds}));
        action->setCheckable(true);
        action->setData(seconds);
        group->addAction(action);
        // Connected to triggered, which setChecked does not emit, so ticking an action in
        // showInterval does not write the interval back to the monitor.
        connect(action, &QAction::triggered, this, [this, seconds] { m_monitor.setLiveInterval(seconds); });
    }
    setMenu(m_menu);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(pulseMs);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(0.0);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // This only stores the value; repaints are asked for through the pacer below. Its key is 2 * 7
    // * 0.6 * pulse rounded, so it falls from 8 to 0 over one pulse.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { m_pulse = value.toDouble(); });
    // Drawn in half-pixel steps of the dot's size (its opacity follows the size).
    new FramePacer(m_animation, [this] { update(); }, FramePacer::defaultIntervalMs,
                   [](const QVariant& pulse) { return int(std::lround(2 * dotSize * (pulseScale - 1) * pulse.toDouble())); });

    connect(&m_monitor, &HealthMonitor::liveIntervalChanged, this, &LiveBadge::showInterval);
    // Only readings that arrive after the badge was made pulse it.
    connect(&m_monitor, &HealthMonitor::liveChanged, this, &LiveBadge::startPulse);
    // No signal has come yet, so the first text and tick are fetched here; the label and the menu
    // must already exist.
    showInterval();
}

QString LiveBadge::labelText() const
{
    return m_label->text();
}

void LiveBadge::showInterval()
{
    const int seconds = m_monitor.liveInterval();
    m_label->setText(m_compact ? L("%@ sec", {seconds}) : L("Live · updates every %@ s", {seconds}));
    for (QAction* action : m_menu->actions()) {
        // The menu's section heading is among its actions too and carries no interval.
        if (action->isCheckable())
            action->setChecked(action->data().toInt() == seconds);
    }
    // The size hint depends on the text's width, so the layout has to ask for it again.
    updateGeometry();
}

void LiveBadge::startPulse()
{
    // Starting an animation that is already running does nothing, so it is stopped first; a
    // reading within the 600 ms then begins a full new pulse.
    m_animation->stop();
    m_pulse = 1;
    m_animation->start();
    update();
}

// Measured from the label, since the button itself has no text or icon. The height leaves at least
// 14 px for the dot, whose diameter peaks at 11.2 px.
QSize LiveBadge::sizeHint() const
{
    const QMargins margins = layout()->contentsMargins();
    const QSize text = m_label->sizeHint();
    return {margins.left() + text.width() + margins.right(),
            std::max(text.height(), dotSize * 2) + margins.top() + margins.bottom()};
}

// The base class is not called, so the style draws no frame or menu arrow of its own; the label, a
// child widget, paints itself on top.
void LiveBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(palette().color(QPalette::WindowText), isDown() ? 0.12 : 0.06));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    // The dot: at a reading it jumps to 1.6 times its size at half opacity
    // and eases back.
    const double scale = 1 + (pulseScale - 1) * m_pulse;
    const double radius = dotSize / 2.0 * scale;
    const QPointF centre(dotSize, height() / 2.0);
    QColor green = SystemColor::green();
    green.setAlphaF(1 - 0.5 * m_pulse);
    painter.setPen(Qt::NoPen);
    painter.setBrush(green);
    painter.drawEllipse(centre, radius, radius);
    // The menu's chevron.
    QColor chevron = palette().color(QPalette::PlaceholderText);
    painter.setPen(QPen(chevron, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The chevron reaches from 11 to 5 px off the right edge, inside the 18 px margin the label
    // leaves free.
    const double x = width() - indicatorWidth / 2.0 - 2;
    const double y = height() / 2.0;
    painter.drawPolyline(QPolygonF({QPointF(x - 3, y - 1.5), QPointF(x, y + 1.5), QPointF(x + 3, y - 1.5)}));
}

} // namespace velmora::app
