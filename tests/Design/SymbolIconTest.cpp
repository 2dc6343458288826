/*
 * Checks icon lookup and icon drawing separately: a symbol name must resolve to a resource path,
 * and a drawn pixmap must take its colour from the tint alone.
 */
#include "Design/SymbolIcon.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace velmora::app;

TEST(SymbolIcon, ComponentSymbolsAreBundledAndUnknownOnesAreNot)
{
    const char* bundled[] = {"gearshape", "xmark", "checkmark.circle.fill", "exclamationmark.triangle.fill",
                             "xmark.octagon.fill", "info.circle.fill", "folder.badge.plus",
                             "externaldrive.badge.exclamationmark", "pin", "pin.slash", "macwindow", "globe",
                             "folder", "stethoscope", "chevron.right", "chevron.down",
                             // home screen and welcome guide
                             "checkmark.seal.fill", "lock.shield.fill", "folder.fill.badge.person.crop",
                             "internaldrive.fill", "chevron.left", "arrow.right", "hand.raised.fill",
                             "arrow.uturn.backward", "wifi.slash", "sparkle", "sparkles", "house.fill",
                             // alerts screen
                             "exclamationmark.octagon.fill", "bell.slash.fill", "heart.text.square", "battery.25",
                             // network screen
                             "arrow.down.circle.fill", "arrow.up.circle.fill", "speedometer", "timer", "waveform",
                             "point.3.connected.trianglepath.dotted", "cable.connector",
                             "antenna.radiowaves.left.and.right", "lock.shield", "network", "minus.circle",
                             "lightbulb.fill", "arrow.down", "arrow.up", "arrow.clockwise", "wifi"};
    for (const char* name : bundled) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SymbolIcon::resourcePath(QString::fromLatin1(name)).isEmpty());
    }
    // An unknown name yields an empty path rather than an error, and isAvailable has to agree with
    // that.
    EXPECT_TRUE(SymbolIcon::resourcePath(QStringLiteral("no.such.symbol")).isEmpty());
    EXPECT_FALSE(SymbolIcon::isAvailable(QStringLiteral("no.such.symbol")));
}

TEST(SymbolIcon, DrawsOnlyTheTintWhereTheShapeIs)
{
    // The three channels all differ, so a swap of red, green and blue would show in the comparison
    // below.
    const QColor tint(0x12, 0x99, 0x6F);
    const QImage image = SymbolIcon::pixmap(QStringLiteral("checkmark.circle.fill"), 48, tint).toImage();
    ASSERT_EQ(image.size(), QSize(48, 48));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    int opaque = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Only fully opaque pixels are compared, because the colour of a partly transparent
            // edge pixel can be off by rounding.
            if (pixel.alpha() == 255) {
                ++opaque;
                EXPECT_EQ(pixel.rgb(), tint.rgb());
            }
        }
    }
    // Without this, an empty picture would pass, since the loop would compare nothing. More than
    // 768 of the 2304 pixels must be opaque.
    EXPECT_GT(opaque, 48 * 48 / 3);
}
