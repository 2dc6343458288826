#pragma once

#include <QObject>

#include <memory>
#include <optional>

namespace velmora::app {

class AlertsModel;
class AppModel;
class BrowserModel;
class CleanerModel;
class DiskHealthModel;
class FullCheckModel;
class HealthMonitor;
class MailModel;
class NetworkModel;
class OrganizerModel;
class StartupModel;
class StatsModel;
class UninstallerModel;
struct NetworkEngines;

// The tools' models, one of each for the application's run: each is made on
// its first call over the application's services, owned here and destroyed
// with this object, Check Everything first (it drives five of the others).
// Also routes what the application asks of a tool: a recorded saving has the
// alerts model read the ledger again, a notification's folder is analysed by
// the organizer. Must be destroyed before `app`. Main thread only.
class ToolModels : public QObject {
    Q_OBJECT
public:
    explicit ToolModels(AppModel& app, QObject* parent = nullptr);
    ~ToolModels() override;

    AppModel& app() const { return m_app; }

    OrganizerModel& organizer();
    CleanerModel& cleaner();
    BrowserModel& browsers();
    StartupModel& startup();
    UninstallerModel& uninstaller();
    MailModel& mail();
    StatsModel& stats();
    // The disk health screen's model, over the health services' disk readers.
    DiskHealthModel& diskHealth();
    HealthMonitor& health();
    // Over the health services' alert probe.
    AlertsModel& alerts();
    FullCheckModel& fullCheck();

    // The network screen's model is made over the engines given here (call
    // before its first use; until then the machine's readers with no outside
    // address).
    void setNetworkEngines(NetworkEngines engines);
    NetworkModel& network();

private:
    AppModel& m_app;
    std::unique_ptr<NetworkEngines> m_networkEngines;
    // Declared in the reverse order of their destruction.
    std::unique_ptr<NetworkModel> m_network;
    std::unique_ptr<DiskHealthModel> m_diskHealth;
    std::unique_ptr<OrganizerModel> m_organizer;
    std::unique_ptr<MailModel> m_mail;
    std::unique_ptr<StatsModel> m_stats;
    std::unique_ptr<AlertsModel> m_alerts;
    std::unique_ptr<HealthMonitor> m_health;
    std::unique_ptr<StartupModel> m_startup;
    std::unique_ptr<UninstallerModel> m_uninstaller;
    std::unique_ptr<BrowserModel> m_browsers;
    std::unique_ptr<CleanerModel> m_cleaner;
    // Last: it drives the models above and waits on their tasks, so it goes first.
    std::unique_ptr<FullCheckModel> m_fullCheck;
};

} // namespace velmora::app
