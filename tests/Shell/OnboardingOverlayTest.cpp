/*
 * Checks the layer that covers a window while the guide is up. Activating it calls a factory for a
 * new guide, fades it in and raises the window's minimum size if the guide needs more room;
 * deactivating fades it out, deletes the guide and gives the size back. Activation shows at once,
 * but the ends of fades need a running event loop, hence the waitFor calls. The overlay is a child
 * of the window, which therefore deletes it.
 */
#include "Shell/OnboardingOverlay.h"

#include "Support/WaitFor.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velmora::app;

TEST(OnboardingOverlay, CoversItsParentSwallowsClicksAndRebuildsTheGuideEachTime)
{
    QWidget window;
    window.resize(900, 600);
    auto* behind = new QPushButton(QStringLiteral("Behind"), &window);
    behind->setGeometry(10, 10, 100, 30);
    int clicked = 0;
    QObject::connect(behind, &QPushButton::clicked, [&clicked] { ++clicked; });
    int guidesMade = 0;
    auto* overlay = new OnboardingOverlay(
        [&guidesMade](QWidget* parent) {
            ++guidesMade;
            auto* guide = new QLabel(QStringLiteral("Guide"), parent);
            guide->setMinimumSize(300, 200);
            return guide;
        },
        &window);
    window.show();
    // Showing a parent normally shows its children too, so the overlay has to keep itself hidden
    // until it is activated.
    EXPECT_FALSE(overlay->isVisible());

    overlay->setActive(true);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), window.rect());
    ASSERT_NE(overlay->guide(), nullptr);
    EXPECT_EQ(guidesMade, 1);

    // A click where the button lies reaches the backdrop, not the button.
    QWidget* target = window.childAt(QPoint(20, 20));
    // The button spans 10 to 110 across and 10 to 40 down, so (20, 20) lies inside it and childAt
    // would return it if the overlay were not on top.
    EXPECT_EQ(target, overlay);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers at once, so clicked can be checked straight after the release without
    // running the event loop.
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    EXPECT_EQ(clicked, 0);

    window.resize(1000, 700);
    EXPECT_EQ(overlay->geometry(), window.rect());

    // A QPointer turns null when its widget is deleted, which lets the test see that the guide is
    // destroyed and not just hidden.
    QPointer<QWidget> firstGuide = overlay->guide();
    overlay->setActive(false);
    // isActive changes immediately, while the overlay stays visible until its fade has ended.
    EXPECT_FALSE(overlay->isActive());
    ASSERT_TRUE(velmora::test::waitFor([&] { return !overlay->isVisible(); }));
    EXPECT_TRUE(firstGuide.isNull());
    EXPECT_EQ(window.childAt(QPoint(20, 20)), behind);

    overlay->setActive(true);
    EXPECT_EQ(guidesMade, 2);

    // Shown again while the last guide is still fading out: a fresh guide.
    QPointer<QWidget> secondGuide = overlay->guide();
    overlay->setActive(false);
    // No event loop runs between these two calls, so the fade-out cannot have finished and the
    // second guide is still on its way out.
    overlay->setActive(true);
    EXPECT_EQ(guidesMade, 3);
    EXPECT_NE(overlay->guide(), secondGuide.data());
    EXPECT_TRUE(velmora::test::waitFor([&] { return secondGuide.isNull(); }));
    EXPECT_TRUE(velmora::test::waitFor([&] { return !overlay->isFading(); }));
    EXPECT_TRUE(overlay->guide()->isVisible()) << "the real guide replaces its picture once faded in";
}

// Settled, the layer draws the window behind it from a picture and counts as
// opaque, so the guide's own movement repaints nothing behind it; it looks
// the same as the live window under the backdrop.
TEST(OnboardingOverlay, OnceSettledItDrawsThePictureOfTheWindowBehindIt)
{
    QWidget window;
    window.resize(800, 500);
    auto* behind = new QWidget(&window);
    behind->setGeometry(20, 20, 120, 80);
    // A plain child QWidget does not fill its background by itself; without this the red would
    // never reach the grabbed image.
    behind->setAutoFillBackground(true);
    QPalette red = behind->palette();
    red.setColor(QPalette::Window, QColor(200, 0, 0));
    behind->setPalette(red);
    auto* overlay = new OnboardingOverlay(
        [](QWidget* parent) {
            auto* guide = new QLabel(QStringLiteral("Guide"), parent);
            guide->setMinimumSize(300, 200);
            return guide;
        },
        &window);
    window.show();

    overlay->setActive(true);
    EXPECT_FALSE(overlay->coversWithAPicture()) << "not while fading in";
    ASSERT_TRUE(velmora::test::waitFor([&] { return !overlay->isFading(); }));
    EXPECT_TRUE(overlay->coversWithAPicture());
    // This attribute tells Qt that the widget paints all of its pixels, so whatever lies behind
    // need not be repainted first. It may be set only while the picture is drawn.
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_OpaquePaintEvent));
    const QColor dimmed = window.grab().toImage().pixelColor(60, 60);
    // Pixel (60, 60) is inside the red area, which spans 20 to 140 by 20 to 100. The backdrop
    // scales red by one minus its opacity: an opacity of 0.5 would give 100. The margin of 3
    // allows for rounding, and green staying 0 shows that the backdrop adds no colour of its own.
    EXPECT_NEAR(dimmed.red(), 200 * (1 - OnboardingOverlay::backdropOpacity), 3);
    EXPECT_EQ(dimmed.green(), 0);

    window.resize(900, 600);
    EXPECT_TRUE(overlay->coversWithAPicture());
    // The picture must still match after a resize, with no return to the live window in between.
    EXPECT_NEAR(window.grab().toImage().pixelColor(60, 60).red(), 200 * (1 - OnboardingOverlay::backdropOpacity), 3);

    overlay->setActive(false);
    EXPECT_FALSE(overlay->coversWithAPicture()) << "fading out over the live window";
    EXPECT_FALSE(overlay->testAttribute(Qt::WA_OpaquePaintEvent));
}

// The guide's card is larger than the smallest window: while it is up the
// window holds it whole, and gets its own smallest size back afterwards.
TEST(OnboardingOverlay, TheWindowHoldsTheWholeCardWhileTheGuideIsUp)
{
    QWidget window;
    window.setMinimumSize(400, 300);
    window.resize(400, 300);
    auto* overlay = new OnboardingOverlay(
        [](QWidget* parent) {
            auto* guide = new QLabel(QStringLiteral("Guide"), parent);
            guide->setFixedSize(500, 350);
            return guide;
        },
        &window);
    window.show();
    overlay->setActive(true);
    // The card around the guide takes 2 pixels more than the guide in each direction: 500 by 350
    // becomes 502 by 352. The window was smaller than that, so it grows as well.
    EXPECT_EQ(window.minimumSize(), QSize(502, 352));
    EXPECT_EQ(window.size(), QSize(502, 352));
    ASSERT_TRUE(velmora::test::waitFor([&] { return !overlay->isFading(); }));
    // The guide's parent is the card, which here fills the window exactly.
    EXPECT_EQ(overlay->guide()->parentWidget()->geometry(), QRect(0, 0, 502, 352));

    overlay->setActive(false);
    ASSERT_TRUE(velmora::test::waitFor([&] { return !overlay->isVisible(); }));
    EXPECT_EQ(window.minimumSize(), QSize(400, 300));
    // Qt clamps a resize to the minimum size, so reaching 400 by 300 again proves that the raised
    // minimum is gone.
    window.resize(400, 300);
    EXPECT_EQ(window.size(), QSize(400, 300));
}
