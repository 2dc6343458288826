/*
 * Checks the notice banner's close button, its text, the look of each kind and its height in a
 * layout. The height test puts a banner in a real page and resizes it, because the wrapped label
 * only learns its width from the layout. Events are processed after each resize so that the new
 * geometry is in place before it is measured.
 */
#include "Design/NoticeBanner.h"

#include <QBoxLayout>
#include <QCoreApplication>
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
    // A click leaves both the button and the action in place, so a second one counts again.
    closable.dismissButton()->click();
    EXPECT_EQ(dismissed, 2);
}

TEST(NoticeBanner, TextIsPlainAndSelectable)
{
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
    for (auto kind : allCases<NoticeBanner::Kind>()) {
        symbols.insert(NoticeBanner::symbol(kind));
        // rgb() leaves out alpha, so two kinds that differ only in transparency would count as one
        // colour.
        colours.insert(NoticeBanner::color(kind).rgb());
    }
    EXPECT_EQ(symbols.size(), 4);
    EXPECT_EQ(colours.size(), 4);
    EXPECT_EQ(NoticeBanner::symbol(NoticeBanner::Kind::error), QStringLiteral("xmark.octagon.fill"));
}

// In a column, a banner is as tall as its text needs at the width it gets:
// one line when it fits, more when it wraps, never the height of the
// narrower width a wrapped label guesses for itself.
TEST(NoticeBanner, IsAsTallAsItsTextAtTheWidthItGets)
{
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* banner = new NoticeBanner(NoticeBanner::Kind::warning,
                                    QStringLiteral("The speed test could not finish: Connection closed by the server"),
                                    {}, &page);
    banner->setInset(false);
    column->addWidget(banner);
    // The stretch takes the spare height of the page, which would otherwise be given to the
    // banner.
    column->addStretch(1);
    QLabel* text = banner->findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    const int line = text->fontMetrics().height();

    page.resize(1000, 600);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_LT(text->height(), 2 * line);
    // 24 is the height allowed around the text, so a banner sized for two lines already fails.
    EXPECT_LT(banner->height(), 24 + 2 * line);

    page.resize(260, 600);
    QCoreApplication::processEvents();
    EXPECT_GE(text->height(), 2 * line);
    // heightForWidth gives the height the text needs at the width it really got, so a banner that
    // cuts off wrapped lines fails.
    EXPECT_GE(banner->height(), 24 + text->heightForWidth(text->width()));
}
