#include "Store/ByteCountFormatter.h"
#include "Store/Localization.h"
#include "Store/NumberText.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace velmora;

// Measures are written with the interface language's decimal sign, never
// grouped, and agree with the byte formatter's figures in each language.
TEST(NumberText, FollowsTheInterfaceLanguage)
{
    struct Case {
        const char* language;
        QString decimal;   // 54.24 with one decimal
        QString shortest;  // 0.5
        QString large;     // 12345.678 with two decimals
        QString whole;     // 40 with no decimal
        QString size;      // 54,280,000,000 bytes
    };
    const Case cases[] = {
        {"en", "54.2", "0.5", "12345.68", "40", "54.28 GB"},
        {"bg", "54,2", "0,5", "12345,68", "40", "54,28 GB"},
    };
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Localization::loadLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(formatDecimal(54.24, 1), c.decimal);
        EXPECT_EQ(formatNumber(0.5), c.shortest);
        EXPECT_EQ(formatDecimal(12345.678, 2), c.large);
        EXPECT_EQ(formatDecimal(40.2, 0), c.whole);
        EXPECT_EQ(formatFileBytes(54'280'000'000), c.size);
    }
    Localization::loadLanguage(QStringLiteral("en"));
    QLocale::setDefault(saved);
}
