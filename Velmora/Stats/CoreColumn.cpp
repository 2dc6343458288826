/*
 * Draws one bar for a busy fraction, with a percent text above and a short label below. A reading
 * enters through set(), which stores it and asks for a repaint only when the picture would differ;
 * paintEvent() then draws from the stored values alone. Both go through barHeight(), so the test
 * for a visible change and the painted bar cannot disagree.
 */
#include "Stats/CoreColumn.h"

#include "Design/PaintThreads.h"
#include "Design/Typography.h"
#include "Stats/StatsFormat.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora::app {

namespace {
constexpr double barRadius = 8;
constexpr double trackOpacity = 0.1;
constexpr double topOpacity = 0.55;
constexpr int textHeight = 18;
constexpr int gap = 6;
constexpr int columnWidth = 30;
} // namespace

CoreColumn::CoreColumn(QWidget* parent) : QWidget(parent) {}

double CoreColumn::barHeight(double fraction)
{
    // Written as a negated comparison so that NaN, which fails every comparison, lands here with
    // the negative values.
    if (!(fraction >= 0))
        return smallestBar;
    if (fraction >= 1)
        return barArea;
    // With an area of 90 and a smallest bar of 6, 0.5 gives 45, while 0.03 would give 2.7 and is
    // raised to 6.
    return std::max(smallestBar, fraction * barArea);
}

void CoreColumn::set(const QString& shortText, const QString& help, double fraction, const QColor& color)
{
    // A quiet core shows the same bar and percent reading after reading:
    // only a change that shows is painted.
    const bool same = shortText == m_short && color == m_color && barHeight(fraction) == barHeight(m_fraction) &&
                      StatsFormat::percent(fraction) == StatsFormat::percent(m_fraction);
    // Stored even when nothing shows, so the getters return the latest reading.
    m_short = shortText;
    m_fraction = fraction;
    m_color = color;
    setToolTip(help);
    if (!same)
        update();
}

QSize CoreColumn::sizeHint() const
{
    return {columnWidth, int(barArea) + 2 * (textHeight + gap)};
}

QSize CoreColumn::minimumSizeHint() const
{
    return {columnWidth / 2, sizeHint().height()};
}

void CoreColumn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double top = textHeight + gap;
    const double barWidth = std::min<double>(this->width() - 4, 28);
    const double left = (this->width() - barWidth) / 2;
    const QRectF area(left, top, barWidth, barArea);
    // The track looks the same on every reading: kept as a picture.
    QColor track = m_color;
    track.setAlphaF(trackOpacity);
    const QRect trackRows(0, int(top), this->width(), int(std::ceil(top + barArea)) - int(top));
    m_track.draw(painter, trackRows, track, [&] {
        QPainterPath areaPath;
        areaPath.addRoundedRect(area, barRadius, barRadius);
        return areaPath;
    });
    const double height = barHeight(m_fraction);
    // Measured up from the track's bottom: a fraction of 0.5 is 45 high and runs from 69 to 114.
    const QRectF bar(left, top + barArea - height, barWidth, height);
    QLinearGradient gradient(bar.bottomLeft(), bar.topLeft());
    QColor faded = m_color;
    faded.setAlphaF(topOpacity);
    gradient.setColorAt(0, m_color);
    gradient.setColorAt(1, faded);
    QPainterPath barPath;
    // The radius shrinks with a short bar: at the smallest height of 6 it is 3 instead of 8.
    barPath.addRoundedRect(bar, std::min(barRadius, height / 2), std::min(barRadius, height / 2));
    // Only the bar's own rows, in bands (see PaintThreads).
    PaintThreads::inBands(painter, bar, 16, [&] { painter.fillPath(barPath, gradient); });

    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(app::font(TextStyle::caption, QFont::DemiBold));
    painter.drawText(QRectF(0, 0, this->width(), textHeight), Qt::AlignCenter, StatsFormat::percent(m_fraction));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.setFont(app::font(TextStyle::caption, QFont::Bold));
    painter.drawText(QRectF(0, top + barArea + gap, this->width(), textHeight), Qt::AlignCenter, m_short);
}

} // namespace velmora::app
