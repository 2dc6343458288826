/*
 * Walks through the first-run guide with clicks and the Return key and checks which footer buttons
 * each step offers. The steps depend on each other: every check starts from the page that the
 * previous action reached.
 */
#include "Shell/OnboardingView.h"

#include "Shell/OnboardingModel.h"
#include "SettingsRecorder.h"

#include <QDir>
#include <QPushButton>
#include <QStackedWidget>
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {
void pressReturn(QWidget* widget)
{
    // sendEvent() delivers the key directly and returns once it is handled, so the test needs no
    // keyboard focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}
} // namespace

TEST(OnboardingView, FooterFollowsTheStepAndReturnIsTheDefaultAction)
{
    test::SettingsRecorder recorder;
    OnboardingModel model(recorder.access(), QDir::homePath(), {}, {});
    OnboardingView view(&model);
    // Children of a hidden window never count as visible, so the checks of isVisible() need the
    // view shown.
    view.show();

    EXPECT_FALSE(view.backButton()->isVisible());
    EXPECT_TRUE(view.primaryButton()->text().startsWith(QStringLiteral("Get Started")));
    pressReturn(&view);
    EXPECT_EQ(view.pages()->currentIndex(), 1);
    EXPECT_TRUE(view.backButton()->isVisible());
    EXPECT_FALSE(view.skipButton()->isVisible());

    view.primaryButton()->click();
    EXPECT_EQ(view.pages()->currentIndex(), 2);
    EXPECT_TRUE(view.skipButton()->isVisible());
    view.skipButton()->click();
    EXPECT_EQ(view.pages()->currentIndex(), 3);
    EXPECT_FALSE(view.primaryButton()->isVisible());
    // With the primary button hidden on this page, Return must not advance either.
    pressReturn(&view);
    EXPECT_EQ(view.pages()->currentIndex(), 3);
    view.backButton()->click();
    EXPECT_EQ(view.pages()->currentIndex(), 2);
}
