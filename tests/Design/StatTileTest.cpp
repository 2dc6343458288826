/*
 * Checks the statistic tile and the label that fits, measures and rolls its text. fitText first
 * shrinks the font down to a given share of its size and cuts the text only after that.
 * tabularWidth and textChange serve numbers that change in place: one keeps the width steady, the
 * other finds the part that differs.
 */
#include "Design/FittedLabel.h"
#include "Design/StatTile.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace velmora::app;

TEST(StatTile, SymbolCircleOnlyWhenASymbolIsGiven)
{
    StatTile plain(QStringLiteral("Files"), QStringLiteral("12"), std::nullopt, Qt::blue);
    StatTile withSymbol(QStringLiteral("Files"), QStringLiteral("12"), QStringLiteral("folder.fill"), Qt::blue);
    EXPECT_EQ(plain.symbolBadge(), nullptr);
    ASSERT_NE(withSymbol.symbolBadge(), nullptr);
    EXPECT_EQ(withSymbol.symbolBadge()->size(), QSize(30, 30));
    EXPECT_EQ(withSymbol.valueLabel()->text(), QStringLiteral("12"));
    EXPECT_EQ(withSymbol.titleLabel()->text(), QStringLiteral("Files"));
}

TEST(StatTile, LongValuesShrinkToSeventyPercentBeforeTheyAreCut)
{
    QFont font;
    font.setPointSizeF(20);
    const QString value = QStringLiteral("123,456,789 bytes");
    const double full = QFontMetricsF(font).horizontalAdvance(value);

    // int() drops the fraction, so one is added to keep the room at least as wide as the text.
    const FittedText fits = fitText(value, font, int(full) + 1, 0.7);
    EXPECT_EQ(fits.text, value);
    EXPECT_DOUBLE_EQ(fits.font.pointSizeF(), 20);

    // 85 percent of the width lies above the 70 percent limit, so shrinking alone is enough and
    // the text stays whole.
    const FittedText shrunk = fitText(value, font, int(full * 0.85), 0.7);
    EXPECT_EQ(shrunk.text, value);
    EXPECT_LT(shrunk.font.pointSizeF(), 20);
    EXPECT_GE(shrunk.font.pointSizeF(), 14 - 1e-9);

    // At 40 percent even the smallest size, 0.7 × 20 = 14 points, is too wide, so the text is also
    // cut and ends in an ellipsis.
    const FittedText cut = fitText(value, font, int(full * 0.4), 0.7);
    EXPECT_DOUBLE_EQ(cut.font.pointSizeF(), 14);
    EXPECT_TRUE(cut.text.endsWith(QChar(0x2026))) << cut.text.toStdString();
    EXPECT_LE(QFontMetricsF(cut.font).horizontalAdvance(cut.text), int(full * 0.4));
}

// Numeric labels keep their width while their digits change.
TEST(FittedLabel, DigitsTakeOneWidth)
{
    QFont font;
    font.setPointSizeF(20);
    const QFontMetricsF metrics(font);
    const double ones = tabularWidth(QStringLiteral("111 °C"), metrics);
    EXPECT_DOUBLE_EQ(ones, tabularWidth(QStringLiteral("808 °C"), metrics));
    EXPECT_GE(ones, metrics.horizontalAdvance(QStringLiteral("111 °C")) - 1e-9);
    // Without digits there is nothing to even out, and the plain width is returned.
    EXPECT_DOUBLE_EQ(tabularWidth(QStringLiteral("GB"), metrics), metrics.horizontalAdvance(QStringLiteral("GB")));
    EXPECT_DOUBLE_EQ(tabularWidth(QString(), metrics), 0);
}

TEST(FittedLabel, TheChangedMiddleRolls)
{
    struct Case {
        const char* from;
        const char* to;
        // Holds the lengths of the shared start and the shared end. From "45 °C" to "46 °C" the
        // "4" and the " °C" stay, which gives 1 and 3, and only the middle digit rolls.
        TextChange change;
    } cases[] = {
        {"45 °C", "46 °C", {1, 3}},
        {"9 ms", "10 ms", {0, 3}},
        {"120.4 GB", "118.1 GB", {1, 3}},
        {"\u2014", "45 °C", {0, 0}},
        {"12", "123", {2, 0}},
        {"123", "23", {0, 2}},
        {"aa", "aaa", {2, 0}}, // the common parts never overlap
    };
    for (const Case& c : cases)
        EXPECT_EQ(textChange(QString::fromUtf8(c.from), QString::fromUtf8(c.to)), c.change) << c.from << " → " << c.to;
}

// A change rolls only on screen and only from an earlier text; a label
// that is numeric without rolling never does.
TEST(FittedLabel, RollsOnlyChangesSeenOnScreen)
{
    FittedLabel label{QString()};
    label.setNumeric(true);
    label.setText(QStringLiteral("45 °C"));
    EXPECT_FALSE(label.isRolling());
    label.show();
    label.setText(QStringLiteral("46 °C"));
    EXPECT_TRUE(label.isRolling());
    // text() gives the new value at once, even while the roll is still running.
    EXPECT_EQ(label.text(), QStringLiteral("46 °C"));

    FittedLabel still(QStringLiteral("1"));
    still.setNumeric(true, false);
    still.show();
    still.setText(QStringLiteral("2"));
    EXPECT_FALSE(still.isRolling());
}
