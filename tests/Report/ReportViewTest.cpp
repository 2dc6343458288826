/*
 * Checks the report page against a model with a fixed time zone and clock, so that month names and
 * month borders come out the same on each machine. Every test builds a view on the fixture's
 * model, drives it through the model or the month picker, and reads the widgets back. Entries are
 * set before the view is built, while a report error set later must still reach the open view.
 */
#include "Report/ReportModel.h"
#include "Report/ReportView.h"

#include "Design/Card.h"
#include "Design/FittedLabel.h"
#include "Design/StatTile.h"
#include "Design/SymbolIcon.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {

constexpr qint64 MB = 1'000'000;
// One hour east of UTC: local() takes noon in this zone and returns 11:00 UTC on the same day.
const QTimeZone calendar(3600);

QDateTime local(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), calendar).toUTC();
}

QStringList labels(const QWidget* widget)
{
    // The texts keep the order in which findChildren walks the widget tree, and the breakdown test
    // compares that order too.
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

class ReportViewTest : public ::testing::Test {
protected:
    // The default locale belongs to the whole process and the expected texts are US English, so
    // TearDown puts the system locale back for later tests.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // The clock stands in June 2024, so June is the current month and is offered even without
    // entries.
    ReportModel model{calendar, [] { return local(2024, 6, 10); }};
};

} // namespace

TEST_F(ReportViewTest, AnEmptyMonthShowsZeroAndNoBreakdown)
{
    ReportView view(model);
    ASSERT_EQ(view.monthPicker()->count(), 1);
    EXPECT_EQ(view.monthPicker()->currentText(), QStringLiteral("June 2024"));
    EXPECT_EQ(view.summaryTitle()->text(), QStringLiteral("You cleaned up Zero KB"));
    EXPECT_EQ(view.summaryLine()->text(),
              QStringLiteral("Nothing yet this month. Use Free Up Space or Clean Browsers, and it shows up here."));
    EXPECT_EQ(view.itemsTile()->valueLabel()->text(), QStringLiteral("0"));
    EXPECT_EQ(view.itemsTile()->titleLabel()->text(), QStringLiteral("Items removed"));
    EXPECT_EQ(view.allTimeTile()->titleLabel()->text(), QStringLiteral("Since you started"));
    EXPECT_EQ(view.breakdownCard(), nullptr);
    EXPECT_EQ(view.errorCard(), nullptr);
    for (const char* symbol : {"trash.fill", "sum"})
        EXPECT_FALSE(SymbolIcon::resourcePath(QString::fromLatin1(symbol)).isEmpty()) << symbol;
}

TEST_F(ReportViewTest, ChoosingAMonthShowsItsFiguresAndBreakdown)
{
    // Both entries lie in May, so the picker holds June at index 0 and May at index 1. The sums
    // expected below are 30 + 10 = 40 MB and 4 + 1 = 5 items.
    model.setEntries({SavingsEntry{local(2024, 5, 3), 30 * MB, 4, SavingsSource::browsers},
                      SavingsEntry{local(2024, 5, 9), 10 * MB, 1, SavingsSource::cleaner}});
    ReportView view(model);
    ASSERT_EQ(view.monthPicker()->count(), 2);
    EXPECT_EQ(view.monthPicker()->itemText(1), QStringLiteral("May 2024"));

    view.monthPicker()->setCurrentIndex(1);
    EXPECT_EQ(model.month(), MonthlyReport::monthStart(local(2024, 5, 1), calendar));
    EXPECT_EQ(view.summaryTitle()->text(), QStringLiteral("You cleaned up 40 MB"));
    EXPECT_EQ(view.summaryLine()->text(), QStringLiteral("Your first month with results."));
    EXPECT_EQ(view.itemsTile()->valueLabel()->text(), QStringLiteral("5"));
    EXPECT_EQ(view.allTimeTile()->valueLabel()->text(), QStringLiteral("40 MB"));
    ASSERT_NE(view.breakdownCard(), nullptr);
    const QStringList texts = labels(view.breakdownCard());
    EXPECT_EQ(texts, (QStringList{"WHERE IT CAME FROM", "Browsers", "30 MB", "Junk and caches", "10 MB"}))
        << texts.join(u'|').toStdString();
    const QList<QProgressBar*> bars = view.breakdownCard()->findChildren<QProgressBar*>();
    ASSERT_EQ(bars.size(), 2);
    // Browsers hold 30 of 40 MB, three quarters. Multiplying crosswise avoids integer division and
    // works for whatever maximum the bar uses.
    EXPECT_EQ(bars[0]->value() * 4, bars[0]->maximum() * 3);
}

TEST_F(ReportViewTest, AReadErrorShowsAboveThePicker)
{
    ReportView view(model);
    model.setReportError(QStringLiteral("The monthly report could not be read: damaged"));
    ASSERT_NE(view.errorCard(), nullptr);
    EXPECT_TRUE(labels(view.errorCard()).contains(QStringLiteral("The monthly report could not be read: damaged")));
    model.setReportError(std::nullopt);
    EXPECT_EQ(view.errorCard(), nullptr);
}
