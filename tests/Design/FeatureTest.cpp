/*
 * Checks the tables that give each tool its title, subtitle, colours and symbol, and the two
 * orders in which tools are listed. Titles and subtitles are looked up in the loaded language on
 * each call, so the language test stores its strings before it switches.
 */
#include "Design/SidebarItem.h"
#include "Design/Feature.h"
#include "Design/SymbolIcon.h"
#include "Store/Localization.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

TEST(Feature, CatalogueOrderDiffersFromNavigationOrder)
{
    const QList<Feature> features = allCases<Feature>();
    ASSERT_EQ(features.size(), 15);
    EXPECT_EQ(features.first(), Feature::home);
    EXPECT_LT(features.indexOf(Feature::cleaner), features.indexOf(Feature::mail));
    EXPECT_LT(features.indexOf(Feature::uninstaller), features.indexOf(Feature::mail));
    EXPECT_EQ(features.last(), Feature::diagnostics);

    const QList<SidebarItem> items = allCases<SidebarItem>();
    ASSERT_EQ(items.size(), 15);
    // Mail comes third in the sidebar, while in the feature list it stands after both the cleaner
    // and the uninstaller.
    EXPECT_EQ(items.indexOf(SidebarItem::mail), 2);
    EXPECT_LT(items.indexOf(SidebarItem::mail), items.indexOf(SidebarItem::cleaner));
    EXPECT_LT(items.indexOf(SidebarItem::mail), items.indexOf(SidebarItem::uninstaller));
}

TEST(Feature, EveryToolHasTextsAnOpaqueGradientAndABundledSymbol)
{
    QSet<QString> titles;
    for (Feature feature : allCases<Feature>()) {
        SCOPED_TRACE(title(feature).toStdString());
        EXPECT_FALSE(title(feature).isEmpty());
        EXPECT_FALSE(subtitle(feature).isEmpty());
        titles.insert(title(feature));
        const auto pair = colors(feature);
        // Stops the test before the indexing below could read past a shorter pair.
        ASSERT_EQ(pair.size(), 2u);
        EXPECT_EQ(pair[0].alpha(), 255);
        EXPECT_EQ(pair[1].alpha(), 255);
        EXPECT_GT(pair[0].lightness(), pair[1].lightness()) << "the first colour is the lighter one";
        EXPECT_FALSE(SymbolIcon::resourcePath(symbol(feature)).isEmpty()) << symbol(feature).toStdString();
    }
    // A set drops duplicates, so 15 entries mean that no two tools share a title.
    EXPECT_EQ(titles.size(), 15);
    // Colours, unlike titles, may repeat: these two tools share one gradient.
    EXPECT_EQ(colors(Feature::activity), colors(Feature::diagnostics));
    EXPECT_EQ(colors(Feature::home)[0], QColor(0x2A, 0x3A, 0x7A));
    EXPECT_EQ(colors(Feature::home)[1], QColor(0x14, 0x1C, 0x3F));
}

TEST(Feature, TextsFollowTheInterfaceLanguage)
{
    Localization::loadLanguage(QStringLiteral("bg"));
    const QString organizer = title(Feature::organizer);
    const QString organizerSubtitle = subtitle(Feature::organizer);
    // English is loaded before the comparisons, so the stored strings must keep their Bulgarian
    // text.
    Localization::loadLanguage(QStringLiteral("en"));
    EXPECT_EQ(organizer, QStringLiteral("Подреждане на файлове"));
    EXPECT_EQ(organizerSubtitle, QStringLiteral("Подредете разхвърляните папки и намерете дубликатите."));
    EXPECT_EQ(title(Feature::organizer), QStringLiteral("Organize Files"));
}
