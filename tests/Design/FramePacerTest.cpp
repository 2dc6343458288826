#include "Design/FramePacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velmora::app;

namespace {

// Starts the animation and runs the event loop until it stops (8 s at most);
// the milliseconds it took.
qint64 runToItsEnd(QVariantAnimation& animation)
{
    QElapsedTimer waited;
    waited.start();
    animation.start();
    while (animation.state() != QAbstractAnimation::Stopped && waited.elapsed() < 8'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    return waited.elapsed();
}

} // namespace

// The first frame of a run and its last always come through; in between, a
// frame waits for the interval (a minute here, so the test never races it).
TEST(FramePacer, PassesTheFirstAndLastFramesOfEachRunAndPacesTheRest)
{
    QVariantAnimation animation;
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(1000);
    int frames = 0;
    new FramePacer(&animation, [&frames] { ++frames; }, 60'000);

    animation.start();
    animation.setCurrentTime(10);
    EXPECT_EQ(frames, 1);
    animation.setCurrentTime(500);
    animation.setCurrentTime(900);
    EXPECT_EQ(frames, 1);
    animation.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 2);

    animation.start();
    animation.setCurrentTime(20);
    EXPECT_EQ(frames, 3);
    animation.setCurrentTime(1000); // runs to its end and stops by itself
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);

    // An animation stopped by its owner's destruction hands over nothing.
    auto* owned = new QVariantAnimation;
    owned->setDuration(1000);
    new FramePacer(owned, [&frames] { ++frames; }, 60'000);
    owned->start();
    delete owned;
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 4);
}

// A run is held off Qt's animation clock (sixty wake-ups a second) and moved
// on by the pacer's own: it still reaches its end and stops by itself, with
// about one frame per interval on the way.
TEST(FramePacer, MovesTheAnimationOnItsOwnClock)
{
    QVariantAnimation animation;
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(300);
    int frames = 0;
    new FramePacer(&animation, [&frames] { ++frames; }, 100);

    animation.start();
    EXPECT_EQ(animation.state(), QAbstractAnimation::Paused);
    QElapsedTimer waited;
    waited.start();
    while (animation.state() != QAbstractAnimation::Stopped && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(animation.currentValue().toDouble(), 1.0);
    EXPECT_GE(frames, 2);
    EXPECT_LE(frames, 6);
}

// With a look, only frames that show something new come through, and a run
// that already looks as it will end is finished at once instead of ticking
// on through its quiet tail.
TEST(FramePacer, HandsOnOnlyNewLooksAndEndsARunThatLooksFinished)
{
    QVariantAnimation animation;
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(10'000);
    int frames = 0;
    new FramePacer(&animation, [&frames] { ++frames; }, 20,
                   [](const QVariant& value) { return value.toDouble() > 0.01 ? 1 : 0; });

    const qint64 waited = runToItsEnd(animation);
    EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);
    EXPECT_LT(waited, 8'000);
    EXPECT_DOUBLE_EQ(animation.currentValue().toDouble(), 1.0);
    EXPECT_LE(frames, 3); // the start, the one change, the end
    EXPECT_GE(frames, 2);
}

// Where the value at a later time can be told (a number eased once from its
// start to its end), the clock wakes for a run only where its look changes:
// here once on the way and at the end, not on every tick of its interval.
TEST(FramePacer, StepsARunOnlyWhereItsLookChanges)
{
    QVariantAnimation animation;
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(600);
    int frames = 0;
    new FramePacer(&animation, [&frames] { ++frames; }, 20,
                   [](const QVariant& value) { return value.toDouble() >= 0.5 ? 1 : 0; });
    int steps = 0;
    QObject::connect(&animation, &QVariantAnimation::valueChanged, [&steps] { ++steps; });

    const qint64 waited = runToItsEnd(animation);
    EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);
    EXPECT_GE(waited, 250); // it did wait for the change
    EXPECT_DOUBLE_EQ(animation.currentValue().toDouble(), 1.0);
    EXPECT_EQ(frames, 3); // the start, the change (which looks like the end), the end
    EXPECT_LE(steps, 5);  // a step a tick would be about 30
}
