#pragma once

#include "AppModel/AppModel.h"
#include "Files/SettingsStore.h"
#include "Platform/UserDefaults.h"
#include "Shell/ToolModels.h"
#include "Store/DiagnosticsLog.h"
#include "Support/FixtureHealth.h"
#include "Support/TestEnv.h"

#include <QSettings>

#include <memory>

namespace velmora::test {

// An application model over its own test folder: private user defaults, a
// database under the folder's data home, a quiet log.
struct AppFixture {
    TestFolder folder;
    DiagnosticsLog log{DiagnosticsLog::sharedCapacity, LogLevel::debug, false};
    std::unique_ptr<QSettings> defaults = UserDefaults::open(folder.file(QStringLiteral("defaults.json")));
    QString databasePath = folder.home() + QStringLiteral("/.local/share/Velmora/assistant.sqlite");
    // What the health screens read: fixtures, never this machine.
    app::HealthServices health = fixtureHealth();
    std::unique_ptr<app::AppModel> model;
    // The tools' models over `model`, made with it; they go before it.
    std::unique_ptr<app::ToolModels> tools;

    // Builds the model and the tools' models over what the folder holds now:
    // store settings or break the database first.
    app::AppModel& make()
    {
        tools.reset();
        model = std::make_unique<app::AppModel>(std::make_unique<SettingsStore>(*defaults, log), databasePath, log,
                                                 health);
        tools = std::make_unique<app::ToolModels>(*model);
        return *model;
    }

    // Builds the model as a user who finished the welcome guide and allowed
    // `folders` would have it.
    app::AppModel& makeOnboarded(const QStringList& folders = {})
    {
        AppSettings settings;
        settings.hasCompletedOnboarding = true;
        settings.authorizedDirectories = folders;
        storeSettings(settings);
        return make();
    }

    // Stores `settings` where the model will load them from.
    void storeSettings(const AppSettings& settings)
    {
        SettingsStore(*defaults, log).save(settings);
    }

    // The messages logged at `level` in `category`.
    QStringList logged(LogLevel level, const QString& category) const
    {
        QStringList messages;
        for (const LogEntry& entry : log.entries()) {
            if (entry.level == level && entry.category == category)
                messages.append(entry.message);
        }
        return messages;
    }
};

} // namespace velmora::test
