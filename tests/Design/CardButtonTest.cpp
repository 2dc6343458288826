/*
 * Checks the hover look of cards: a tinted card gains a border and grows slightly, and a card
 * without a tint stays as it is. Hover events are sent straight to the widget and the animation is
 * moved to its end, so the tests need neither a real pointer nor waiting. The last test checks
 * that the home view gives its cards the names and colours of their features.
 */
#include "Design/CardButton.h"

#include "Design/Feature.h"
#include "Shell/HomeInsightBanner.h"
#include "Shell/HomeModel.h"
#include "Shell/HomeView.h"
#include "Support/SettingsRecorder.h"

#include <QApplication>
#include <QEnterEvent>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {

void hover(QWidget* widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

// Jumps to the last frame so that final values can be read at once. The assertion returns only
// from this helper; the calling test carries on after a failure.
void finishHover(CardButton* card)
{
    QVariantAnimation* animation = card->hoverAnimation();
    ASSERT_NE(animation, nullptr);
    animation->setCurrentTime(animation->duration());
}

} // namespace

TEST(CardButton, PointerOverATintedCardBordersAndEnlargesItAndLeavingTakesBothAway)
{
    CardButton card(16);
    card.setHoverTint(QColor(0x12, 0x34, 0x56));
    card.resize(300, 120);
    card.show();
    EXPECT_DOUBLE_EQ(card.borderOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(card.scale(), 1.0);

    hover(&card, true);
    finishHover(&card);
    // Leaving must bring both values back to their starting point exactly, 0.6 to 0.0 and 1.01 to
    // 1.0, so the card does not stay slightly enlarged.
    EXPECT_DOUBLE_EQ(card.borderOpacity(), 0.6);
    EXPECT_DOUBLE_EQ(card.scale(), 1.01);

    hover(&card, false);
    finishHover(&card);
    EXPECT_DOUBLE_EQ(card.borderOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(card.scale(), 1.0);
}

TEST(CardButton, CardWithoutTintKeepsItsLook)
{
    CardButton card(12);
    card.show();
    hover(&card, true);
    // Without a tint no animation is created at all, so finishHover() must not be used on such a
    // card.
    EXPECT_EQ(card.hoverAnimation(), nullptr);
    EXPECT_DOUBLE_EQ(card.borderOpacity(), 0.0);
}

TEST(CardButton, HomeTaskCardsHoverInTheirFeaturesSecondColour)
{
    test::SettingsRecorder recorder;
    // A fixed clock and an empty disk reading keep the view independent of the time of day and of
    // the machine.
    HomeModel model(recorder.access(), [] { return QDateTime(QDate(2026, 1, 2), QTime(9, 0)); },
                    [] { return DiskSpace{}; });
    HomeView view(&model);
    view.resize(1000, 800);
    view.show();
    const QList<TaskCard> tasks = HomeModel::taskCards();
    // The insight banner is a card button too, without a hover look.
    QList<CardButton*> cards = view.findChildren<CardButton*>();
    // The banner has to be taken out first, or the number of cards would be one too high and every
    // pairing by index could shift.
    ASSERT_TRUE(cards.removeOne(view.insightBanner()));
    EXPECT_FALSE(view.insightBanner()->hoverTint().isValid());
    ASSERT_EQ(cards.size(), tasks.size());
    // Cards and tasks are paired by position, so this relies on the view creating its cards in the
    // order of taskCards().
    for (int i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cards[i]->accessibleName(), title(tasks[i].feature));
        EXPECT_EQ(cards[i]->hoverTint(), colors(tasks[i].feature)[1]);
    }
}
