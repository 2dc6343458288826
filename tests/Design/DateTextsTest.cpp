/*
 * Formats one fixed date under Bulgarian and then English, since the month name comes from
 * whichever language is loaded at the moment of the call.
 */
#include "Design/DateTexts.h"

#include "Store/Localization.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

// Dates of the activity log speak the interface language by default.
TEST(DateTexts, MonthNamesFollowTheInterfaceLanguage)
{
    const QDateTime date(QDate(2026, 12, 17), QTime(10, 11, 28));
    Localization::loadLanguage(QStringLiteral("bg"));
    const QString bulgarian = DateTexts::monthDayTime(date);
    EXPECT_TRUE(bulgarian.startsWith(QStringLiteral("17 дек"))) << bulgarian.toStdString();
    EXPECT_TRUE(bulgarian.contains(QStringLiteral("10:11:28"))) << bulgarian.toStdString();
    // The same QDateTime is formatted again, so only the language switch can change the month.
    Localization::loadLanguage(QStringLiteral("en"));
    EXPECT_TRUE(DateTexts::monthDayTime(date).contains(QStringLiteral("Dec")));
}
