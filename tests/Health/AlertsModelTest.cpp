/*
 * Runs AlertsModel checks over a fixture probe, a clock the test moves and a notification server
 * on a private bus, then compares what was published, posted, logged and stored. A check publishes
 * what the probe found, posts the alerts that are due, and announces last month's savings. Two
 * stored values carry the memory between checks: alerts.lastSent maps alert ids to posting times,
 * and report.lastAnnounced holds the month announced last. Tests set the probe and `now` first and
 * then call runCheck(), which returns after the server has handled the postings, so its calls can
 * be counted at once. The last test works on the application's own alerts model instead.
 */
#include "Health/AlertsModel.h"

#include "Health/AlertsFixture.h"
#include "Store/SavingsLedger.h"

#include <QTimer>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace velmora::app {
namespace {

using test::alert;
using test::FakeNotificationServer;
using test::waitFor;

// 10 March 2026, 09:00 UTC, so "last month" is February until a test moves the clock.
const QDateTime kStart = test::kAlertsStart;

// Adds two views of what a check leaves behind: the log lines about sent alerts and the stored
// posting times.
class AlertsModelTest : public test::AlertsFixture {
protected:
    QStringList sent() const { return app.logged(LogLevel::info, QStringLiteral("alerts")); }
    // toMap() gives an empty map for a missing key and for a value of another kind too, so a test
    // that must tell these apart also asks contains().
    QVariantMap storedLastSent() { return defaults().value(QStringLiteral("alerts.lastSent")).toMap(); }
};

TEST_F(AlertsModelTest, AnAlertIsPostedAtOnceThenAfterItsRepeatPeriod)
{
    // Periods are in seconds: 3 x 86,400 = 259,200 for a warning, 86,400 for a critical alert.
    struct Case {
        const char* name;
        HealthSeverity severity;
        qint64 period;
    } cases[] = {
        {"warning: three days", HealthSeverity::warning, 259'200},
        {"critical: one day", HealthSeverity::critical, 86'400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.log.clear();
        // The first case leaves a posting time for the same id, and the clock goes back to kStart
        // for the second. Without this removal the alert would not count as new.
        defaults().remove(QStringLiteral("alerts.lastSent"));
        // The server keeps its calls from one case to the next, so the counts are taken relative
        // to this one.
        const qsizetype before = server->calls().size();
        const QDateTime first = kStart;
        now = first;
        probe.set({alert("disk-health", c.severity, HealthAlert::Target::diskHealth)});

        runCheck();
        EXPECT_EQ(model->current(), QList<HealthAlert>{alert("disk-health", c.severity, HealthAlert::Target::diskHealth)});
        EXPECT_EQ(model->checkedAt(), first);
        EXPECT_FALSE(model->isChecking());
        ASSERT_EQ(server->calls().size(), before + 1);
        const FakeNotificationServer::Call posted = server->calls().last();
        EXPECT_EQ(posted.summary, QStringLiteral("Title of disk-health"));
        EXPECT_EQ(posted.body, QStringLiteral("Body of disk-health"));
        EXPECT_EQ(sent(), QStringList{QStringLiteral("Alert sent: disk-health")});
        EXPECT_EQ(storedLastSent(), (QVariantMap{{QStringLiteral("disk-health"), QStringLiteral("2026-03-10T09:00:00.000Z")}}));

        // Hourly checks up to a second before the period post nothing.
        now = first.addSecs(3600);
        runCheck();
        // For the warning this is 13 March, 08:59:59; one second later the alert is due.
        now = first.addSecs(c.period - 1);
        runCheck();
        EXPECT_EQ(server->calls().size(), before + 1);
        EXPECT_EQ(sent().size(), 1);

        // At the period it is posted again, replacing the earlier notification.
        now = first.addSecs(c.period);
        runCheck();
        ASSERT_EQ(server->calls().size(), before + 2);
        EXPECT_EQ(server->calls().last().replacesId, posted.answeredId);
        EXPECT_EQ(sent().size(), 2);
        // The period now runs from this second posting, so the stored time has moved on to 13
        // March, 09:00 for the warning and 11 March, 09:00 for the critical alert.
        EXPECT_EQ(storedLastSent().value(QStringLiteral("disk-health")).toString(),
                  now.toString(Qt::ISODateWithMs));
    }

    // A click opens the section of the alert's target.
    app.model->setSelection(SidebarItem::home);
    // The click travels back over the bus, so the selection changes some time after this call.
    // Starting from home shows that the click made the change.
    server->invoke(server->calls().last().answeredId);
    ASSERT_TRUE(waitFor([&] { return app.model->selection() == SidebarItem::diskHealth; }));
}

TEST_F(AlertsModelTest, AConditionThatClearedIsPostedAgainAtOnceAndOthersArePruned)
{
    probe.set({alert("disk-low", HealthSeverity::warning), alert("battery", HealthSeverity::warning)});
    runCheck();
    EXPECT_EQ(sent(), (QStringList{QStringLiteral("Alert sent: disk-low"), QStringLiteral("Alert sent: battery")}));

    // The battery condition clears: its time goes, the other's stays.
    now = kStart.addSecs(3600);
    // disk-low is an hour old and not due again, so its stored time must stay at 09:00 and not
    // move to 10:00.
    probe.set({alert("disk-low", HealthSeverity::warning)});
    runCheck();
    EXPECT_EQ(storedLastSent(),
              (QVariantMap{{QStringLiteral("disk-low"), QStringLiteral("2026-03-10T09:00:00.000Z")}}));

    // Nothing holds: the pass prunes everything and writes the empty table.
    now = kStart.addSecs(7200);
    probe.set({});
    runCheck();
    // Tells an empty table that was written from a key that was removed; storedLastSent() reads
    // the same for both.
    EXPECT_TRUE(defaults().contains(QStringLiteral("alerts.lastSent")));
    EXPECT_EQ(storedLastSent(), QVariantMap());
    EXPECT_TRUE(model->current().isEmpty());

    // Back an hour later: posted at once, however recent the last posting.
    now = kStart.addSecs(10'800);
    // Three hours after the first posting is well inside the three days of a warning. It is posted
    // all the same, because pruning removed its time: two earlier postings plus this one make
    // three.
    probe.set({alert("disk-low", HealthSeverity::warning)});
    runCheck();
    EXPECT_EQ(sent().size(), 3);
    EXPECT_EQ(sent().last(), QStringLiteral("Alert sent: disk-low"));
    EXPECT_EQ(server->calls().size(), 3);
}

TEST_F(AlertsModelTest, SwitchedOffAChecksPublishesButPostsAnnouncesAndStoresNothing)
{
    // A saving in February gives the check a report to announce, so the silence below is due to
    // the switch.
    app.model->savings().record({QDateTime(QDate(2026, 2, 14), QTime(10, 0), Qt::UTC), 2'000'000'000, 4,
                                 SavingsSource::cleaner});
    // The probe does not report battery, so a check that posts would prune this entry. Finding it
    // unchanged shows that the table was not touched.
    const QVariantMap earlier{{QStringLiteral("battery"), QStringLiteral("2026-03-01T00:00:00.000Z")}};
    defaults().setValue(QStringLiteral("alerts.lastSent"), earlier);
    probe.set({alert("disk-full", HealthSeverity::critical)});

    // Switching off starts no check of its own: the probe has not been called yet.
    model->setEnabled(false);
    EXPECT_FALSE(model->isChecking());
    EXPECT_EQ(probe.calls(), 0);
    EXPECT_EQ(defaults().value(QStringLiteral("alerts.enabled")), QVariant(false));

    runCheck();
    EXPECT_EQ(model->current().size(), 1);
    EXPECT_EQ(model->checkedAt(), kStart);
    EXPECT_TRUE(server->calls().isEmpty());
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(storedLastSent(), earlier);
    EXPECT_FALSE(defaults().contains(QStringLiteral("report.lastAnnounced")));

    // A model made later reads the switch as stored.
    EXPECT_FALSE(makeModel()->enabled());

    // Switching on checks at once, and that check posts.
    model->setEnabled(true);
    // The check has already begun when setEnabled() returns. As runCheck() did not start it, the
    // test has to wait and flush by itself.
    EXPECT_TRUE(model->isChecking());
    ASSERT_TRUE(waitFor([&] { return model->work().isFinished(); }));
    flush();
    EXPECT_EQ(defaults().value(QStringLiteral("alerts.enabled")), QVariant(true));
    // The alert comes first and the report after it.
    ASSERT_EQ(server->calls().size(), 2);
    EXPECT_EQ(server->calls()[0].summary, QStringLiteral("Title of disk-full"));
    EXPECT_EQ(server->calls()[1].summary, QStringLiteral("Your report for February"));
    // One call from the check while switched off, one from switching on.
    EXPECT_EQ(probe.calls(), 2);
}

TEST_F(AlertsModelTest, TheStoredSwitchIsOnUnlessItIsTheBooleanFalse)
{
    // The kind of the stored value matters, not what it converts to: QVariant would turn both the
    // text "false" and 0 into false, yet they leave the alerts on.
    struct Case {
        const char* name;
        std::optional<QVariant> stored;
        bool enabled;
    } cases[] = {
        {"missing", std::nullopt, true},
        {"true", QVariant(true), true},
        {"false", QVariant(false), false},
        {"the text false", QVariant(QStringLiteral("false")), true},
        {"zero", QVariant(0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            defaults().setValue(QStringLiteral("alerts.enabled"), *c.stored);
        else
            defaults().remove(QStringLiteral("alerts.enabled"));
        // The switch is read when a model is made, so each case needs a new one.
        EXPECT_EQ(makeModel()->enabled(), c.enabled);
    }
}

TEST_F(AlertsModelTest, TheLastMonthIsAnnouncedOnceAndAnEmptyMonthIsTriedAgain)
{
    // Nothing freed in February: nothing announced, nothing stored.
    app.model->savings().record({QDateTime(QDate(2026, 1, 20), QTime(10, 0), Qt::UTC), 7'000'000, 1,
                                 SavingsSource::browsers});
    runCheck();
    EXPECT_TRUE(server->calls().isEmpty());
    EXPECT_FALSE(defaults().contains(QStringLiteral("report.lastAnnounced")));
    // The January saving was read, so the silence comes from February being empty and not from a
    // missing ledger. As no month was stored, the next check tries again.
    EXPECT_EQ(model->entries().size(), 1);

    // A saving dated in February turns up: the next check announces it.
    app.model->savings().record({QDateTime(QDate(2026, 2, 28), QTime(23, 59), Qt::UTC), 1'500'000'000, 3,
                                 SavingsSource::cleaner});
    now = kStart.addSecs(3600);
    runCheck();
    ASSERT_EQ(server->calls().size(), 1);
    EXPECT_EQ(server->calls()[0].summary, QStringLiteral("Your report for February"));
    EXPECT_EQ(server->calls()[0].body, QStringLiteral("You cleaned up 1.5 GB last month. Click to see the details."));
    // What is stored is the start of the month announced, not the time of the check.
    EXPECT_EQ(defaults().value(QStringLiteral("report.lastAnnounced")), QVariant(QStringLiteral("2026-02-01T00:00:00.000Z")));
    EXPECT_EQ(model->entries().size(), 2);

    // Later checks in March announce it no more.
    now = QDateTime(QDate(2026, 3, 31), QTime(23, 0), Qt::UTC);
    // Three weeks later, but February is still the last month and is already stored as announced.
    runCheck();
    EXPECT_EQ(server->calls().size(), 1);

    // In April, March's savings; a click opens the report.
    app.model->savings().record({QDateTime(QDate(2026, 3, 31), QTime(22, 0), Qt::UTC), 800'000'000, 1,
                                 SavingsSource::uninstaller});
    // Half an hour into April in UTC, the zone the fixture's clock uses, so the saving from 22:00
    // the evening before now belongs to last month.
    now = QDateTime(QDate(2026, 4, 1), QTime(0, 30), Qt::UTC);
    runCheck();
    ASSERT_EQ(server->calls().size(), 2);
    EXPECT_EQ(server->calls()[1].summary, QStringLiteral("Your report for March"));
    // The new report takes the place of the February notification, using the id the server gave
    // for it.
    EXPECT_EQ(server->calls()[1].replacesId, server->calls()[0].answeredId);
    EXPECT_EQ(defaults().value(QStringLiteral("report.lastAnnounced")), QVariant(QStringLiteral("2026-03-01T00:00:00.000Z")));
    server->invoke(server->calls()[1].answeredId);
    ASSERT_TRUE(waitFor([&] { return app.model->selection() == SidebarItem::report; }));
}

TEST_F(AlertsModelTest, AStoredTableOfAnotherKindIsReplaced)
{
    struct Case {
        const char* name;
        QVariant stored;
    } cases[] = {
        {"text", QVariant(QStringLiteral("disk-low"))},
        {"number", QVariant(5)},
        {"list", QVariant(QVariantList{QStringLiteral("disk-low")})},
        {"entry that is no date", QVariant(QVariantMap{{QStringLiteral("disk-low"), QStringLiteral("yesterday")}})},
        {"entry that is a number", QVariant(QVariantMap{{QStringLiteral("disk-low"), 12}})},
    };
    probe.set({alert("disk-low", HealthSeverity::warning)});
    int day = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases are one day apart, less than the three days of a warning. A posting in each of
        // them therefore comes from the unusable stored value and not from a period that ran out.
        now = kStart.addDays(day++);
        defaults().setValue(QStringLiteral("alerts.lastSent"), c.stored);
        const qsizetype before = server->calls().size();
        runCheck();
        EXPECT_EQ(server->calls().size(), before + 1);
        // The whole value is replaced by a proper table with the time of this check.
        EXPECT_EQ(storedLastSent(),
                  (QVariantMap{{QStringLiteral("disk-low"), now.toString(Qt::ISODateWithMs)}}));
    }
}

TEST_F(AlertsModelTest, StartTwiceKeepsOneHourlyTimer)
{
    // Recorded straight into the ledger, so the model learns of it when start() reads the entries.
    app.model->savings().record({kStart.addDays(-1), 1'000, 1, SavingsSource::cleaner});
    EXPECT_EQ(model->timer(), nullptr);
    model->start();
    model->start();
    EXPECT_EQ(model->entries().size(), 1);
    ASSERT_NE(model->timer(), nullptr);
    // Counts the child timers as well, since timer() would not reveal a second one left running
    // beside it.
    EXPECT_EQ(model->findChildren<QTimer*>().size(), 1);
    EXPECT_EQ(model->timer()->interval(), 3'600'000);
    EXPECT_TRUE(model->timer()->isActive());
    ASSERT_TRUE(waitFor([&] { return model->work().isFinished(); }));
    // The two calls to start() led to a single check.
    EXPECT_EQ(probe.calls(), 1);

    // Each firing checks again.
    model->timer()->setInterval(1);
    // With an interval of 1 ms the timer may fire more than once before the test looks, hence at
    // least 2.
    ASSERT_TRUE(waitFor([&] { return probe.calls() >= 2; }));
    // Stopped before the wait, or another firing could begin a new check. The wait then lets the
    // last one finish before the fixture is taken down.
    model->timer()->stop();
    ASSERT_TRUE(waitFor([&] { return model->work().isFinished(); }));
}

TEST_F(AlertsModelTest, ACheckDuringACheckLeavesTheRunningOne)
{
    probe.hold();
    probe.set({alert("disk-full", HealthSeverity::critical)});
    // Before the first check, work() already counts as finished, so waiting on it is allowed at
    // any time.
    EXPECT_TRUE(model->work().isFinished());
    model->check();
    // A copy of a QFuture follows the same work, so this one keeps watching the first check even
    // if work() were to hand out another.
    const QFuture<void> running = model->work();
    EXPECT_TRUE(model->isChecking());
    model->check();
    // The second call neither ends the blocked check nor puts a finished future in its place.
    EXPECT_FALSE(model->work().isFinished());
    EXPECT_FALSE(running.isFinished());

    probe.release();
    ASSERT_TRUE(waitFor([&] { return running.isFinished(); }));
    // The second call's waiter finished with the same check: one probe, one posting.
    EXPECT_TRUE(model->work().isFinished());
    flush();
    EXPECT_EQ(probe.calls(), 1);
    EXPECT_EQ(server->calls().size(), 1);
    EXPECT_FALSE(model->isChecking());
}

TEST_F(AlertsModelTest, AnUnreadableLedgerKeepsTheEntriesAndSaysSo)
{
    app.model->savings().record({kStart.addDays(-1), 1'000, 1, SavingsSource::cleaner});
    // record() on the ledger does not tell the model, so the entries have to be read again.
    model->reloadEntries();
    ASSERT_EQ(model->entries().size(), 1);
    EXPECT_EQ(model->reportError(), std::nullopt);

    // JSON that breaks off in the middle, so the next read fails.
    app.folder.write(QStringLiteral("home/.local/share/Velmora/savings.json"), "[{\"broken\"");
    model->reloadEntries();
    EXPECT_EQ(model->entries().size(), 1);
    ASSERT_TRUE(model->reportError().has_value());
    EXPECT_TRUE(model->reportError()->startsWith(QStringLiteral("The monthly report could not be read: ")));
    const QStringList logged = app.logged(LogLevel::error, QStringLiteral("savings"));
    ASSERT_EQ(logged.size(), 1);
    // The log line and the message shown have different openings but must give the same reason;
    // mid() cuts the shown opening off to compare the rest.
    EXPECT_EQ(logged.first(), QStringLiteral("Could not read the monthly report: ") +
                                  model->reportError()->mid(QStringLiteral("The monthly report could not be read: ").size()));

    // A check still runs on the entries read before.
    runCheck();
    EXPECT_FALSE(model->isChecking());
}

// Uses the application's own alerts model, with no bus or watch service set up by the test.
// recordSavings() has to bring the entry across by itself, before it returns and without a check.
TEST(AlertsModelApp, ARecordedSavingReachesTheAlertsModel)
{
    test::AppFixture app;
    AppModel& model = app.make();
    EXPECT_TRUE(app.tools->alerts().entries().isEmpty());
    model.recordSavings(4'096, 2, SavingsSource::browsers);
    ASSERT_EQ(app.tools->alerts().entries().size(), 1);
    EXPECT_EQ(app.tools->alerts().entries().first().bytes, 4'096);

    // A failed record leaves the model's entries as they were.
    app.folder.write(QStringLiteral("home/.local/share/Velmora/savings.json"), "not json");
    model.recordSavings(1'000, 1, SavingsSource::cleaner);
    EXPECT_EQ(app.tools->alerts().entries().size(), 1);
    // The failed record is logged once as an error but is not reported as a monthly report that
    // could not be read.
    EXPECT_EQ(app.tools->alerts().reportError(), std::nullopt);
    EXPECT_EQ(app.logged(LogLevel::error, QStringLiteral("savings")).size(), 1);
}

} // namespace
} // namespace velmora::app
