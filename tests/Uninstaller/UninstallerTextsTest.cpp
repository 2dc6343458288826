/*
 * Checks the phrases lastUsedText gives for a last-opened time. Each test pins the zone to Sofia
 * and passes its own fixed now, so the machine's clock and zone cannot change the outcome. A table
 * walks the wordings in English and Bulgarian, and a second test covers a day shortened by the
 * clock change.
 */
#include "Uninstaller/UninstallerTexts.h"

#include "Store/Localization.h"
#include "Support/PathOverride.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {

// Loads a language for the test's lifetime.
class LanguageGuard {
public:
    explicit LanguageGuard(const QString& code) { Localization::loadLanguage(code); }
    // Goes back to English, not to the language loaded before, so these guards do not nest.
    ~LanguageGuard() { Localization::loadLanguage(QStringLiteral("en")); }
};

} // namespace

TEST(LastUsedTextTest, PhrasesAndMonthCounts)
{
    const test::ZoneOverride zone("Europe/Sofia");
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
    struct Case {
        const char* name;
        std::optional<QDateTime> lastUsed;
        const char* english;
        const char* bulgarian;
    };
    // By calendar months 210 days back is 17 November 2025, six full months, yet 7 is expected,
    // which is 210 / 30.
    const Case cases[] = {
        {"never", std::nullopt, "Never opened", "Никога не е отваряно"},
        {"an hour ago", now.addSecs(-3600), "Used today", "Използвано днес"},
        {"in the future", now.addDays(3), "Used today", "Използвано днес"},
        {"yesterday", now.addDays(-1), "Used yesterday", "Използвано вчера"},
        {"two weeks", now.addDays(-15), "Used 2 weeks ago", "Използвано преди 2 седмици"},
        {"180 days", now.addDays(-180), "Used 5 months ago", "Използвано преди 5 месеца"},
        {"181 days", now.addDays(-181), "Not used for 6 months", "Не е използвано от 6 месеца"},
        {"210 days", now.addDays(-210), "Not used for 7 months", "Не е използвано от 7 месеца"},
        {"400 days", now.addDays(-400), "Not used for 13 months", "Не е използвано от 13 месеца"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lastUsedText(c.lastUsed, now), QString::fromUtf8(c.english));
        // Declared after the English check; its end with each pass restores English for the next
        // row.
        const LanguageGuard bulgarian(QStringLiteral("bg"));
        EXPECT_EQ(lastUsedText(c.lastUsed, now), QString::fromUtf8(c.bulgarian));
    }
}

TEST(LastUsedTextTest, DaysAreCalendarDaysAcrossTheClockChange)
{
    const test::ZoneOverride zone("Europe/Sofia");
    // Summer time began at 03:00 on 29 March 2026: only 23.5 hours lie
    // between these two times, yet they are a calendar day apart.
    const QDateTime lastUsed(QDate(2026, 3, 28), QTime(12, 0));
    const QDateTime now(QDate(2026, 3, 29), QTime(12, 30));
    // Without the clock change the gap would be 24.5 hours and the test would prove nothing.
    ASSERT_LT(lastUsed.secsTo(now), 24 * 3600);
    EXPECT_EQ(lastUsedText(lastUsed, now), QStringLiteral("Used yesterday"));
    EXPECT_EQ(lastUsedText(QDateTime(QDate(2026, 3, 29), QTime(0, 30)), now), QStringLiteral("Used today"));
}
