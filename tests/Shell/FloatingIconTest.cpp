#include "Shell/FloatingIcon.h"

#include <QAccessible>
#include <QImage>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velmora::app;

TEST(FloatingIcon, SwingsThereAndBackAndIsHiddenFromAccessibility)
{
    QWidget page;
    auto* icon = new FloatingIcon(&page);
    page.show();

    const struct {
        int upMs, twinkleMs;
        double up, twinkle;
    } moments[] = {
        {0, 0, 0.0, 0.0},
        {FloatingIcon::bobMs / 2, FloatingIcon::twinkleMs / 2, 0.5, 0.5},
        {FloatingIcon::bobMs, FloatingIcon::twinkleMs, 1.0, 1.0},
        {2 * FloatingIcon::bobMs, 2 * FloatingIcon::twinkleMs, 0.0, 0.0},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.upMs);
        icon->upAnimation()->setCurrentTime(moment.upMs);
        icon->twinkleAnimation()->setCurrentTime(moment.twinkleMs);
        EXPECT_NEAR(icon->up(), moment.up, 1e-9);
        EXPECT_NEAR(icon->twinkle(), moment.twinkle, 1e-9);
    }

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(icon);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().invisible);
}

// The clock sleeps through ticks that would draw nothing new: over a whole
// cycle of both swings, every tick it skips draws the picture of its last
// wake, every wake draws a new one, and it wakes on far fewer ticks than
// its grid has.
TEST(FloatingIcon, ClockWakesOnlyForTicksThatDrawSomethingNew)
{
    QWidget page;
    page.resize(480, 320);
    auto* icon = new FloatingIcon(&page);
    icon->resize(icon->sizeHint());
    page.show();
    const auto pictureAt = [&](qint64 elapsed) {
        icon->upAnimation()->setCurrentTime(int(elapsed % (2 * FloatingIcon::bobMs)));
        icon->twinkleAnimation()->setCurrentTime(int(elapsed % (2 * FloatingIcon::twinkleMs)));
        return icon->grab().toImage();
    };
    static_assert((4 * FloatingIcon::bobMs) % (2 * FloatingIcon::twinkleMs) == 0);
    constexpr qint64 cycle = 4 * FloatingIcon::bobMs; // both swings back where they began
    QImage shown = pictureAt(0);
    qint64 due = icon->nextChangeAfter(0);
    int wakes = 0;
    for (qint64 tick = FloatingIcon::clockMs; tick <= cycle; tick += FloatingIcon::clockMs) {
        SCOPED_TRACE(tick);
        const QImage picture = pictureAt(tick);
        if (tick < due) {
            ASSERT_EQ(picture, shown);
            continue;
        }
        ASSERT_EQ(tick, due);
        EXPECT_NE(picture, shown);
        ++wakes;
        shown = picture;
        due = icon->nextChangeAfter(tick);
    }
    EXPECT_LE(wakes, cycle / FloatingIcon::clockMs * 85 / 100);
}
