/*
 * Tests the statistics tile and the text fitting for its values. fitText() takes a width and a
 * smallest scale: it keeps the font if the text fits, then shrinks it, and cuts the text only at
 * the smallest size.
 */
#include "Shell/Design/FittedLabel.h"
#include "Shell/Design/StatTile.h"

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

    // int() rounds down, so one pixel is added to be sure that the full text fits.
    const FittedText fits = fitText(value, font, int(full) + 1, 0.7);
    EXPECT_EQ(fits.text, value);
    EXPECT_DOUBLE_EQ(fits.font.pointSizeF(), 20);

    // 85 % of the width lies between the 70 % limit and full size, so shrinking alone is enough.
    const FittedText shrunk = fitText(value, font, int(full * 0.85), 0.7);
    EXPECT_EQ(shrunk.text, value);
    EXPECT_LT(shrunk.font.pointSizeF(), 20);
    // The limit is 20 * 0.7 = 14 points; the small margin absorbs rounding.
    EXPECT_GE(shrunk.font.pointSizeF(), 14 - 1e-9);

    // At 40 % of the width even 14 points are too wide, so the text has to end in an ellipsis.
    const FittedText cut = fitText(value, font, int(full * 0.4), 0.7);
    EXPECT_DOUBLE_EQ(cut.font.pointSizeF(), 14);
    EXPECT_TRUE(cut.text.endsWith(QChar(0x2026))) << cut.text.toStdString();
    EXPECT_LE(QFontMetricsF(cut.font).horizontalAdvance(cut.text), int(full * 0.4));
}
