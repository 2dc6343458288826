/*
 * Keeps a progress share between 0 and 1 and repaints a fixed-size ring from it; each paint starts
 * afresh from that stored share and the current palette.
 */
#include "Health/LearningRing.h"

#include "Design/Brand.h"
#include "Design/Feature.h"
#include "Design/SymbolIcon.h"

#include <QPainter>

namespace velmora::app {

namespace {

constexpr double strokeWidth = 6;
constexpr int glyphSize = 18;

} // namespace

LearningRing::LearningRing(QWidget* parent) : QWidget(parent)
{
    setFixedSize(diameter, diameter);
}

void LearningRing::setProgress(double progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

void LearningRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen straddles its path, so the path is pulled in by half the stroke: 3 px a side keeps
    // the 6 px ring inside the 46 px widget.
    const QRectF ring = QRectF(rect()).adjusted(strokeWidth / 2, strokeWidth / 2, -strokeWidth / 2, -strokeWidth / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(palette().color(QPalette::WindowText), 0.08), strokeWidth));
    painter.drawEllipse(ring);
    const auto colours = colors(Feature::insights);
    // Nothing is drawn at 0, where the round caps would still leave a dot. A share of 0.25 gives a
    // span of -1440, a quarter turn.
    if (m_progress > 0) {
        QLinearGradient gradient(ring.topLeft(), ring.bottomRight());
        gradient.setColorAt(0, colours[0]);
        gradient.setColorAt(1, colours[1]);
        painter.setPen(QPen(QBrush(gradient), strokeWidth, Qt::SolidLine, Qt::RoundCap));
        // From the top, clockwise (Qt's angles run counter-clockwise in 1/16°).
        painter.drawArc(ring, 90 * 16, -int(std::lround(m_progress * 360 * 16)));
    }
    const double inset = (diameter - glyphSize) / 2.0;
    SymbolIcon::paint(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                      QStringLiteral("waveform.path.ecg"), colours[1]);
}

} // namespace velmora::app
