#include "Files/LocalDates.h"

#include "Support/PathOverride.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <random>

using namespace velmora;

namespace {

QDateTime utc(int year, int month, int day, int hour = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::UTC);
}

} // namespace

// The dates must be those of QDateTime::toLocalTime() in every zone, most of
// all around midnight on days whose offset changes: clocks set forward over
// midnight (São Paulo, 2018), set back over it so that an hour is dated twice
// (São Paulo and Beirut), a whole day skipped (Apia, 2011-12-30), half-hour
// shifts (Lord Howe, St John's) and the zones furthest from UTC.
TEST(LocalDates, AgreeWithQtsLocalTimeInEveryZone)
{
    const QList<QDateTime> aroundMidnightOf = {
        utc(2018, 11, 4), utc(2017, 2, 19), utc(2020, 10, 25), utc(2011, 12, 30), utc(2024, 1, 1),
        utc(2023, 10, 1), utc(2023, 4, 2),  utc(1970, 1, 1),   utc(1901, 12, 14), utc(2099, 12, 31),
    };
    for (const char* zone : {"UTC", "Europe/Sofia", "America/Sao_Paulo", "Asia/Beirut", "Pacific/Apia",
                             "Australia/Lord_Howe", "America/St_Johns", "Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        SCOPED_TRACE(zone);
        const test::ZoneOverride override(zone);
        LocalDates dates; // one for all instants: the offsets it keeps for days are reused
        const auto check = [&](const QDateTime& when) {
            ASSERT_EQ(dates.dateOf(when).toString(Qt::ISODate).toStdString(),
                      when.toLocalTime().date().toString(Qt::ISODate).toStdString())
                << when.toString(Qt::ISODateWithMs).toStdString();
        };
        // Every ten minutes over three days around each day of interest.
        for (const QDateTime& day : aroundMidnightOf) {
            for (qint64 minutes = -36 * 60; minutes <= 36 * 60; minutes += 10)
                check(day.addSecs(minutes * 60));
            check(day.addMSecs(-1));
        }
        std::mt19937_64 random(7);
        std::uniform_int_distribution<qint64> anyTime(utc(1900, 1, 1).toMSecsSinceEpoch(),
                                                     utc(2100, 1, 1).toMSecsSinceEpoch());
        for (int i = 0; i < 2000; ++i)
            check(QDateTime::fromMSecsSinceEpoch(anyTime(random), Qt::UTC));
        EXPECT_FALSE(dates.dateOf(QDateTime()).isValid());
    }
}
