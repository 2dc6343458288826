/*
 * Checks the model behind the health widget: which metrics it shows, how ticking one is stored,
 * and how it passes live-reading claims and metric selections to a health monitor. Choices are
 * read back from the fixture's defaults, while CountingHealth records what reaches the monitor.
 */
#include "Shell/Widget/WidgetModel.h"

#include "Support/AppFixture.h"
#include "Support/CountingHealth.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::AppFixture;
using velmora::test::CountingHealth;
using velmora::test::waitFor;

namespace {

using M = HealthMetric;

// The order of the members matters: defaults and model are both initialized from app, so app has
// to come first.
class WidgetModelTest : public ::testing::Test {
protected:
    AppFixture app;
    QSettings* defaults = app.defaults.get();
    WidgetModel model{*app.defaults, app.make()};
};

} // namespace

TEST_F(WidgetModelTest, WithoutAStoredChoiceTheDefaultFourAreShown)
{
    EXPECT_EQ(model.chosen(), (QList<HealthMetric>{M::freeSpace, M::ssdTemperature, M::battery, M::latency}));
    // A number is not a stored choice, so the default four apply. An empty text is one: it means
    // that no metric was picked.
    defaults->setValue(WidgetModel::metricsKey, 7);
    EXPECT_EQ(model.chosen(), (QList<HealthMetric>{M::freeSpace, M::ssdTemperature, M::battery, M::latency}));
    defaults->setValue(WidgetModel::metricsKey, QString());
    EXPECT_EQ(model.chosen(), QList<HealthMetric>{});
}

TEST_F(WidgetModelTest, TickingStoresTheChoiceInCanonicalOrder)
{
    defaults->setValue(WidgetModel::metricsKey, QStringLiteral("latency,freeSpace,,bogus,latency"));
    int changes = 0;
    QObject::connect(&model, &WidgetModel::chosenChanged, [&] { ++changes; });
    // The stored text decodes to freeSpace and latency; ssdWear goes between them, and the rewrite
    // drops the unusable names.
    model.setChosen(M::ssdWear, true);
    EXPECT_EQ(defaults->value(WidgetModel::metricsKey).toString(), QStringLiteral("freeSpace,ssdWear,latency"));
    EXPECT_EQ(changes, 1);

    model.setChosen(M::crashes, true);
    model.setChosen(M::crashes, true);
    EXPECT_EQ(defaults->value(WidgetModel::metricsKey).toString(),
              QStringLiteral("freeSpace,ssdWear,latency,crashes"));

    for (HealthMetric metric : allCases<HealthMetric>())
        model.setChosen(metric, false);
    // An empty text is stored and the key is not removed, since an absent key would bring the
    // default four back.
    EXPECT_EQ(defaults->value(WidgetModel::metricsKey), QVariant(QString()));
    EXPECT_TRUE(model.chosen().isEmpty());
}

TEST_F(WidgetModelTest, ClaimsOnLiveReadingsGoToTheMonitor)
{
    model.startLive(); // no monitor yet: nothing to claim
    CountingHealth health;
    model.setHealth(&health);
    model.startLive();
    model.startLive();
    EXPECT_EQ(health.clients, 2);
    model.stopLive();
    model.stopLive();
    // One stop more than there were starts: the count must end at 0 and not at -1.
    model.stopLive();
    EXPECT_EQ(health.clients, 0);
}

TEST_F(WidgetModelTest, ShowingAMetricOpensTheToolFirstAndSelectsTheMetricAfterADelay)
{
    CountingHealth health;
    model.setHealth(&health);
    model.showInApp(SidebarItem::insights, M::battery);
    EXPECT_EQ(app.model->selection(), SidebarItem::insights);
    // The tool opens at once, but the metric must still be unset here, as it follows only after
    // the delay.
    EXPECT_FALSE(health.selected);
    ASSERT_TRUE(waitFor([&] { return health.selected.has_value(); }));
    EXPECT_EQ(health.selected, M::battery);

    health.selected.reset();
    // Without a metric only the tool opens. The earlier selection was reset so that a new one
    // would be noticed.
    model.showInApp(SidebarItem::home);
    EXPECT_EQ(app.model->selection(), SidebarItem::home);
    QCoreApplication::processEvents();
    EXPECT_FALSE(health.selected);
}
