/*
 * Fits one line of text by trying smaller fonts before eliding. The label computes the fit from
 * its current width on each paint, so a resize needs no stored state.
 */
#include "Shell/Design/FittedLabel.h"

#include <QFontMetricsF>
#include <QPainter>

namespace velmora::app {

FittedText fitText(const QString& text, const QFont& font, int width, double minimumScale)
{
    constexpr double step = 0.05;
    // pointSizeF() is -1 for a font sized in pixels; 10 points stands in then.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    QFont candidate = font;
    // The tiny tolerance absorbs rounding from repeated subtraction, so a minimum of 0.7 is itself
    // tried: 1.0, 0.95 and so on down to 0.7, which takes 12 points to 8.4.
    for (double scale = 1.0; scale >= minimumScale - 1e-9; scale -= step) {
        candidate.setPointSizeF(size * scale);
        if (QFontMetricsF(candidate).horizontalAdvance(text) <= width)
            return {candidate, text};
    }
    // Set again because the loop can stop above a minimum that is not a whole number of steps
    // below 1.
    candidate.setPointSizeF(size * minimumScale);
    return {candidate, QFontMetricsF(candidate).elidedText(text, Qt::ElideRight, width)};
}

FittedLabel::FittedLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FittedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The size hint depends on the text, so the layout must ask again.
    updateGeometry();
    update();
}

FittedText FittedLabel::fitted() const
{
    return fitText(m_text, font(), width(), defaultMinimumScale);
}

QSize FittedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text), metrics.height()};
}

QSize FittedLabel::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the label below its full text, which is when the fitting
    // takes effect.
    return {0, QFontMetrics(font()).height()};
}

void FittedLabel::paintEvent(QPaintEvent*)
{
    const FittedText shown = fitted();
    QPainter painter(this);
    painter.setFont(shown.font);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, shown.text);
}

} // namespace velmora::app
