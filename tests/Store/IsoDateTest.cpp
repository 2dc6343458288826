/*
 * Checks the text form of dates in both directions: strict reading that gives nullopt for a
 * refused text, and writing that turns a zoned time into UTC with whole seconds, so a round trip
 * loses only the fraction.
 */
#include "Store/IsoDate.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmora;

TEST(IsoDate, ReadsOnlyTheInternetFormWithWholeSeconds)
{
    const QDateTime nineThirty(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);
    struct Case {
        const char* text;
        std::optional<QDateTime> expected;
    };
    // The offset is subtracted to reach UTC, so 04:00 at -05:30 is 09:30Z.
    const Case cases[] = {
        {"2025-03-01T09:30:00Z", nineThirty},
        {"2025-03-01T11:30:00+02:00", nineThirty},
        {"2025-03-01T04:00:00-05:30", nineThirty},
        {"2025-03-01T09:30:00.000Z", std::nullopt},
        {"2025-03-01T09:30:00.5Z", std::nullopt},
        {"2025-03-01T09:30:00", std::nullopt},
        {"2025-03-01 09:30:00Z", std::nullopt},
        {"2025-03-01T09:30:00z", std::nullopt},
        {"2025-03-01T09:30Z", std::nullopt},
        {"2025-02-29T09:30:00Z", std::nullopt},
        {"2025-03-01T24:00:00Z", std::nullopt},
        {"2025-03-01T09:30:60Z", std::nullopt},
        {"2025-03-01T09:30:00+24:00", std::nullopt},
        {" 2025-03-01T09:30:00Z", std::nullopt},
        {"1741771800", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsoDate::parse(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(IsoDate, WritesUtcAndDropsTheFraction)
{
    // Sofia is three hours ahead of UTC in July, so 00:00:05 on 1 July is 21:00:05 on 30 June; the
    // 999 ms are cut, not rounded up to :06.
    const QDateTime sofia(QDate(2025, 7, 1), QTime(0, 0, 5, 999), QTimeZone("Europe/Sofia"));
    EXPECT_EQ(IsoDate::format(sofia), QStringLiteral("2025-06-30T21:00:05Z"));
    EXPECT_EQ(IsoDate::parse(IsoDate::format(sofia)), sofia.addMSecs(-999));
    EXPECT_FALSE(IsoDate::isStorable(QDateTime()));
    EXPECT_FALSE(IsoDate::isStorable(QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)));
}
