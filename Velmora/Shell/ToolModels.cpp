/*
 * Hands out the tools' models, with each accessor building its model on the first call and
 * returning the same object from then on. Some models take the application model itself, while
 * others get just the parts they need, such as the user defaults, disk readers or network engines.
 * Two application signals are routed through the same accessors, so a signal may be what first
 * creates a model.
 */
#include "Shell/ToolModels.h"

#include "AppModel/AppModel.h"
#include "Cleaner/BrowserModel.h"
#include "Cleaner/CleanerModel.h"
#include "Cleaner/StartupModel.h"
#include "FullCheck/FullCheckModel.h"
#include "Health/AlertsModel.h"
#include "Health/DiskHealthModel.h"
#include "Health/HealthMonitor.h"
#include "Mail/MailModel.h"
#include "Network/NetworkModel.h"
#include "Organizer/OrganizerModel.h"
#include "Stats/StatsModel.h"
#include "Stats/SystemReadingSource.h"
#include "System/HealthHistoryStore.h"
#include "Uninstaller/UninstallerModel.h"

namespace velmora::app {

ToolModels::ToolModels(AppModel& app, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
    // Both handlers go through the accessor, so they work even if the tool has not been opened
    // yet. Passing this as context ends the connections with this object, although the application
    // model lives on.
    connect(&m_app, &AppServices::savingsRecorded, this, [this] { alerts().reloadEntries(); });
    connect(&m_app, &AppServices::folderAnalysisRequested, this,
            [this](const QString& folder) { organizer().analyzeOnly(folder); });
}

// Defined here because the header only forward-declares the models, and unique_ptr needs complete
// types to delete them.
ToolModels::~ToolModels() = default;

OrganizerModel& ToolModels::organizer()
{
    if (!m_organizer)
        m_organizer = std::make_unique<OrganizerModel>(m_app);
    return *m_organizer;
}

CleanerModel& ToolModels::cleaner()
{
    if (!m_cleaner)
        m_cleaner = std::make_unique<CleanerModel>(m_app);
    return *m_cleaner;
}

BrowserModel& ToolModels::browsers()
{
    if (!m_browsers)
        m_browsers = std::make_unique<BrowserModel>(m_app);
    return *m_browsers;
}

StartupModel& ToolModels::startup()
{
    if (!m_startup)
        m_startup = std::make_unique<StartupModel>(m_app);
    return *m_startup;
}

UninstallerModel& ToolModels::uninstaller()
{
    if (!m_uninstaller)
        m_uninstaller = std::make_unique<UninstallerModel>(m_app);
    return *m_uninstaller;
}

MailModel& ToolModels::mail()
{
    if (!m_mail)
        m_mail = std::make_unique<MailModel>(m_app);
    return *m_mail;
}

StatsModel& ToolModels::stats()
{
    if (!m_stats)
        m_stats = std::make_unique<StatsModel>(m_app.userDefaults(), std::make_shared<SystemReadingSource>());
    return *m_stats;
}

DiskHealthModel& ToolModels::diskHealth()
{
    if (!m_diskHealth) {
        const HealthServices& health = m_app.healthServices();
        const QString historyFile = m_app.healthHistoryPath();
        DiskHealthModel::Sources sources;
        sources.readDisks = health.readDisks;
        sources.homeDisks = health.homeDisks;
        // Opens the store anew on each call, so entries written since the last one are seen. The
        // lambda holds the path itself and does not depend on this object.
        sources.history = [historyFile] { return HealthHistoryStore(historyFile).load(); };
        sources.homeFreeBytes = health.homeFreeBytes;
        sources.now = health.now;
        m_diskHealth = std::make_unique<DiskHealthModel>(std::move(sources));
    }
    return *m_diskHealth;
}

HealthMonitor& ToolModels::health()
{
    if (!m_health)
        m_health = std::make_unique<HealthMonitor>(m_app);
    return *m_health;
}

AlertsModel& ToolModels::alerts()
{
    if (!m_alerts)
        m_alerts = std::make_unique<AlertsModel>(m_app, m_app.healthServices().alerts);
    return *m_alerts;
}

FullCheckModel& ToolModels::fullCheck()
{
    if (!m_fullCheck) {
        FullCheckModel::Tools tools;
        // Functions rather than references, so handing the tools over does not create them. The
        // explicit reference return types matter: a lambda without one would return the model by
        // value.
        tools.cleaner = [this]() -> CleanerModel& { return cleaner(); };
        tools.organizer = [this]() -> OrganizerModel& { return organizer(); };
        tools.browsers = [this]() -> BrowserModel& { return browsers(); };
        tools.startup = [this]() -> StartupModel& { return startup(); };
        tools.alerts = [this]() -> AlertsModel& { return alerts(); };
        m_fullCheck = std::make_unique<FullCheckModel>(m_app, std::move(tools));
    }
    return *m_fullCheck;
}

void ToolModels::setNetworkEngines(NetworkEngines engines)
{
    // The model is built over the object held in m_networkEngines, and replacing that later would
    // destroy the engines it was given. The assertion is active in debug builds.
    Q_ASSERT(!m_network);
    m_networkEngines = std::make_unique<NetworkEngines>(std::move(engines));
}

NetworkModel& ToolModels::network()
{
    if (!m_network) {
        if (!m_networkEngines)
            m_networkEngines = std::make_unique<NetworkEngines>(NetworkEngines::live(NetworkEndpoints{}));
        // m_networkEngines is declared before m_network, so the engines are destroyed after the
        // model made over them.
        m_network = std::make_unique<NetworkModel>(*m_networkEngines);
    }
    return *m_network;
}

} // namespace velmora::app
