/*
 * A tool button that shows a pulsing dot and the current update interval, and opens a menu to pick
 * another. A pick goes only to the model; the text and check marks are refreshed from its
 * intervalChanged signal, so they also follow changes made elsewhere. Each updated signal restarts
 * an animation that shrinks the dot back to its normal size, and paintEvent reads the scale it
 * leaves in m_scale.
 */
#include "Stats/StatsIntervalMenu.h"

#include "Design/FramePacer.h"
#include "Design/IntervalChoices.h"
#include "Design/Typography.h"
#include "Stats/StatsModel.h"
#include "Store/Localization.h"

#include <QActionGroup>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace velmora::app {

namespace {
constexpr double dotSize = 7;
constexpr double pulsedScale = 1.6;
constexpr int spacing = 6;
} // namespace

StatsIntervalMenu::StatsIntervalMenu(StatsModel& model, QWidget* parent)
    : QToolButton(parent), m_model(model), m_accent(StatsPalette::mint())
{
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setFont(app::font(TextStyle::caption));
    auto* menu = new QMenu(this);
    menu->addSection(L("Update every"));
    auto* group = new QActionGroup(menu);
    for (int seconds : intervalChoices) {
        QAction* action = menu->addAction(L("%@ sec", {seconds}));
        action->setCheckable(true);
        // refreshTexts() compares this number with the model's interval to find the entry to
        // check.
        action->setData(seconds);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, seconds] { m_model.setInterval(seconds); });
    }
    setMenu(menu);
    m_pulse = new QVariantAnimation(this);
    m_pulse->setDuration(pulseMs);
    m_pulse->setStartValue(pulsedScale);
    m_pulse->setEndValue(1.0);
    m_pulse->setEasingCurve(QEasingCurve::OutCubic);
    // Only the dot changes while it pulses: laying out the label again on
    // every frame of the pulse cost more than the readings themselves.
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { m_scale = value.toDouble(); });
    // Drawn in half-pixel steps of its size (its opacity follows the size).
    new FramePacer(
        m_pulse, [this] { update(dotRect().toAlignedRect().adjusted(-1, -1, 1, 1)); }, FramePacer::defaultIntervalMs,
        [](const QVariant& scale) { return int(std::lround(2 * dotSize * scale.toDouble())); });
    connect(&m_model, &StatsModel::updated, this, [this] {
        // Starting a running animation does nothing, so it is stopped first; an update in
        // mid-pulse then begins again from the full 1.6.
        m_pulse->stop();
        m_pulse->start();
    });
    connect(&m_model, &StatsModel::intervalChanged, this, &StatsIntervalMenu::refreshTexts);
    refreshTexts();
}

void StatsIntervalMenu::refreshTexts()
{
    setText(L("Live · updates every %@ s", {m_model.interval()}));
    // The section heading is an action of the menu too, but not a checkable one.
    for (QAction* action : menu()->actions())
        if (action->isCheckable())
            action->setChecked(action->data().toInt() == m_model.interval());
    // The new text may be wider or narrower, and sizeHint() depends on it.
    updateGeometry();
    update();
}

void StatsIntervalMenu::setAccent(const QColor& accent)
{
    m_accent = accent;
    update();
}

QSize StatsIntervalMenu::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Adds up 11 points for the dot at its largest, 6 of gap, the text, and 20 that include the 12
    // of the menu indicator.
    return {int(dotSize * pulsedScale) + spacing + metrics.horizontalAdvance(text()) + 20, metrics.height() + 10};
}

QRectF StatsIntervalMenu::dotRect() const
{
    // Always the largest size, 7 × 1.6 = 11.2, whatever the current scale, so repainting this area
    // also clears the bigger dot of the frame before.
    const double largest = dotSize * pulsedScale;
    return {2, (height() - largest) / 2, largest, largest};
}

void StatsIntervalMenu::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double size = dotSize * m_scale;
    const QPointF centre = dotRect().center();
    QColor dot = m_accent;
    // Opacity rises as the dot shrinks: 0.5 at scale 1.6, 0.75 at 1.3 and 1 at 1.
    dot.setAlphaF(m_scale > 1.0 ? 0.5 + 0.5 * (pulsedScale - m_scale) / (pulsedScale - 1) : 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(centre, size / 2, size / 2);
    const double left = dotSize * pulsedScale + spacing;
    // A pulse frame repaints only the dot's area, which ends left of the text, so drawing the text
    // is skipped then.
    if (!event->rect().intersects(QRectF(left, 0, width() - left, height()).toAlignedRect()))
        return;
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(QRectF(left, 0, width() - left - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    // The menu indicator.
    painter.drawText(QRectF(width() - 12, 0, 12, height()), Qt::AlignCenter, QStringLiteral("\u25BE"));
}

} // namespace velmora::app
