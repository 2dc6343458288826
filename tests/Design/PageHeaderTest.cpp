/*
 * Checks the page header and the empty-state view: which texts they show, that these stay plain
 * text, and that widgets handed to them end up inside them. The header falls back to the feature's
 * own title and subtitle only where no text was given.
 */
#include "Design/EmptyStateView.h"
#include "Design/PageHeader.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velmora::app;

TEST(PageHeader, GivenTextsWinEvenWhenEmpty)
{
    struct Case {
        const char* name;
        std::optional<QString> title;
        std::optional<QString> subtitle;
        QString shownTitle;
        QString shownSubtitle;
    };
    // nullopt means not given and brings the feature's text, while an empty QString counts as
    // given and stays empty.
    const Case cases[] = {
        {"neither given", std::nullopt, std::nullopt, title(Feature::cleaner), subtitle(Feature::cleaner)},
        {"empty title", QString(), std::nullopt, QString(), subtitle(Feature::cleaner)},
        {"both given", QStringLiteral("<b>Mine</b>"), QStringLiteral("Sub"), QStringLiteral("<b>Mine</b>"),
         QStringLiteral("Sub")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageHeader header(Feature::cleaner, c.title, c.subtitle);
        EXPECT_EQ(header.title(), c.shownTitle);
        EXPECT_EQ(header.subtitle(), c.shownSubtitle);
    }
}

TEST(PageHeader, EveryLabelIsPlainTextAndTrailingContentIsKept)
{
    // The header becomes the button's parent and deletes it with itself, so the test must not
    // delete it.
    auto* button = new QPushButton(QStringLiteral("Go"));
    PageHeader header(Feature::mail, QStringLiteral("<i>x</i>"), std::nullopt, button);
    EXPECT_EQ(header.trailing(), button);
    EXPECT_EQ(button->parentWidget(), &header);
    for (QLabel* label : header.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(EmptyStateView, ShowsItsTextsAsGivenAndItsActions)
{
    auto* action = new QPushButton(QStringLiteral("Act"));
    EmptyStateView view(Feature::report, QStringLiteral("Nothing <here>"), QStringLiteral("Message"), {action});
    EXPECT_EQ(view.title(), QStringLiteral("Nothing <here>"));
    EXPECT_EQ(view.message(), QStringLiteral("Message"));
    // isAncestorOf accepts nesting at any depth, so the view may keep its actions in an inner
    // container.
    EXPECT_TRUE(view.isAncestorOf(action));
    for (QLabel* label : view.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}
