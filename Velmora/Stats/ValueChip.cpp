/*
 * Draws a small tile with a caption over a value, on a faint wash of its tint with a solid bar at
 * the left edge. The labels are child widgets in a layout, while paintEvent draws the background
 * behind them.
 */
#include "Stats/ValueChip.h"

#include "Design/FittedLabel.h"
#include "Design/Typography.h"
#include "Stats/StatsFormat.h"
#include "Stats/StatsModule.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmora::app {

namespace {
constexpr int chipPadding = 10;
constexpr double chipRadius = 10;
constexpr double chipFill = 0.10;
constexpr double barWidth = 3;
constexpr double barRadius = 2;
constexpr double barInset = 10;
} // namespace

ValueChip::ValueChip(const QString& label, QColor color, QWidget* parent) : QWidget(parent), m_color(color)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(chipPadding, chipPadding, chipPadding, chipPadding);
    layout->setSpacing(4);
    m_label = secondaryText(label, TextStyle::caption, this);
    m_label->setWordWrap(false);
    // Starts with the placeholder, shown until the first setValue.
    m_value = new FittedLabel(QString::fromUtf8(StatsFormat::missing), this);
    m_value->setFont(app::font(TextStyle::title3, QFont::Bold));
    m_value->setNumeric(true); // digits at one width, rolling to each new value
    layout->addWidget(m_label);
    layout->addWidget(m_value);
}

void ValueChip::setValue(const QString& value)
{
    m_value->setText(value);
}

QString ValueChip::value() const
{
    return m_value->text();
}

QString ValueChip::label() const
{
    return m_label->text();
}

QColor ValueChip::tint() const
{
    // A default-constructed QColor is invalid and stands for "use the page's accent". It is looked
    // up at each paint, so nothing has to be stored when the accent changes.
    return m_color.isValid() ? m_color : statsAccent(this);
}

void ValueChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = tint();
    QColor fill = colour;
    fill.setAlphaF(chipFill);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), chipRadius, chipRadius);
    painter.fillPath(path, fill);
    QPainterPath bar;
    // The bar leaves 10 px free above and below, so a tile 60 high gets a bar of 40. Below a
    // height of 20 the result would be negative, hence the floor of 0.
    bar.addRoundedRect(QRectF(0, barInset, barWidth, std::max(0.0, height() - 2 * barInset)), barRadius, barRadius);
    painter.fillPath(bar, colour);
}

} // namespace velmora::app
