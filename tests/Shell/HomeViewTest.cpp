#include "Shell/HomeView.h"

#include "Design/Brand.h"
#include "Design/SymbolIcon.h"
#include "Health/AlertsModel.h"
#include "Health/HealthMonitor.h"
#include "Health/MonitorFixture.h"
#include "Shell/HomeInsightBanner.h"
#include "Shell/HomeModel.h"
#include "Support/SettingsRecorder.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::app;

TEST(HomeView, FreeSpaceAndFolderCardsFollowTheModel)
{
    test::SettingsRecorder recorder;
    DiskSpace disk{DiskSpace::Values{9, 100}};
    HomeModel model(recorder.access(), [] { return QDateTime(QDate(2026, 1, 2), QTime(12, 0)); },
                    [&disk] { return disk; });
    HomeView view(&model);
    view.resize(1000, 800);
    view.show();

    EXPECT_EQ(view.greetingLabel()->text(), QStringLiteral("Good afternoon"));
    EXPECT_EQ(view.greetingLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(view.freeSpaceBar()->isVisible());
    EXPECT_EQ(view.freeSpaceBar()->value(), 910);
    EXPECT_TRUE(view.freeUpSpaceButton()->isVisible());
    QList<SidebarItem> opened;
    QObject::connect(&model, &HomeModel::navigate, [&opened](SidebarItem item) { opened.append(item); });
    view.freeUpSpaceButton()->click();
    EXPECT_EQ(opened, QList<SidebarItem>{SidebarItem::cleaner});
    EXPECT_EQ(view.foldersLabel()->text(), QStringLiteral("None yet"));

    disk = DiskSpace{};
    model.refreshDisk();
    EXPECT_EQ(view.freeSpaceLabel()->text(), QStringLiteral("Unknown"));
    EXPECT_FALSE(view.freeSpaceBar()->isVisible());
    EXPECT_FALSE(view.freeUpSpaceButton()->isVisible());

    recorder.settings.authorizedDirectories = {QStringLiteral("/srv/a"), QStringLiteral("/srv/b")};
    model.settingsChanged();
    EXPECT_EQ(view.foldersLabel()->text(), QStringLiteral("2 folders"));
}

// The health part of the page from the health monitor's own insights: a
// nearly full disk and a worn battery show in the banner and the card, and
// a healthy history shows neither.
TEST(HomeView, TheBannerAndTheHealthCardFollowTheMonitorsInsights)
{
    SystemSnapshot worn = test::reading(test::kNow, test::kBoot);
    worn.freeBytes = 3'000'000'000;
    worn.totalBytes = 500'000'000'000;
    worn.batteryMaxCapacityPercent = 70;
    worn.batteryCycles = 812;

    test::MonitorFixture f;
    f.storeHistory({worn});
    AppModel& app = f.make();
    HealthMonitor& monitor = f.tools->health();
    monitor.start();
    ASSERT_TRUE(test::MonitorFixture::checked(monitor));
    ASSERT_EQ(monitor.insights().size(), 2);
    std::unique_ptr<HomeView> view(HomeView::create(*f.tools, nullptr));
    view->resize(1000, 900);
    view->show();

    HomeInsightBanner* banner = view->insightBanner();
    ASSERT_FALSE(banner->isHidden());
    // Laid out as a card around its content, not as a one-line button.
    QCoreApplication::processEvents();
    EXPECT_GE(banner->height(), HomeInsightBanner::iconSize + 2 * 16);
    EXPECT_EQ(banner->titleLabel()->text(), QStringLiteral("Less than 10% of the disk is free"));
    EXPECT_EQ(banner->detailLabel()->text(), monitor.insights().first().detail);
    EXPECT_EQ(banner->moreLabel()->text(), QStringLiteral("+1 more"));
    EXPECT_EQ(banner->barColor(), SystemColor::orange());
    EXPECT_EQ(view->healthLabel()->text(), QStringLiteral("2 thing(s) to look at"));
    EXPECT_EQ(view->healthSymbol()->tint(), SystemColor::orange());

    banner->click();
    EXPECT_EQ(app.selection(), SidebarItem::insights);
    app.setSelection(SidebarItem::home);
    view->openInsightsButton()->click();
    EXPECT_EQ(app.selection(), SidebarItem::insights);

    // An hour later the probe reads a machine with room and no worn battery:
    // the page follows the new insights at once.
    f.now = test::kNow.addSecs(3600);
    monitor.check(false);
    ASSERT_TRUE(test::MonitorFixture::checked(monitor));
    ASSERT_TRUE(view->insightBanner()->isHidden());
    EXPECT_EQ(view->healthLabel()->text(), QStringLiteral("All good"));
    EXPECT_EQ(view->healthSymbol()->tint(), SystemColor::green());
}

// A history too young for insights beside a disk the alerts call almost
// full: the health card counts the critical alert instead of saying "All good".
TEST(HomeView, TheHealthCardCountsTheCriticalAlert)
{
    test::MonitorFixture f;
    f.health.alerts = [](const QDateTime&) {
        return QList<HealthAlert>{{QStringLiteral("disk-full"), HealthSeverity::critical,
                                   QStringLiteral("Your disk is almost full"), QStringLiteral("body"),
                                   HealthAlert::Target::freeUpSpace}};
    };
    f.make();
    HealthMonitor& monitor = f.tools->health();
    monitor.start();
    ASSERT_TRUE(test::MonitorFixture::checked(monitor));
    ASSERT_TRUE(monitor.insights().isEmpty());
    std::unique_ptr<HomeView> view(HomeView::create(*f.tools, nullptr));
    EXPECT_EQ(view->healthLabel()->text(), QStringLiteral("All good"));

    AlertsModel& alerts = f.tools->alerts();
    alerts.setEnabled(false); // published, not posted
    alerts.check();
    ASSERT_TRUE(test::waitFor([&] { return alerts.work().isFinished() && !alerts.current().isEmpty(); }));
    EXPECT_EQ(view->healthLabel()->text(), QStringLiteral("1 thing(s) to look at"));
    EXPECT_EQ(view->healthSymbol()->tint(), SystemColor::orange());
}
