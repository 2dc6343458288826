/*
 * Paints one numbered row and animates its change of state. `setState` remembers the state being
 * left and starts the fade; each tick asks for a repaint, and `paintEvent` reads the progress from
 * the running animation, so no blend value is stored. Without a running fade the row is painted
 * wholly in its present state. The size hints and the painting use the same constants and must
 * stay in step.
 */
#include "Shell/OnboardingStepRow.h"

#include "Design/Brand.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"

#include <QPainter>
#include <QStyle>
#include <QVariantAnimation>

namespace velmora::app {

namespace {

constexpr int rowMargin = 9; // above and below
constexpr int markerSpacing = 12;
constexpr int checkmarkSize = 12;

QFont titleFont(OnboardingStepRow::State state)
{
    return app::font(TextStyle::body, state == OnboardingStepRow::State::current ? QFont::DemiBold : QFont::Normal);
}

QColor titleColor(OnboardingStepRow::State state)
{
    return state == OnboardingStepRow::State::current ? QColor(Qt::white) : withOpacity(Qt::white, 0.55);
}

// The colour `share` of the way from `from` to `to`.
QColor mix(const QColor& from, const QColor& to, double share)
{
    // Works on each channel alone, alpha included: from alpha 0.55 to 1.0 at share 0.5 gives 0.55
    // + 0.5 * 0.45 = 0.775.
    const auto between = [share](float a, float b) { return a + float(share) * (b - a); };
    return QColor::fromRgbF(between(from.redF(), to.redF()), between(from.greenF(), to.greenF()),
                            between(from.blueF(), to.blueF()), between(from.alphaF(), to.alphaF()));
}

} // namespace

OnboardingStepRow::OnboardingStepRow(int number, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_number(number)
    , m_title(title)
    , m_fade(new QVariantAnimation(this))
{
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void OnboardingStepRow::setState(State state)
{
    if (state == m_state)
        return;
    // The state being left is what `paintEvent` fades from. A change in mid-fade starts from the
    // last full state, not from the blend on screen.
    m_previous = m_state;
    m_state = state;
    // `start` does nothing on a running animation, so without this stop a second change would not
    // begin again at 0.
    m_fade->stop();
    if (isVisible())
        m_fade->start();
    update();
}

QVariantAnimation* OnboardingStepRow::fade() const
{
    return m_fade->state() == QAbstractAnimation::Running ? m_fade : nullptr;
}

QSize OnboardingStepRow::sizeHint() const
{
    // Measured in the heavier font of the current step whatever the state, so the row asks for the
    // same width when its step becomes current.
    const int titleWidth = QFontMetrics(titleFont(State::current)).horizontalAdvance(m_title);
    return {markerSize + markerSpacing + titleWidth, markerSize + 2 * rowMargin};
}

QSize OnboardingStepRow::minimumSizeHint() const
{
    // Narrower than the title on purpose of layout: the text is elided, the marker never shrinks.
    return {markerSize, markerSize + 2 * rowMargin};
}

void OnboardingStepRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the hinted height of 28 + 2 * 9 = 46, taking 9 off above and below leaves exactly the
    // marker's 28.
    const QRect row = rect().adjusted(0, rowMargin, 0, -rowMargin);
    const QRect marker =
        QStyle::visualRect(layoutDirection(), row, QRect(row.left(), row.top(), markerSize, markerSize));
    const QVariantAnimation* running = fade();
    const double progress = running ? running->currentValue().toDouble() : 1.0;
    if (running) {
        // At progress 0.25 the old marker is drawn at 0.75 and the new one over it at 0.25.
        painter.setOpacity(1 - progress);
        paintMarker(painter, marker, m_previous);
        painter.setOpacity(progress);
    }
    paintMarker(painter, marker, m_state);
    painter.setOpacity(1);

    // The title changes colour gradually; two weights faded over each other would blur.
    const int textStart = markerSize + markerSpacing;
    const QRect text = QStyle::visualRect(
        layoutDirection(), row, QRect(row.left() + textStart, row.top(), row.width() - textStart, row.height()));
    painter.setFont(titleFont(m_state));
    painter.setPen(mix(titleColor(m_previous), titleColor(m_state), progress));
    painter.drawText(text, int(Qt::AlignVCenter | Qt::AlignLeading) | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_title, Qt::ElideRight, text.width()));
}

void OnboardingStepRow::paintMarker(QPainter& painter, const QRect& marker, State state) const
{
    // The half-point inset keeps the smoothed edge of the circle inside the marker's square.
    const QRectF circle = QRectF(marker).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    if (state == State::completed) {
        painter.setBrush(Brand::goldGradient(circle));
        painter.drawEllipse(circle);
        const QRectF check(circle.center().x() - checkmarkSize / 2.0, circle.center().y() - checkmarkSize / 2.0,
                           checkmarkSize, checkmarkSize);
        SymbolIcon::paint(painter, check, QStringLiteral("checkmark"), Brand::navyDeep);
        return;
    }
    const bool current = state == State::current;
    painter.setBrush(withOpacity(Qt::white, current ? 0.18 : 0.07));
    painter.drawEllipse(circle);
    painter.setFont(app::font(TextStyle::body, QFont::DemiBold));
    painter.setPen(current ? Brand::goldLight : withOpacity(Qt::white, 0.5));
    painter.drawText(marker, Qt::AlignCenter, QString::number(m_number));
}

} // namespace velmora::app
