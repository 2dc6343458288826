/*
 * Checks the numbers behind the tool icon and the picture it paints. The static helpers give
 * shadow opacity and border width for a size, and the widgets then show that the same threshold
 * decides whether a shadow effect exists.
 */
#include "Design/FeatureIcon.h"

#include <QGraphicsDropShadowEffect>
#include <QImage>

#include <gtest/gtest.h>

using namespace velmora::app;

TEST(FeatureIcon, ShadowOnlyAboveThirtyPointsAndBorderAtLeastHalfAPoint)
{
    EXPECT_DOUBLE_EQ(FeatureIcon::shadowOpacity(30), 0.0);
    EXPECT_DOUBLE_EQ(FeatureIcon::shadowOpacity(31), 0.35);
    // A fortieth of the size would be 0.25 here, so the half-point minimum applies; at 44 it gives
    // 1.1.
    EXPECT_DOUBLE_EQ(FeatureIcon::borderWidth(10), 0.5);
    EXPECT_DOUBLE_EQ(FeatureIcon::borderWidth(44), 1.1);

    FeatureIcon small(Feature::mail, 30);
    FeatureIcon large(Feature::mail, 31);
    EXPECT_EQ(small.graphicsEffect(), nullptr);
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(large.graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    const QColor dark = colors(Feature::mail)[1];
    EXPECT_EQ(shadow->color().rgb(), dark.rgb());
    // The tolerance covers the rounding of alpha when QColor stores it as an integer.
    EXPECT_NEAR(shadow->color().alphaF(), 0.35, 0.01);
    EXPECT_EQ(large.size(), QSize(31, 31));
}

TEST(FeatureIcon, PaintsTheGradientWithAWhiteSymbol)
{
    const QImage image = FeatureIcon::pixmap(Feature::organizer, 88).toImage();
    const auto pair = colors(Feature::organizer);
    // Near the corners (inside the rounding) the gradient's ends show.
    const QColor topLeft = image.pixelColor(30, 8);
    const QColor bottomRight = image.pixelColor(80, 58);
    EXPECT_GT(topLeft.lightness(), bottomRight.lightness());
    EXPECT_NEAR(bottomRight.blue(), pair[1].blue(), 40);
    // The very corner is outside the rounded shape.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // Somewhere in the middle the white folder symbol is drawn.
    bool white = false;
    // Scans the row at half height and stops at the first pure white pixel.
    for (int x = 30; x < 58 && !white; ++x)
        white = image.pixelColor(x, 44) == QColor(Qt::white);
    EXPECT_TRUE(white);
}
