/*
 * Puts a real statistics model on a scripted source, so a page can be checked after each single
 * reading. Settings or source values the model should start with go in before make(), and make()
 * must run before tick().
 */
#pragma once

#include "Stats/StatsModel.h"

#include "Platform/UserDefaults.h"
#include "Stats/FakeReadingSource.h"
#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace velmora::test {

// A statistics model over a fake source, for the pages' tests: tick() feeds
// one reading and waits until it is applied.
struct PageFixture {
    TestFolder folder;
    std::unique_ptr<QSettings> defaults = UserDefaults::open(folder.file("defaults.json"));
    std::shared_ptr<FakeReadingSource> source = std::make_shared<FakeReadingSource>();
    std::unique_ptr<app::StatsModel> model;

    void make()
    {
        // The longest gap keeps the timer out of the way between ticks.
        defaults->setValue("stats.interval", 60);
        model = std::make_unique<app::StatsModel>(*defaults, source);
    }
    void tick(const app::StatsReading& reading)
    {
        source->queue(reading);
        int applied = 0;
        const auto connection = QObject::connect(model.get(), &app::StatsModel::updated, [&] { ++applied; });
        // refresh() does nothing on a stopped model, so the first tick starts it instead.
        if (model->isRunning())
            model->refresh();
        else
            model->start();
        EXPECT_TRUE(waitFor([&] { return applied > 0; }));
        QObject::disconnect(connection);
    }
    ~PageFixture()
    {
        if (model)
            model->stop();
    }
};

} // namespace velmora::test
