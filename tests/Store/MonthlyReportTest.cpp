#include "Store/MonthlyReport.h"

#include "Support/PathOverride.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace velmora;

namespace {

QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

SavingsEntry entry(const QDateTime& date, qint64 bytes, SavingsSource source = SavingsSource::cleaner,
                   qint64 items = 1)
{
    return SavingsEntry {date, bytes, items, source};
}

// Months are cut in the system time zone, set here to a zone with daylight
// saving time and an offset from UTC (UTC+2, UTC+3 in summer).
class MonthlyReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_zone.emplace("Europe/Sofia");
        m_calendar = QTimeZone::systemTimeZone();
        ASSERT_EQ(m_calendar.id(), QByteArray("Europe/Sofia"));
    }

    void TearDown() override { m_zone.reset(); }

    QTimeZone m_calendar;

private:
    std::optional<test::ZoneOverride> m_zone;
};

} // namespace

TEST_F(MonthlyReportTest, MonthsBeginAtLocalMidnightOfTheFirst)
{
    struct Case {
        const char* name;
        QDateTime date;
        QDateTime expected;
    };
    const Case cases[] = {
        {"last second of January", utc(2025, 1, 31, 21, 59, 59), utc(2024, 12, 31, 22)},
        {"first second of February", utc(2025, 1, 31, 22), utc(2025, 1, 31, 22)},
        {"summer month starts at 21:00 UTC", utc(2025, 7, 15, 12), utc(2025, 6, 30, 21)},
        {"month after the spring change", utc(2025, 3, 31, 20, 59, 59), utc(2025, 2, 28, 22)},
        {"April, first instant", utc(2025, 3, 31, 21), utc(2025, 3, 31, 21)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MonthlyReport::monthStart(c.date, m_calendar), c.expected);
    }

    const MonthlyReport january =
        MonthlyReport::build({entry(utc(2025, 1, 31, 21, 59, 59), 3), entry(utc(2025, 1, 31, 22), 5)},
                             utc(2025, 1, 10), m_calendar);
    EXPECT_EQ(january.bytes, 3);
    EXPECT_EQ(january.allTimeBytes, 8);
}

TEST_F(MonthlyReportTest, MidnightInsideAClockChangeGivesTheFirstInstantAfterIt)
{
    // Pakistan moved its clocks from 00:00 to 01:00 on 1 June 2008.
    const QTimeZone karachi("Asia/Karachi");
    EXPECT_EQ(MonthlyReport::monthStart(utc(2008, 6, 10), karachi), utc(2008, 5, 31, 19));
    EXPECT_EQ(MonthlyReport::monthStart(utc(2008, 5, 31, 18, 59, 59), karachi), utc(2008, 4, 30, 19));
}

TEST_F(MonthlyReportTest, BuildSumsTheMonthAndSortsSourcesLargestFirst)
{
    const QList<SavingsEntry> entries {
        entry(utc(2025, 1, 20), 7, SavingsSource::browsers, 2),         // January
        entry(utc(2025, 2, 1), 20, SavingsSource::cleaner, 1),          // February from here
        entry(utc(2025, 2, 3), 30, SavingsSource::browsers, 4),
        entry(utc(2025, 2, 4), 20, SavingsSource::duplicates, 2),
        entry(utc(2025, 2, 5), 30, SavingsSource::duplicates, 3),
        entry(utc(2025, 2, 6), 80, SavingsSource::uninstaller, 1),
        entry(utc(2025, 2, 7), 20, SavingsSource::browsers, 5),
        entry(utc(2025, 3, 2), 1000, SavingsSource::cleaner, 9),       // March
    };
    const MonthlyReport report = MonthlyReport::build(entries, utc(2025, 2, 14, 13, 5), m_calendar);

    MonthlyReport expected;
    expected.month = utc(2025, 1, 31, 22);
    expected.bytes = 200;
    expected.items = 16;
    // browsers 50 and duplicates 50 tie and keep the order of the sources.
    expected.bySource = {{SavingsSource::uninstaller, 80},
                         {SavingsSource::browsers, 50},
                         {SavingsSource::duplicates, 50},
                         {SavingsSource::cleaner, 20}};
    expected.previousMonthBytes = 7;
    expected.allTimeBytes = 1207;
    EXPECT_EQ(report, expected);
}

TEST_F(MonthlyReportTest, SourcesWithoutBytesHaveNoRow)
{
    const QList<SavingsEntry> entries {
        entry(utc(2025, 5, 2), 40, SavingsSource::duplicates),
        entry(utc(2025, 5, 3), 0, SavingsSource::browsers),
        entry(utc(2025, 5, 4), 5, SavingsSource::cleaner),
        entry(utc(2025, 5, 5), -5, SavingsSource::cleaner),
    };
    const MonthlyReport report = MonthlyReport::build(entries, utc(2025, 5, 20), m_calendar);
    EXPECT_EQ(report.bySource, (QList<SourceBytes> {{SavingsSource::duplicates, 40}}));
    EXPECT_EQ(report.bytes, 40);
    EXPECT_EQ(report.items, 4);
    EXPECT_EQ(report.previousMonthBytes, 0);
}

TEST_F(MonthlyReportTest, SumsStopAtTheEndOfTheRange)
{
    const qint64 huge = std::numeric_limits<qint64>::max() - 1;
    const MonthlyReport report = MonthlyReport::build(
        {entry(utc(2025, 5, 2), huge), entry(utc(2025, 5, 3), huge)}, utc(2025, 5, 2), m_calendar);
    EXPECT_EQ(report.bytes, std::numeric_limits<qint64>::max());
    EXPECT_EQ(report.allTimeBytes, std::numeric_limits<qint64>::max());
}

TEST_F(MonthlyReportTest, MonthsListsRecordedMonthsAndTheCurrentOneNewestFirst)
{
    const QDateTime now = utc(2025, 5, 10);
    EXPECT_EQ(MonthlyReport::months({}, now, m_calendar), QList<QDateTime> {utc(2025, 4, 30, 21)});

    const QList<SavingsEntry> entries {
        entry(utc(2025, 3, 5), 1),
        entry(utc(2025, 1, 3), 1),
        entry(utc(2025, 3, 28), 1),
        entry(utc(2025, 1, 31, 22), 1), // already February here
    };
    EXPECT_EQ(MonthlyReport::months(entries, now, m_calendar),
              (QList<QDateTime> {utc(2025, 4, 30, 21), utc(2025, 2, 28, 22), utc(2025, 1, 31, 22),
                                 utc(2024, 12, 31, 22)}));
}

TEST_F(MonthlyReportTest, AnnouncesTheFinishedMonthOnceWhenItFreedSomething)
{
    const QDateTime february = utc(2025, 1, 31, 22);
    const QDateTime firstOfMarch = utc(2025, 2, 28, 22, 0, 1);
    const QList<SavingsEntry> entries {entry(utc(2025, 2, 10), 2), entry(utc(2025, 2, 20), 3)};

    const std::optional<MonthlyReport> report =
        MonthlyReport::toAnnounce(entries, std::nullopt, firstOfMarch, m_calendar);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->month, february);
    EXPECT_EQ(report->bytes, 5);

    struct Case {
        const char* name;
        QList<SavingsEntry> entries;
        std::optional<QDateTime> lastAnnounced;
    };
    const Case none[] = {
        {"announced at the start of February", entries, february},
        {"announced later", entries, utc(2025, 2, 15)},
        {"February freed 0 bytes", {entry(utc(2025, 2, 10), 0)}, std::nullopt},
        {"nothing recorded", {}, std::nullopt},
    };
    for (const Case& c : none) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MonthlyReport::toAnnounce(c.entries, c.lastAnnounced, firstOfMarch, m_calendar), std::nullopt);
    }
    // January was announced: February is still due.
    EXPECT_EQ(MonthlyReport::toAnnounce(entries, utc(2024, 12, 31, 22), firstOfMarch, m_calendar), report);
}

TEST_F(MonthlyReportTest, AnnouncesEachOfThreeConsecutiveMonths)
{
    const QList<SavingsEntry> entries {
        entry(utc(2025, 1, 15), 10), // January
        entry(utc(2025, 2, 15), 20), // February
        entry(utc(2025, 3, 15), 30), // March
    };
    // The caller keeps the month it announced, as the alerts do.
    std::optional<QDateTime> lastAnnounced;
    struct Check {
        QDateTime now;
        std::optional<qint64> announcedBytes;
    };
    const Check checks[] = {
        {utc(2025, 2, 3, 8), 10},        // January
        {utc(2025, 2, 20, 8), std::nullopt},
        {utc(2025, 3, 1, 8), 20},        // February
        {utc(2025, 3, 28, 8), std::nullopt},
        {utc(2025, 4, 2, 8), 30},        // March
        {utc(2025, 4, 29, 8), std::nullopt},
    };
    for (const Check& check : checks) {
        SCOPED_TRACE(check.now.toString(Qt::ISODate).toStdString());
        const std::optional<MonthlyReport> report =
            MonthlyReport::toAnnounce(entries, lastAnnounced, check.now, m_calendar);
        EXPECT_EQ(report ? std::optional<qint64>(report->bytes) : std::nullopt, check.announcedBytes);
        if (report)
            lastAnnounced = report->month;
    }
}
