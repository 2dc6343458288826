/*
 * Draws a fraction as a row of small cells and, in UsageBar, puts a label and a value above such a
 * row. The meter's setters only store state and ask for a repaint; painting then asks cellColor
 * about each cell, which in turn relies on litCells. UsageBar::set hands the fraction and colour
 * on to its meter and texts to its labels, and UsageBar paints just the swatch itself, in room
 * reserved by the label's indent.
 */
#include "Stats/SegmentedMeter.h"

#include "Design/Typography.h"
#include "Stats/StatsFormat.h"
#include "Stats/StatsModule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace velmora::app {

namespace {
constexpr double cellGap = 2;
constexpr double cellRadius = 2;
constexpr double unlitOpacity = 0.08;
constexpr double amberFrom = 0.6;
constexpr double coralFrom = 0.85;
constexpr int barHeight = 8;
constexpr int swatchSize = 7;
constexpr int swatchGap = 6;
} // namespace

SegmentedMeter::SegmentedMeter(int cells, int height, QWidget* parent) : QWidget(parent), m_cells(std::max(0, cells))
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentedMeter::setFraction(double fraction)
{
    m_fraction = fraction;
    update();
}

void SegmentedMeter::setColor(const QColor& color)
{
    m_color = color;
    update();
}

int SegmentedMeter::litCells(double fraction, int cells)
{
    // NaN and both infinities count as 0 and light nothing; converting a NaN to int below would be
    // undefined.
    const double clamped = std::isfinite(fraction) ? std::min(std::max(fraction, 0.0), 1.0) : 0.0;
    // Rounding up lights a cell for the smallest fraction above 0: of 20 cells, 0.01 lights
    // ceil(0.2) = 1.
    return int(std::ceil(double(std::max(0, cells)) * clamped));
}

std::optional<QColor> SegmentedMeter::cellColor(int index, int cells, double fraction, const QColor& color)
{
    if (index >= litCells(fraction, cells))
        return std::nullopt;
    if (color.isValid())
        return color;
    // The zone comes from the cell's own upper edge, not from the fraction, so low cells keep
    // their colour as the meter fills. Of 20 cells, index 10 ends at 0.55 and is mint, index 11 at
    // 0.6 and is amber, index 16 at 0.85 and is coral.
    const double upper = double(index + 1) / double(cells);
    if (upper >= coralFrom)
        return StatsPalette::coral();
    if (upper >= amberFrom)
        return StatsPalette::amber();
    return StatsPalette::mint();
}

void SegmentedMeter::paintEvent(QPaintEvent*)
{
    // The width below divides by the cell count.
    if (m_cells == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor unlit = palette().color(QPalette::WindowText);
    unlit.setAlphaF(unlitOpacity);
    // There is one gap fewer than cells: 20 cells in 238 points get (238 - 38) / 20 = 10 each.
    const double cellWidth = (width() - cellGap * (m_cells - 1)) / double(m_cells);
    for (int i = 0; i < m_cells; ++i) {
        QPainterPath path;
        path.addRoundedRect(QRectF(i * (cellWidth + cellGap), 0, cellWidth, height()), cellRadius, cellRadius);
        painter.fillPath(path, cellColor(i, m_cells, m_fraction, m_color).value_or(unlit));
    }
}

UsageBar::UsageBar(int cells, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* row = new QHBoxLayout;
    row->setSpacing(swatchGap);
    m_label = plainLabel(QString(), TextStyle::callout, this);
    m_value = plainLabel(QString(), TextStyle::callout, this, QFont::DemiBold);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_label, 1);
    row->addWidget(m_value);
    layout->addLayout(row);
    m_meter = new SegmentedMeter(cells, barHeight, this);
    layout->addWidget(m_meter);
}

void UsageBar::set(const QString& label, double fraction, const std::optional<QString>& value, const QColor& color,
                   const QColor& swatch)
{
    m_swatch = swatch;
    // Leaves 7 + 6 = 13 points for the dot; without a valid swatch the text starts at the edge.
    m_label->setIndent(swatch.isValid() ? swatchSize + swatchGap : 0);
    m_label->setText(label);
    m_value->setText(value ? *value : StatsFormat::percent(fraction));
    m_meter->setFraction(fraction);
    m_meter->setColor(color);
    update();
}

QString UsageBar::label() const
{
    return m_label->text();
}

QString UsageBar::valueText() const
{
    return m_value->text();
}

void UsageBar::paintEvent(QPaintEvent*)
{
    if (!m_swatch.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_swatch);
    // QRect's centre is a whole pixel index, so the 0.5 below moves the dot to the middle of that
    // pixel.
    const QRect label = m_label->geometry();
    painter.drawEllipse(QRectF(label.left(), label.center().y() - swatchSize / 2.0 + 0.5, swatchSize, swatchSize));
}

} // namespace velmora::app
