#include "Shell/FloatingIcon.h"

#include <QAccessible>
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
