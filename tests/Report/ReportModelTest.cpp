/*
 * Checks the figures and sentences that ReportModel derives from savings entries, month by month.
 * The fixture gives the model a fixed calendar and a clock that reads the member now, so results
 * depend on neither the date nor the time zone of the machine. Tests supply entries through
 * setEntries, or through reload from a ledger file, pick a month with setMonth and read the texts
 * back.
 */
#include "Report/ReportModel.h"

#include "Store/DiagnosticsLog.h"
#include "Store/Localization.h"
#include "Store/SavingsLedger.h"

#include "Support/TestEnv.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::TestFolder;

namespace {

// Decimal units, in line with the expected texts: 2 * GB has to read "2 GB".
constexpr qint64 GB = 1'000'000'000;
constexpr qint64 MB = 1'000'000;

// Five hours behind UTC: the last minute of a month here is already the next
// month in UTC.
const QTimeZone calendar(-5 * 3600);

// Takes wall-clock time in the calendar above and returns it as UTC: 31 March 23:59 becomes 1
// April 04:59.
QDateTime local(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), calendar).toUTC();
}

SavingsEntry entry(const QDateTime& date, qint64 bytes, qint64 items, SavingsSource source)
{
    return SavingsEntry{date, bytes, items, source};
}

class ReportModelTest : public ::testing::Test {
protected:
    // Expected texts are compared literally, so number and month formats must not vary with the
    // machine's locale. The default is global to the process, hence the reset afterwards.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Declared before model, so it is already set when the model is constructed. The clock reads
    // it on each call, which lets a test move time forward by assigning to it.
    QDateTime now = local(2024, 4, 15);
    ReportModel model{calendar, [this] { return now; }};
};

} // namespace

TEST_F(ReportModelTest, NoEntriesOffersOnlyTheCurrentMonthWithNothingInIt)
{
    // A month is represented by the instant it begins in the calendar, here 1 April 05:00 UTC.
    EXPECT_EQ(model.month(), local(2024, 4, 1, 0));
    EXPECT_EQ(model.monthOptions(), QList<QDateTime>{local(2024, 4, 1, 0)});
    EXPECT_EQ(model.monthLabel(model.month()), QStringLiteral("April 2024"));
    EXPECT_EQ(model.summaryTitle(), QStringLiteral("You cleaned up Zero KB"));
    EXPECT_EQ(model.summaryLine(),
              QStringLiteral("Nothing yet this month. Use Free Up Space or Clean Browsers, and it shows up here."));
    EXPECT_EQ(model.itemsText(), QStringLiteral("0"));
    EXPECT_EQ(model.allTimeText(), QStringLiteral("Zero KB"));
    EXPECT_TRUE(model.breakdown().isEmpty());
}

TEST_F(ReportModelTest, TheSummaryLineDependsOnThisMonthAndTheMonthBefore)
{
    model.setEntries({entry(local(2024, 3, 10), 2 * GB, 4, SavingsSource::cleaner),
                      entry(local(2024, 1, 10), 500 * MB, 1, SavingsSource::browsers)});
    // Months without entries are left out, as February is here. April is offered although it is
    // empty, because it is the current month.
    EXPECT_EQ(model.monthOptions(),
              (QList<QDateTime>{local(2024, 4, 1, 0), local(2024, 3, 1, 0), local(2024, 1, 1, 0)}));

    struct Case {
        QDateTime month;
        const char* title;
        const char* line;
    };
    // The line looks only at the calendar month directly before: March counts as a first month
    // despite January's 500 MB, because February has nothing. An empty month gets the hint even
    // when the month before it had results.
    const Case cases[] = {
        {local(2024, 4, 1, 0), "You cleaned up Zero KB",
         "Nothing yet this month. Use Free Up Space or Clean Browsers, and it shows up here."},
        {local(2024, 3, 1, 0), "You cleaned up 2 GB", "Your first month with results."},
        {local(2024, 1, 1, 0), "You cleaned up 500 MB", "Your first month with results."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(model.monthLabel(c.month).toStdString());
        model.setMonth(c.month);
        EXPECT_EQ(model.summaryTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(model.summaryLine(), QString::fromUtf8(c.line));
        // The total is independent of the chosen month: 2 GB and 500 MB give 2.5 GB each time.
        EXPECT_EQ(model.allTimeText(), QStringLiteral("2.5 GB"));
    }

    QList<SavingsEntry> more = model.entries();
    more.append(entry(local(2024, 4, 2), 1 * GB, 2, SavingsSource::uninstaller));
    model.setEntries(more);
    // Any instant inside a month selects it; the 20th is brought back to the start of April.
    model.setMonth(local(2024, 4, 20));
    EXPECT_EQ(model.month(), local(2024, 4, 1, 0));
    EXPECT_EQ(model.summaryLine(), QStringLiteral("The month before: 2 GB"));
    EXPECT_EQ(model.itemsText(), QStringLiteral("2"));
}

TEST_F(ReportModelTest, SourcesAreSummedLargestFirstAndTiesKeepTheSourceOrder)
{
    // The entries are deliberately out of source order. The two cleaner entries add up to 100 MB,
    // which makes a three-way tie behind duplicates, and the month totals 600 MB, so 300 MB is a
    // fraction of 0.5.
    model.setEntries({
        entry(local(2024, 4, 3), 100 * MB, 1, SavingsSource::uninstaller),
        entry(local(2024, 4, 4), 300 * MB, 1, SavingsSource::duplicates),
        entry(local(2024, 4, 5), 100 * MB, 1, SavingsSource::browsers),
        entry(local(2024, 4, 6), 60 * MB, 1, SavingsSource::cleaner),
        entry(local(2024, 4, 7), 40 * MB, 2, SavingsSource::cleaner),
    });
    const QList<ReportModel::SourceLine> expected{
        {"Files and duplicates", "300 MB", 0.5},
        {"Junk and caches", "100 MB", 100.0 / 600},
        {"Browsers", "100 MB", 100.0 / 600},
        {"Removed apps", "100 MB", 100.0 / 600},
    };
    EXPECT_EQ(model.breakdown(), expected);
    EXPECT_EQ(model.itemsText(), QStringLiteral("6"));
}

TEST_F(ReportModelTest, ASourceThatFreedEverythingFillsItsBar)
{
    model.setEntries({entry(local(2024, 4, 3), 7 * MB, 3, SavingsSource::browsers)});
    ASSERT_EQ(model.breakdown().size(), 1);
    EXPECT_EQ(model.breakdown().first().fraction, 1.0);
}

TEST_F(ReportModelTest, AnEntryInTheLastMinuteOfAMonthCountsInThatMonthOfTheCalendar)
{
    model.setEntries({entry(local(2024, 3, 31, 23, 59), 5 * MB, 1, SavingsSource::cleaner)});
    // Confirms the premise: the stored date already lies in April, so a model that grouped by UTC
    // would put the entry in the wrong month.
    ASSERT_EQ(model.entries().first().date.date(), QDate(2024, 4, 1)); // April in UTC
    model.setMonth(local(2024, 3, 1, 0));
    EXPECT_EQ(model.summaryTitle(), QStringLiteral("You cleaned up 5 MB"));
    model.setMonth(local(2024, 4, 1, 0));
    EXPECT_EQ(model.summaryTitle(), QStringLiteral("You cleaned up Zero KB"));
}

TEST_F(ReportModelTest, AChosenMonthThatLosesItsEntriesStaysOffered)
{
    model.setEntries({entry(local(2024, 2, 10), 5 * MB, 1, SavingsSource::cleaner)});
    model.setMonth(local(2024, 2, 1, 0));
    // February now has no entries, but it is the chosen month and must stay in the list, between
    // the current month and January, which has entries.
    model.setEntries({entry(local(2024, 1, 10), 5 * MB, 1, SavingsSource::cleaner)});
    EXPECT_EQ(model.month(), local(2024, 2, 1, 0));
    EXPECT_EQ(model.monthOptions(),
              (QList<QDateTime>{local(2024, 4, 1, 0), local(2024, 2, 1, 0), local(2024, 1, 1, 0)}));

    // A new month begins while the page is open: it is offered first, the
    // chosen month stays.
    now = local(2024, 5, 1, 0, 30);
    // Only the clock has moved, with no new entries or selection, so the options have to be worked
    // out from the current time at each call.
    EXPECT_EQ(model.monthOptions().first(), local(2024, 5, 1, 0));
    EXPECT_EQ(model.month(), local(2024, 2, 1, 0));
}

TEST_F(ReportModelTest, AnUnreadableLedgerKeepsTheEarlierFiguresAndSaysSo)
{
    // The same file passes through three states: a valid ledger, unreadable text and a valid empty
    // list. The last two must be told apart, since only the first of them may keep the old
    // figures.
    TestFolder folder;
    DiagnosticsLog log;
    SavingsLedger ledger(folder.file(QStringLiteral("savings.json")));
    ledger.record(entry(local(2024, 4, 3), 7 * MB, 3, SavingsSource::browsers));
    model.reload(ledger, log);
    ASSERT_FALSE(model.reportError());
    ASSERT_EQ(model.summaryTitle(), QStringLiteral("You cleaned up 7 MB"));

    folder.write(QStringLiteral("savings.json"), "not json");
    model.reload(ledger, log);
    ASSERT_TRUE(model.reportError());
    // Only the beginning is compared, as the rest is the detail of the failure. The page and the
    // log use different wording for the same event.
    EXPECT_TRUE(model.reportError()->startsWith(QStringLiteral("The monthly report could not be read: ")));
    EXPECT_EQ(model.summaryTitle(), QStringLiteral("You cleaned up 7 MB"));
    const QList<LogEntry> errors = log.entries(LogLevel::error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first().category, QStringLiteral("savings"));
    EXPECT_TRUE(errors.first().message.startsWith(QStringLiteral("Could not read the monthly report: ")));

    // An empty list is a proper ledger, so the reload clears the error and the figures really drop
    // to zero.
    folder.write(QStringLiteral("savings.json"), "[]");
    model.reload(ledger, log);
    EXPECT_FALSE(model.reportError());
    EXPECT_EQ(model.summaryTitle(), QStringLiteral("You cleaned up Zero KB"));
}

// The month picker speaks the interface language, whatever the system's
// locale says.
TEST_F(ReportModelTest, MonthNamesFollowTheInterfaceLanguage)
{
    // The fixture has set the default locale to US English, so a Bulgarian month name can only
    // come from the loaded language.
    Localization::loadLanguage(QStringLiteral("bg"));
    EXPECT_EQ(model.monthLabel(local(2026, 12, 1, 0)), QStringLiteral("декември 2026"));
    // Also puts English back for tests that run later in the same process and compare English
    // texts.
    Localization::loadLanguage(QStringLiteral("en"));
    EXPECT_EQ(model.monthLabel(local(2026, 12, 1, 0)), QStringLiteral("December 2026"));
}
