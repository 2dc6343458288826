/*
 * Runs the real view on a real model and checks that each step change reaches the footer, the
 * sliding pages, the side rows, the welcome icon and the folder list. Input goes in through
 * Return, button clicks or the model itself, and the results are read from the view's widgets.
 * Animations are not waited for: a test checks how one starts, then jumps it to its end. The model
 * is declared before the view in each test because the view holds a pointer to it and must be
 * destroyed first.
 */
#include "Shell/OnboardingView.h"

#include "Design/SlideReveal.h"
#include "Design/SlidingPages.h"
#include "Shell/FloatingIcon.h"
#include "Shell/OnboardingModel.h"
#include "Shell/OnboardingStepRow.h"
#include "Support/SettingsRecorder.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {
// The event goes straight to the widget, so the result does not depend on keyboard focus or on an
// active window. sendEvent does not take ownership, which is why the event can live on the stack.
void pressReturn(QWidget* widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}
} // namespace

TEST(OnboardingView, FooterFollowsTheStepAndReturnIsTheDefaultAction)
{
    test::SettingsRecorder recorder;
    // The two callbacks can stay empty because no test here chooses all folders or turns the watch
    // switch.
    OnboardingModel model(recorder.access(), QDir::homePath(), {}, {});
    OnboardingView view(&model);
    view.show();

    // isVisible is false for any child of a hidden window, so these checks mean something only
    // after show().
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
    // The last step has no primary button, and Return must not move past it or wrap round.
    pressReturn(&view);
    EXPECT_EQ(view.pages()->currentIndex(), 3);
    view.backButton()->click();
    EXPECT_EQ(view.pages()->currentIndex(), 2);
}

namespace {
// Runs `animation` to its end at once, as its last frame would.
void finish(QVariantAnimation* animation)
{
    // A failed ASSERT leaves only this helper, not the calling test. It also requires the function
    // to return void.
    ASSERT_NE(animation, nullptr);
    // Reaching the full duration stops the animation, so its finishing work runs inside this call.
    animation->setCurrentTime(animation->duration());
}
} // namespace

TEST(OnboardingView, PagesSlideInFromTheTrailingEdgeGoingForwardAndFromTheLeadingEdgeGoingBack)
{
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        test::SettingsRecorder recorder;
        OnboardingModel model(recorder.access(), QDir::homePath(), {}, {});
        OnboardingView view(&model);
        view.setLayoutDirection(direction);
        view.show();
        SlidingPages* pages = view.pages();
        // The trailing edge is the right one in left-to-right layouts and the left one otherwise.
        // For pages 600 wide the offset is 600 or -600, and one set of expectations serves both
        // directions.
        const int trailing = (direction == Qt::LeftToRight ? 1 : -1) * pages->width();

        pressReturn(&view);
        ASSERT_NE(pages->slide(), nullptr);
        EXPECT_EQ(pages->incomingStart(), trailing);
        EXPECT_EQ(pages->outgoingEnd(), -trailing);
        // Ending the first slide lets Back start from a settled page, so the offsets below are
        // those of a full slide.
        finish(pages->slide());

        view.backButton()->click();
        EXPECT_EQ(pages->currentIndex(), 0);
        ASSERT_NE(pages->slide(), nullptr);
        // Going back mirrors both ends: the old page leaves towards the edge from which it came
        // in.
        EXPECT_EQ(pages->incomingStart(), -trailing);
        EXPECT_EQ(pages->outgoingEnd(), trailing);
    }
}

TEST(OnboardingView, QuickStepsEndOnTheLastPageAtItsOwnPlaceWithNothingLeftOver)
{
    test::SettingsRecorder recorder;
    OnboardingModel model(recorder.access(), QDir::homePath(), {}, {});
    OnboardingView view(&model);
    view.show();
    SlidingPages* pages = view.pages();

    // No event loop runs between the presses, so the second and third steps arrive while a slide
    // is still under way.
    for (int i = 0; i < 3; ++i)
        pressReturn(&view);
    EXPECT_EQ(pages->currentIndex(), 3);
    finish(pages->slide());

    EXPECT_EQ(pages->slide(), nullptr);
    EXPECT_EQ(pages->incomingStart(), 0);
    EXPECT_EQ(pages->currentWidget()->geometry(), pages->contentsRect());
    QList<QWidget*> shown;
    // Looks at the direct children rather than just the current page, so an earlier page that an
    // interrupted slide left visible would be caught.
    for (QWidget* child : pages->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            shown.append(child);
    }
    EXPECT_EQ(shown, QList<QWidget*>{pages->currentWidget()});
}

TEST(OnboardingView, WelcomeIconAnimatesOnlyWhileItsPageIsShownAndRestartsFromRest)
{
    test::SettingsRecorder recorder;
    OnboardingModel model(recorder.access(), QDir::homePath(), {}, {});
    OnboardingView view(&model);
    FloatingIcon* icon = view.floatingIcon();
    EXPECT_FALSE(icon->isAnimating());
    view.show();
    EXPECT_TRUE(icon->isAnimating());
    // Moves the icon away from rest first; otherwise the zeros checked after coming back would not
    // prove a restart.
    icon->upAnimation()->setCurrentTime(FloatingIcon::bobMs);
    EXPECT_DOUBLE_EQ(icon->up(), 1.0);

    pressReturn(&view);
    EXPECT_FALSE(icon->isAnimating());
    view.backButton()->click();
    EXPECT_TRUE(icon->isAnimating());
    EXPECT_DOUBLE_EQ(icon->up(), 0.0);
    EXPECT_DOUBLE_EQ(icon->twinkle(), 0.0);
    // Hiding the whole view has to stop the icon too, although its page is still the current one.
    view.hide();
    EXPECT_FALSE(icon->isAnimating());
}

TEST(OnboardingView, SidePanelRowsFadeToTheStepsNewStates)
{
    using State = OnboardingStepRow::State;
    test::SettingsRecorder recorder;
    OnboardingModel model(recorder.access(), QDir::homePath(), {}, {});
    OnboardingView view(&model);
    view.show();
    const auto states = [&view] {
        QList<State> result;
        for (const OnboardingStepRow* row : view.stepRows())
            result.append(row->state());
        return result;
    };
    EXPECT_EQ(states(), (QList<State>{State::current, State::upcoming, State::upcoming, State::upcoming}));

    pressReturn(&view);
    // A row reports its new state at once, while the fade towards it is still running.
    EXPECT_EQ(states(), (QList<State>{State::completed, State::current, State::upcoming, State::upcoming}));
    EXPECT_NE(view.stepRows()[0]->fade(), nullptr);
    EXPECT_NE(view.stepRows()[1]->fade(), nullptr);
    EXPECT_EQ(view.stepRows()[2]->fade(), nullptr) << "an unchanged row does not fade";
}

TEST(OnboardingView, FolderListSlidesInWithTheFirstFolderAndOutWithTheLast)
{
    test::SettingsRecorder recorder;
    OnboardingModel model(recorder.access(), QDir::homePath(), {}, {});
    OnboardingView view(&model);
    view.show();
    model.go(OnboardingModel::yourFolders);
    SlideReveal* reveal = view.folderListReveal();
    EXPECT_FALSE(reveal->isShown());
    // Opening the page with no folders stored must not start an animation.
    EXPECT_EQ(reveal->animation(), nullptr);

    recorder.settings.authorizedDirectories = {QStringLiteral("/srv/a")};
    // Writing to the recorder's settings directly notifies nobody, so the model has to be told by
    // hand.
    model.settingsChanged();
    EXPECT_TRUE(reveal->isShown());
    ASSERT_NE(reveal->animation(), nullptr);
    // isShown gives the target and progress the way towards it: the list already counts as shown
    // while progress is still 0.
    EXPECT_DOUBLE_EQ(reveal->progress(), 0.0);
    finish(reveal->animation());
    EXPECT_DOUBLE_EQ(reveal->progress(), 1.0);

    recorder.settings.authorizedDirectories.clear();
    model.settingsChanged();
    // The same rule applies on the way out: isShown drops at once, and progress falls to 0 only
    // when the animation ends.
    EXPECT_FALSE(reveal->isShown());
    ASSERT_NE(reveal->animation(), nullptr);
    finish(reveal->animation());
    EXPECT_DOUBLE_EQ(reveal->progress(), 0.0);
}
