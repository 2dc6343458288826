#include "Shell/FloatingIcon.h"

#include "Design/Brand.h"
#include "Design/PaintThreads.h"
#include "Design/SoftShadow.h"
#include "Design/SymbolIcon.h"
#include "Shell/AppIcon.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora::app {

namespace {

constexpr double glowDiameter = 220;
constexpr double glowInnerRadius = 10;
constexpr double glowOuterRadius = 110;
constexpr double glowOpacity = 0.35;
constexpr double glowSmallScale = 0.94;
constexpr double glowLargeScale = 1.06;
// The glow breathes through this many sizes, each drawn once (filling the
// radial gradient anew on every frame was most of the guide's work while it
// stood open), and the sparkles fade through as many opacities, about 6 %
// apart: both follow the twinkle, so they change on the same ticks. A step
// changes the glow's width by about two points, which its soft edge hides.
constexpr int twinkleSteps = 12;
constexpr int iconSize = 128;
constexpr double bobDistance = 6;
constexpr double shadowOpacity = 0.35;
constexpr double shadowRadius = 18;
constexpr double shadowOffset = 10;
constexpr int largeSparkleSize = 22;
constexpr QPointF largeSparkleOffset(76, -58);
constexpr int smallSparkleSize = 14;
constexpr QPointF smallSparkleOffset(-80, 40);
static_assert(largeSparkleOffset.x() + largeSparkleSize / 2.0 <= glowDiameter * glowLargeScale / 2
                  && -smallSparkleOffset.x() + smallSparkleSize / 2.0 <= glowDiameter * glowLargeScale / 2
                  && iconSize / 2.0 + shadowRadius <= glowDiameter * glowLargeScale / 2,
              "the artwork lies within the glow's width, which is all that is repainted");
static_assert(glowOuterRadius * glowLargeScale <= FloatingIcon::frameHeight / 2.0 + FloatingIcon::overhang,
              "the largest glow fits the widget");

// One full cycle there and back as t runs from 0 to 1, eased in and out at
// both ends.
qreal thereAndBack(qreal t)
{
    return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * t);
}

// Where an endless swing of `oneWayMs` each way stands `elapsed` ms after
// its start, as its animation gives it.
double swingAt(qint64 elapsed, int oneWayMs)
{
    return thereAndBack(double(elapsed % (2 * oneWayMs)) / (2 * oneWayMs));
}

// The clock looks at most this far ahead for a change (the sparkles change
// several times on every swing).
constexpr int maxTicksAhead = 2 * FloatingIcon::twinkleMs / FloatingIcon::clockMs;

QVariantAnimation* endlessSwing(int oneWayMs, QObject* parent)
{
    auto* animation = new QVariantAnimation(parent);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(2 * oneWayMs);
    animation->setLoopCount(-1);
    QEasingCurve swing;
    swing.setCustomType(thereAndBack);
    animation->setEasingCurve(swing);
    return animation;
}

// The symbol's shape filled with the brand's gold gradient.
QPixmap goldSymbol(const QString& symbol, int size, qreal devicePixelRatio)
{
    QImage image = SymbolIcon::pixmap(symbol, size, Qt::black, devicePixelRatio).toImage();
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, size, size), Brand::goldGradient(QRectF(0, 0, size, size)));
    painter.end();
    return QPixmap::fromImage(image);
}

// Screen readers skip the icon: it only decorates the page.
class HiddenFromAccessibility : public QAccessibleWidget {
public:
    explicit HiddenFromAccessibility(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State result = QAccessibleWidget::state();
        result.invisible = true;
        return result;
    }
};

QAccessibleInterface* floatingIconAccessibility(const QString& className, QObject* object)
{
    if (className == QLatin1String(FloatingIcon::staticMetaObject.className()) && object && object->isWidgetType())
        return new HiddenFromAccessibility(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

FloatingIcon::FloatingIcon(QWidget* parent)
    : QWidget(parent)
    , m_up(endlessSwing(bobMs, this))
    , m_twinkle(endlessSwing(twinkleMs, this))
    , m_clock(new QTimer(this))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(floatingIconAccessibility);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFixedHeight(frameHeight + 2 * overhang);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    m_clock->setSingleShot(true);
    connect(m_clock, &QTimer::timeout, this, &FloatingIcon::tick);
}

bool FloatingIcon::isAnimating() const
{
    return m_up->state() != QAbstractAnimation::Stopped || m_twinkle->state() != QAbstractAnimation::Stopped;
}

double FloatingIcon::up() const
{
    return isAnimating() ? m_up->currentValue().toDouble() : 0.0;
}

double FloatingIcon::twinkle() const
{
    return isAnimating() ? m_twinkle->currentValue().toDouble() : 0.0;
}

QSize FloatingIcon::sizeHint() const
{
    return {int(std::ceil(glowDiameter * glowLargeScale)), frameHeight + 2 * overhang};
}

void FloatingIcon::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Started from rest, then held: the icon's clock moves them on.
    for (QVariantAnimation* animation : {m_up, m_twinkle}) {
        animation->start();
        animation->pause();
    }
    m_since.start();
    m_shown = frameNow();
    planNextTick(0);
}

void FloatingIcon::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_clock->stop();
    m_up->stop();
    m_twinkle->stop();
}

FloatingIcon::Frame FloatingIcon::frameNow() const
{
    return frameFor(up(), twinkle());
}

FloatingIcon::Frame FloatingIcon::frameAt(qint64 elapsed) const
{
    return frameFor(swingAt(elapsed, bobMs), swingAt(elapsed, twinkleMs));
}

FloatingIcon::Frame FloatingIcon::frameFor(double up, double twinkle) const
{
    return {int(std::lround(bobDistance * (1 - 2 * up) * devicePixelRatioF())), int(std::lround(twinkle * twinkleSteps))};
}

qint64 FloatingIcon::nextChangeAfter(qint64 elapsed) const
{
    const Frame shown = frameAt(elapsed);
    qint64 due = (elapsed / clockMs + 1) * clockMs;
    for (int ahead = 1; ahead < maxTicksAhead && frameAt(due) == shown; ++ahead)
        due += clockMs;
    return due;
}

void FloatingIcon::planNextTick(qint64 elapsed)
{
    m_due = nextChangeAfter(elapsed);
    m_clock->start(int(std::max<qint64>(1, m_due - m_since.elapsed())));
}

void FloatingIcon::tick()
{
    // A timer may fire a little early: the frame is the one of its tick.
    const qint64 elapsed = std::max(m_since.elapsed(), m_due);
    m_up->setCurrentTime(int(elapsed % (2 * bobMs)));
    m_twinkle->setCurrentTime(int(elapsed % (2 * twinkleMs)));
    const Frame now = frameNow();
    if (now != m_shown) {
        update(artworkRect());
        m_shown = now;
    }
    planNextTick(elapsed);
}

QRect FloatingIcon::artworkRect() const
{
    const int half = int(std::ceil(glowDiameter * glowLargeScale / 2)) + 1;
    return {width() / 2 - half, 0, 2 * half, height()};
}

void FloatingIcon::prepareArtwork(qreal devicePixelRatio)
{
    if (devicePixelRatio == m_artworkRatio)
        return;
    m_artworkRatio = devicePixelRatio;
    m_glows.clear();
    const QPixmap icon = appIconPixmap(iconSize, devicePixelRatio);
    const int padding = int(std::ceil(2 * shadowRadius * devicePixelRatio));
    QImage shadow = softShadow(icon.toImage(), withOpacity(Brand::navyDeep, shadowOpacity), padding,
                             shadowRadius / 2 * devicePixelRatio);
    shadow.setDevicePixelRatio(devicePixelRatio);
    // The icon over its shadow in one picture: they move together, and one
    // picture is copied onto the page in about half the time of two.
    m_figureMargin = padding / devicePixelRatio;
    QImage figure(shadow.size() + QSize(0, int(std::lround(shadowOffset * devicePixelRatio))),
                  QImage::Format_ARGB32_Premultiplied);
    figure.setDevicePixelRatio(devicePixelRatio);
    figure.fill(Qt::transparent);
    QPainter painter(&figure);
    painter.drawImage(QPointF(0, shadowOffset), shadow);
    painter.drawPixmap(QPointF(m_figureMargin, m_figureMargin), icon);
    painter.end();
    m_figure = QPixmap::fromImage(std::move(figure));
    m_largeSparkle = goldSymbol(QStringLiteral("sparkle"), largeSparkleSize, devicePixelRatio);
    m_smallSparkle = goldSymbol(QStringLiteral("sparkle"), smallSparkleSize, devicePixelRatio);
}

const QPixmap& FloatingIcon::glowAt(int step)
{
    auto found = m_glows.find(step);
    if (found != m_glows.end())
        return *found;
    const double scale = glowSmallScale + (glowLargeScale - glowSmallScale) * step / twinkleSteps;
    const double radius = glowDiameter / 2 * scale;
    const int side = int(std::ceil(2 * radius)) + 2;
    QPixmap glow(QSize(side, side) * m_artworkRatio);
    glow.setDevicePixelRatio(m_artworkRatio);
    glow.fill(Qt::transparent);
    QPainter painter(&glow);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(side / 2.0, side / 2.0);
    painter.scale(scale, scale);
    QRadialGradient gradient(QPointF(0, 0), glowOuterRadius);
    gradient.setColorAt(glowInnerRadius / glowOuterRadius, withOpacity(Brand::gold, glowOpacity));
    gradient.setColorAt(1, withOpacity(Brand::gold, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QPointF(0, 0), glowDiameter / 2, glowDiameter / 2);
    painter.end();
    return *m_glows.insert(step, glow);
}

void FloatingIcon::paintEvent(QPaintEvent*)
{
    prepareArtwork(devicePixelRatioF());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    // The frame in the steps the clock compares, so that what is drawn is
    // what it decided to repaint for; the icon sits on whole device pixels
    // and is copied rather than resampled.
    const Frame frame = frameNow();

    const QPixmap& glow = glowAt(frame.twinkle);
    // At a whole point, so that the picture is copied rather than resampled.
    // The large pictures in bands: each is then drawn on this thread (see PaintThreads).
    PaintThreads::drawInBands(
        painter, (centre - QPointF(glow.width(), glow.height()) / (2 * glow.devicePixelRatio())).toPoint(), glow);

    const double bob = frame.bob / m_artworkRatio;
    const QPointF iconOrigin = centre + QPointF(-iconSize / 2.0, -iconSize / 2.0 + bob);
    PaintThreads::drawInBands(painter, iconOrigin - QPointF(m_figureMargin, m_figureMargin), m_figure);

    const double twinkle = double(frame.twinkle) / twinkleSteps;
    const auto drawSparkle = [&](const QPixmap& sparkle, int size, QPointF offset, double opacity) {
        painter.setOpacity(opacity);
        painter.drawPixmap(centre + offset - QPointF(size / 2.0, size / 2.0), sparkle);
    };
    drawSparkle(m_largeSparkle, largeSparkleSize, largeSparkleOffset, 0.25 + 0.75 * twinkle);
    drawSparkle(m_smallSparkle, smallSparkleSize, smallSparkleOffset, 1 - 0.7 * twinkle);
}

} // namespace velmora::app
