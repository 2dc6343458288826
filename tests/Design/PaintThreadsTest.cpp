#include "Design/PaintThreads.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>

using namespace velmora::app;

namespace {

QImage canvas(qreal ratio)
{
    QImage image(QSize(160, 240) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(250, 240, 230));
    return image;
}

QImage painted(qreal ratio, const std::function<void(QPainter&)>& paint)
{
    QImage image = canvas(ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    painter.end();
    return image;
}

// A picture with soft, translucent edges, as the program's artwork has.
QPixmap artwork(qreal ratio)
{
    QImage image(QSize(120, 200) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(60, 100), 70);
    glow.setColorAt(0, QColor(200, 150, 30, 200));
    glow.setColorAt(1, QColor(200, 150, 30, 0));
    painter.fillRect(QRectF(0, 0, 120, 200), glow);
    painter.end();
    return QPixmap::fromImage(image);
}

QPainterPath roundedBar()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(20.5, 10.25, 28, 210), 8, 8);
    return path;
}

} // namespace

// Drawn in bands, a picture or a shape looks exactly as drawn at once, at
// either density, whole or in part.
TEST(PaintThreads, BandsDrawTheSamePicture)
{
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QPixmap picture = artwork(ratio);
        const QPointF at(17, 23);
        EXPECT_EQ(painted(ratio, [&](QPainter& p) { PaintThreads::drawInBands(p, at, picture); }),
                  painted(ratio, [&](QPainter& p) { p.drawPixmap(at, picture); }));

        const QRect part(10, 70, 90, 101);
        EXPECT_EQ(painted(ratio, [&](QPainter& p) { PaintThreads::drawInBands(p, at, picture, part); }),
                  painted(ratio, [&](QPainter& p) {
                      p.setClipRect(QRectF(at + part.topLeft(), QSizeF(part.size())));
                      p.drawPixmap(at, picture);
                  }));

        QLinearGradient gradient(0, 220, 0, 10);
        gradient.setColorAt(0, QColor(40, 90, 220));
        gradient.setColorAt(1, QColor(40, 90, 220, 140));
        const QPainterPath bar = roundedBar();
        EXPECT_EQ(painted(ratio,
                          [&](QPainter& p) {
                              PaintThreads::inBands(p, bar.boundingRect(), 16, [&] { p.fillPath(bar, gradient); });
                          }),
                  painted(ratio, [&](QPainter& p) { p.fillPath(bar, gradient); }));
    }
}

namespace {

// The largest difference of a colour channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)})
                largest = std::max(largest, std::abs(d));
        }
    return largest;
}

} // namespace

// A fill kept as a picture draws as the fill itself does, but for rounding
// (the translucent colour is blended twice: into the picture, then onto the
// page), at either density.
TEST(PaintThreads, AKeptFillDrawsAsTheFill)
{
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QPainterPath bar = roundedBar();
        const QColor colour(40, 90, 220, 60);
        const QRect area(0, 8, 160, 216);
        const QPixmap kept = PaintThreads::filled(bar, colour, area, ratio);
        EXPECT_EQ(kept.deviceIndependentSize(), QSizeF(area.size()));
        const QImage direct = painted(ratio, [&](QPainter& p) { p.fillPath(bar, colour); });
        const QImage drawn = painted(ratio, [&](QPainter& p) { PaintThreads::drawInBands(p, area.topLeft(), kept); });
        EXPECT_LE(largestDifference(direct, drawn), 1);
        EXPECT_NE(drawn, canvas(ratio)); // something was drawn
    }
}

// What the bands are for: Qt hands a tall antialiased fill to its pool's
// thread and waits for it, while the bands are drawn right here. With the
// pool's one thread held busy, a hand-off would wait until it is let go.
TEST(PaintThreads, BandsAreDrawnOnTheCallingThread)
{
    PaintThreads::keepFillsOnOneThread();
    const auto whileThePoolIsBusy = [](const std::function<void(QPainter&)>& paint) {
        QSemaphore holding;
        QElapsedTimer timer;
        std::atomic<bool> started{false};
        std::atomic<bool> done{false};
        // Held until the painting is done, or for 1.5 s of it (however late
        // this thread gets to start painting on a busy machine).
        QThreadPool::globalInstance()->start([&] {
            holding.release();
            while (!done && !(started && timer.elapsed() >= 1500))
                QThread::msleep(5);
        });
        holding.acquire();
        timer.start();
        started = true;
        painted(1.0, paint);
        const qint64 elapsed = timer.elapsed();
        done = true;
        QThreadPool::globalInstance()->waitForDone();
        return elapsed;
    };
    const QPainterPath bar = roundedBar();
    const QColor colour(40, 90, 220, 120);

    EXPECT_GE(whileThePoolIsBusy([&](QPainter& p) { p.fillPath(bar, colour); }), 1000)
        << "Qt no longer hands tall fills to its pool: the bands are not needed";
    EXPECT_LT(whileThePoolIsBusy([&](QPainter& p) {
                  PaintThreads::inBands(p, bar.boundingRect(), 16, [&] { p.fillPath(bar, colour); });
              }),
              1000);
    const QPixmap picture = artwork(1.0);
    EXPECT_LT(whileThePoolIsBusy([&](QPainter& p) { PaintThreads::drawInBands(p, QPointF(3, 5), picture); }), 1000);
}
