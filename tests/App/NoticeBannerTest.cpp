/*
 * Tests the notice banner on its own: its optional close button, its text and the look of each
 * kind. The close button exists only when a dismiss action is passed in, and the banner just runs
 * that action.
 */
#include "Shell/Design/NoticeBanner.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

TEST(NoticeBanner, CloseButtonOnlyWithADismissActionWhichRunsOncePerClick)
{
    NoticeBanner plain(NoticeBanner::Kind::info, QStringLiteral("Hello"));
    EXPECT_EQ(plain.dismissButton(), nullptr);

    int dismissed = 0;
    NoticeBanner closable(NoticeBanner::Kind::error, QStringLiteral("Oops"), [&dismissed] { ++dismissed; });
    ASSERT_NE(closable.dismissButton(), nullptr);
    EXPECT_EQ(closable.dismissButton()->toolTip(), QStringLiteral("Dismiss"));
    closable.dismissButton()->click();
    EXPECT_EQ(dismissed, 1);
    // The button still works after the first click, so the banner does not close itself; taking it
    // away is up to the action.
    closable.dismissButton()->click();
    EXPECT_EQ(dismissed, 2);
}

TEST(NoticeBanner, TextIsPlainAndSelectable)
{
    // Text that looks like HTML. A label left to detect the format would render the tag instead of
    // showing it.
    NoticeBanner banner(NoticeBanner::Kind::warning, QStringLiteral("<img src=x> file.txt"));
    EXPECT_EQ(banner.text(), QStringLiteral("<img src=x> file.txt"));
    const QList<QLabel*> labels = banner.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(labels.first()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(NoticeBanner, EachKindHasItsOwnSymbolAndColour)
{
    QSet<QString> symbols;
    QSet<QRgb> colours;
    // Sets drop duplicates, so two kinds sharing a symbol or colour would give 3 instead of 4.
    // Adding a kind means raising both counts.
    for (auto kind : allCases<NoticeBanner::Kind>()) {
        symbols.insert(NoticeBanner::symbol(kind));
        colours.insert(NoticeBanner::color(kind).rgb());
    }
    EXPECT_EQ(symbols.size(), 4);
    EXPECT_EQ(colours.size(), 4);
    EXPECT_EQ(NoticeBanner::symbol(NoticeBanner::Kind::error), QStringLiteral("xmark.octagon.fill"));
}
