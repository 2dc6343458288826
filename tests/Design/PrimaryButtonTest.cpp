/*
 * Checks how the primary button's drawn values follow its state, and which settings links are
 * accepted. The press is animated, so its final scale and shadow are read only once the progress
 * has reached 1.
 */
#include "Design/PrimaryButton.h"
#include "Design/SystemSettings.h"

#include "Support/WaitFor.h"

#include <QGraphicsDropShadowEffect>

#include <gtest/gtest.h>

using namespace velmora::app;

TEST(PrimaryButton, DisabledIsFadedAndPressedShrinksWithAFainterShadow)
{
    PrimaryButton button(QStringLiteral("Analyze"));
    EXPECT_DOUBLE_EQ(button.drawnOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(button.drawnScale(), 1.0);
    EXPECT_DOUBLE_EQ(button.drawnShadowOpacity(), 0.3);

    button.setDown(true);
    // setDown changes the state without emitting pressed, so the signal is sent by hand.
    emit button.pressed();
    ASSERT_TRUE(velmora::test::waitFor([&] { return button.pressProgress() == 1.0; }));
    EXPECT_DOUBLE_EQ(button.drawnScale(), 0.97);
    EXPECT_DOUBLE_EQ(button.drawnShadowOpacity(), 0.1);
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(button.graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_NEAR(shadow->color().alphaF(), 0.1, 0.01);

    // The button is still held down here, so the faded opacity must apply in the pressed state
    // too.
    button.setEnabled(false);
    EXPECT_DOUBLE_EQ(button.drawnOpacity(), 0.45);
}

TEST(SystemSettings, TextsThatAreNoLinkAreIgnored)
{
    for (const char* text : {"", "   ", "not a link", "::"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(openSystemSettings(QString::fromLatin1(text)));
    }
}

TEST(SystemSettings, PagesWithoutACounterpartHaveNoButton)
{
    // The link's form alone is not enough: this page has a counterpart, while the two privacy
    // pages below share its scheme and have none.
    EXPECT_TRUE(hasSystemSettingsPage(QStringLiteral("x-apple.systempreferences:com.apple.LoginItems-Settings.extension")));
    EXPECT_FALSE(
        hasSystemSettingsPage(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles")));
    EXPECT_FALSE(openSystemSettings(
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation")));
    // A web address counts as a page too; it is only asked about here, not opened.
    EXPECT_TRUE(hasSystemSettingsPage(QStringLiteral("https://example.org/help")));
    EXPECT_FALSE(hasSystemSettingsPage(QStringLiteral("not a link")));
}
