/*
 * Checks the figures and texts of the home page without any widget. The card builders are static
 * functions of their input, so tables of cases feed them directly; models built on injected
 * readers then show that the same results follow from the clock, disk, settings, insights and
 * alerts. Tests change a variable behind such a reader and ask again: the greeting is worked out
 * at each call, while the disk reading is kept until refreshDisk(). The changed and navigate
 * signals are recorded to see what a page would be told.
 */
#include "Shell/HomeModel.h"

#include "Store/ByteCountFormatter.h"
#include "Support/SettingsRecorder.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {

// Local time, because the greeting goes by the hour on the user's clock; the tests vary only hour
// and minute.
QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 14), QTime(hour, minute), Qt::LocalTime);
}

// Free space comes first, the total second. A DiskSpace built without Values stands for a disk
// that could not be read, which is different from one with a total of 0.
DiskSpace disk(qint64 free, qint64 total)
{
    return DiskSpace{DiskSpace::Values{free, total}};
}

} // namespace

TEST(HomeModel, GreetingChangesAtFiveTwelveAndEighteen)
{
    // Each border is tried from both sides: 4:59 is still evening and 5:00 is morning, 11:59 is
    // morning and 12:00 afternoon, 17:59 is afternoon and 18:00 evening. The evening runs across
    // midnight, so 0:00 is greeted like 23:59.
    const struct {
        int hour, minute;
        const char* greeting;
    } cases[] = {
        {0, 0, "Good evening"},   {4, 59, "Good evening"},    {5, 0, "Good morning"},
        {11, 59, "Good morning"}, {12, 0, "Good afternoon"}, {17, 59, "Good afternoon"},
        {18, 0, "Good evening"},  {23, 59, "Good evening"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1:%2").arg(c.hour).arg(c.minute).toStdString());
        EXPECT_EQ(HomeModel::greeting(at(c.hour, c.minute)), QString::fromUtf8(c.greeting));
    }

    test::SettingsRecorder recorder;
    // The clock captures this variable by reference. Moving it after the model is built shows that
    // the greeting is not stored at construction.
    QDateTime now = at(4, 59);
    HomeModel model(recorder.access(), [&now] { return now; }, [] { return DiskSpace{}; });
    EXPECT_EQ(model.greeting(), QStringLiteral("Good evening"));
    now = at(5, 0);
    EXPECT_EQ(model.greeting(), QStringLiteral("Good morning"));
}

TEST(HomeModel, FreeSpaceCardWarnsBelowATenthOnly)
{
    const qint64 gb = 1000LL * 1000 * 1000;
    const struct {
        const char* name;
        DiskSpace disk;
        // Set only when less than a tenth is free: 10 of 100 GB is exactly a tenth and does not
        // warn, and neither does 0 of 0.
        bool warning;
        // Hidden only when the disk could not be read; a total of 0 still shows a bar.
        bool bar;
        // The bar shows used space, not free space: 9 of 100 GB free gives 100 - 9 = 91. A total
        // of 0 and an unreadable disk both give 0 of 1, which keeps the bar's range above zero.
        qint64 barValue, barTotal;
    } cases[] = {
        {"9 % free", disk(9 * gb, 100 * gb), true, true, 91 * gb, 100 * gb},
        {"exactly 10 % free", disk(10 * gb, 100 * gb), false, true, 90 * gb, 100 * gb},
        {"half free", disk(50 * gb, 100 * gb), false, true, 50 * gb, 100 * gb},
        {"total 0", disk(0, 0), false, true, 0, 1},
        {"unreadable", DiskSpace{}, false, false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FreeSpaceCard card = HomeModel::freeSpaceCard(c.disk);
        EXPECT_EQ(card.warning, c.warning);
        // The button is tied to the warning, so the same flag is expected for both.
        EXPECT_EQ(card.showsFreeUpSpace, c.warning);
        EXPECT_EQ(card.showsBar, c.bar);
        EXPECT_EQ(card.barValue, c.barValue);
        EXPECT_EQ(card.barTotal, c.barTotal);
        if (c.disk.values)
            EXPECT_EQ(card.text, formatFileBytes(c.disk.values->free) + QStringLiteral(" free of ")
                                     + formatFileBytes(c.disk.values->total));
        else
            EXPECT_EQ(card.text, QStringLiteral("Unknown"));
    }
}

TEST(HomeModel, FreeUpSpaceOpensTheCleaner)
{
    test::SettingsRecorder recorder;
    HomeModel model(recorder.access(), [] { return QDateTime::currentDateTime(); }, [] { return DiskSpace{}; });
    QList<SidebarItem> targets;
    QObject::connect(&model, &HomeModel::navigate, [&targets](SidebarItem item) { targets.append(item); });
    model.freeUpSpace();
    // The direct call above gives the first cleaner entry. The four cards then add organizer,
    // cleaner, uninstaller and mail in their own order, so five targets are expected, with the
    // cleaner twice.
    for (const TaskCard& card : HomeModel::taskCards())
        model.openTask(card);
    EXPECT_EQ(targets, (QList<SidebarItem>{SidebarItem::cleaner, SidebarItem::organizer, SidebarItem::cleaner,
                                            SidebarItem::uninstaller, SidebarItem::mail}));
    const QList<TaskCard> cards = HomeModel::taskCards();
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[0].action, QStringLiteral("Start sorting"));
    EXPECT_EQ(cards[3].feature, Feature::mail);
}

TEST(HomeModel, DiskIsReadAtCreationAndOnEachRefresh)
{
    test::SettingsRecorder recorder;
    int reads = 0;
    // Every read reports one more free byte than the one before, so the free value tells which
    // read the model holds: 1 from construction, 2 from the refresh. If disk() read again by
    // itself, the first check would already see 2.
    HomeModel model(recorder.access(), [] { return QDateTime::currentDateTime(); },
                    [&reads] { return disk(++reads, 100); });
    EXPECT_EQ(model.disk(), disk(1, 100));
    int changes = 0;
    QObject::connect(&model, &HomeModel::changed, [&changes] { ++changes; });
    model.refreshDisk();
    EXPECT_EQ(model.disk(), disk(2, 100));
    EXPECT_EQ(changes, 1);
}

TEST(DiskSpace, ReadsTheVolumeAndIsAbsentWhenItCannotBeAsked)
{
    test::TestFolder folder;
    const DiskSpace home = DiskSpace::of(folder.home());
    ASSERT_TRUE(home.values.has_value());
    // Real figures differ between machines, so only their relations are checked.
    EXPECT_GT(home.values->total, 0);
    EXPECT_GE(home.values->free, 0);
    EXPECT_LE(home.values->free, home.values->total);
    const DiskSpace current = DiskSpace::current();
    ASSERT_TRUE(current.values.has_value());
    // Only the totals are compared, because free space can change between the two readings.
    EXPECT_EQ(current.values->total, home.values->total) << "the test home is the user's home";

    // A missing path and an empty one must give no values at all. Zeros would be taken for a
    // readable disk of size 0 and shown as figures, not as "Unknown".
    EXPECT_FALSE(DiskSpace::of(folder.file(QStringLiteral("missing/folder"))).values.has_value());
    EXPECT_FALSE(DiskSpace::of(QString()).values.has_value());

    // A folder behind one the user may not enter cannot be asked either.
    const QString locked = folder.mkdir(QStringLiteral("locked"));
    const QString inside = folder.mkdir(QStringLiteral("locked/inside"));
    test::openForOthers(folder.path());
    // The owner keeps all rights and others lose the right to enter, so the question has to be put
    // by an unprivileged process to be refused.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The answer comes back as a number: 1 if values were read, 0 if not, so 0 is the expected
    // result.
    const int status = test::runAsUnprivileged([&inside] {
        return DiskSpace::of(inside).values.has_value() ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(HomeModel::freeSpaceCard(DiskSpace::of(folder.file(QStringLiteral("missing")))).text,
              QStringLiteral("Unknown"));
}

TEST(HomeModel, FoldersCardCountsTheAuthorisedRoots)
{
    // Of four entries two count: the absolute path and the one under ~ stay, the relative and the
    // blank one are dropped. None and one have wordings of their own.
    const struct {
        const char* name;
        QStringList folders;
        int count;
        const char* text;
    } cases[] = {
        {"none", {}, 0, "None yet"},
        {"relative and blank entries dropped", {"/srv/a", "~/Documents", "relative/path", "  "}, 2, "2 folders"},
        {"one", {"~"}, 1, "1 folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FoldersCard card = HomeModel::foldersCard(c.folders);
        EXPECT_EQ(card.count, c.count);
        EXPECT_EQ(card.text, QString::fromUtf8(c.text));
    }

    test::SettingsRecorder recorder;
    HomeModel model(recorder.access(), [] { return QDateTime::currentDateTime(); }, [] { return DiskSpace{}; });
    EXPECT_EQ(model.foldersCard().count, 0);
    // The settings are changed behind the model's back, so settingsChanged() has to tell it, and
    // it passes that on as one changed signal.
    recorder.settings.authorizedDirectories = {QStringLiteral("/srv/a")};
    int changes = 0;
    QObject::connect(&model, &HomeModel::changed, [&changes] { ++changes; });
    model.settingsChanged();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.foldersCard().text, QStringLiteral("1 folder"));
}

TEST(HomeModel, TheBannerShowsTheFirstWarningAndTheCardCountsWarningsAndWorse)
{
    using S = HealthSeverity;
    const auto insight = [](const char* id, S severity) {
        return Insight{QString::fromLatin1(id), severity, QStringLiteral("title ") + QString::fromLatin1(id),
                       QStringLiteral("detail"), Insight::Action::none};
    };
    // Banner and card count differently. The first insight that is a warning or worse becomes the
    // banner, even if a critical one follows, and its "more" text counts all the others, infos
    // included. The card counts only warnings and criticals. Info, warning, info therefore gives
    // banner b, "+2 more" and a count of 1.
    const struct {
        const char* name;
        QList<Insight> insights;
        const char* banner; // id of the insight shown, none for no banner
        const char* more;
        int count;
        const char* text;
    } cases[] = {
        {"no insights", {}, nullptr, "", 0, "All good"},
        {"only good and info", {insight("a", S::good), insight("b", S::info)}, nullptr, "", 0, "All good"},
        {"a warning between infos",
         {insight("a", S::info), insight("b", S::warning), insight("c", S::info)}, "b", "+2 more", 1,
         "1 thing(s) to look at"},
        {"one critical alone", {insight("a", S::critical)}, "a", "", 1, "1 thing(s) to look at"},
        {"a warning before a critical", {insight("a", S::warning), insight("b", S::critical)}, "a", "+1 more", 2,
         "2 thing(s) to look at"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<InsightBanner> banner = HomeModel::insightBanner(c.insights);
        ASSERT_EQ(banner.has_value(), c.banner != nullptr);
        if (banner) {
            EXPECT_EQ(banner->insight.id, QString::fromLatin1(c.banner));
            // With a single insight this is 0, and the text is then empty instead of "+0 more".
            EXPECT_EQ(banner->others, c.insights.size() - 1);
            EXPECT_EQ(banner->more, QString::fromUtf8(c.more));
        }
        const HealthCard card = HomeModel::healthCard(c.insights);
        EXPECT_EQ(card.attentionCount, c.count);
        EXPECT_EQ(card.text, QString::fromUtf8(c.text));
    }

    // The model reads the insights as they stand and opens Insights.
    test::SettingsRecorder recorder;
    QList<Insight> insights;
    HomeModel model(
        recorder.access(), [] { return QDateTime::currentDateTime(); }, [] { return DiskSpace{}; },
        [&insights] { return insights; });
    EXPECT_FALSE(model.insightBanner());
    int changes = 0;
    QObject::connect(&model, &HomeModel::changed, [&changes] { ++changes; });
    insights = {insight("a", S::warning)};
    // The call carries no data; the new list reaches the model through the reader given at
    // construction.
    model.insightsChanged();
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(model.insightBanner());
    EXPECT_EQ(model.insightBanner()->insight.id, QStringLiteral("a"));
    EXPECT_EQ(model.healthCard().attentionCount, 1);
    QList<SidebarItem> targets;
    QObject::connect(&model, &HomeModel::navigate, [&targets](SidebarItem item) { targets.append(item); });
    model.openInsights();
    EXPECT_EQ(targets, QList<SidebarItem>{SidebarItem::insights});
}

// The health card counts what the alerts call critical too, once per thing:
// an insight that needs attention and opens the same screen already names it.
TEST(HomeModel, TheHealthCardCountsCriticalAlertsNoInsightNames)
{
    using S = HealthSeverity;
    using T = HealthAlert::Target;
    const auto alert = [](const char* id, S severity, T target) {
        return HealthAlert{QString::fromLatin1(id), severity, QStringLiteral("title"), QStringLiteral("body"), target};
    };
    const auto insight = [](const char* id, S severity, Insight::Action action) {
        return Insight{QString::fromLatin1(id), severity, QStringLiteral("title"), QStringLiteral("detail"), action};
    };
    // The count is the insights that are warnings or worse, plus the critical alerts whose target
    // none of those insights shares. In the last case the diskHealth insight counts 1 and covers
    // the diskHealth alert, and the freeUpSpace alert adds 1, which makes 2. An info insight
    // neither counts nor covers, so a full disk beside it still gives 1.
    struct Case {
        const char* name;
        QList<Insight> insights;
        QList<HealthAlert> alerts;
        int count;
        const char* text;
    } const cases[] = {
        {"a full disk and no insight", {}, {alert("disk-full", S::critical, T::freeUpSpace)}, 1,
         "1 thing(s) to look at"},
        {"a warning alert alone does not count", {}, {alert("disk-low", S::warning, T::freeUpSpace)}, 0, "All good"},
        {"the low-space insight names the full disk",
         {insight("space-low", S::warning, Insight::Action::freeUpSpace)},
         {alert("disk-full", S::critical, T::freeUpSpace)}, 1, "1 thing(s) to look at"},
        {"an info insight on space names nothing", {insight("space", S::info, Insight::Action::freeUpSpace)},
         {alert("disk-full", S::critical, T::freeUpSpace)}, 1, "1 thing(s) to look at"},
        {"a disk insight and a space alert are two things",
         {insight("disk-heat", S::warning, Insight::Action::diskHealth)},
         {alert("disk-full", S::critical, T::freeUpSpace), alert("disk-health", S::critical, T::diskHealth)}, 2,
         "2 thing(s) to look at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HealthCard card = HomeModel::healthCard(c.insights, c.alerts);
        EXPECT_EQ(card.attentionCount, c.count);
        EXPECT_EQ(card.text, QString::fromUtf8(c.text));
    }

    // The model reads the alerts as they stand.
    test::SettingsRecorder recorder;
    QList<HealthAlert> alerts;
    HomeModel model(
        recorder.access(), [] { return QDateTime::currentDateTime(); }, [] { return DiskSpace{}; },
        [] { return QList<Insight>{}; });
    model.setAlertsReader([&alerts] { return alerts; });
    EXPECT_EQ(model.healthCard().text, QStringLiteral("All good"));
    // Only the captured list changes between the two checks and no signal is sent, so healthCard()
    // has to run the reader each time it is called.
    alerts = {alert("disk-full", S::critical, T::freeUpSpace)};
    EXPECT_EQ(model.healthCard().text, QStringLiteral("1 thing(s) to look at"));
}
