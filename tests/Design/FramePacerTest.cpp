#include "Design/FramePacer.h"

#include <QCoreApplication>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velmora::app;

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
