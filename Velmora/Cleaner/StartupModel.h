#pragma once

#include "AppModel/TaskPool.h"
#include "Cleaning/StartupManager.h"
#include "Cleaning/StartupReport.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora::app {

class AppServices;

// The Startup Programs screen's state: the last report, the item being
// switched and the banners' texts. Scans and changes run the manager on the
// thread pool; one scan at a time (`isLoading`) and one change at a time
// (`changing`), a call meanwhile is ignored; a scan and a change may
// overlap. Each change writes one activity record and is followed by a fresh
// scan; `changing` clears only once that scan is published. Made once by
// ToolModels::startup() and kept for the run. Main thread only.
class StartupModel : public QObject {
    Q_OBJECT
public:
    static inline const QString toolID = QStringLiteral("startup_toggle");
    static inline const QString logCategory = QStringLiteral("startup");

    // The manager of this system (StartupManager::forThisSystem).
    explicit StartupModel(AppServices& app, QObject* parent = nullptr);
    StartupModel(AppServices& app, StartupManager manager, QObject* parent = nullptr);
    // Waits for the background work.
    ~StartupModel() override;

    const std::optional<StartupReport>& report() const { return m_report; }
    bool isLoading() const { return m_isLoading; }
    // The id of the item being switched.
    const std::optional<QString>& changing() const { return m_changing; }
    const std::optional<QString>& message() const { return m_message; }
    void setMessage(std::optional<QString> message);
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> message);

    // Starts a scan unless one runs; the banners of earlier changes go.
    void scan();
    // Switches `item` unless a change runs.
    void set(const StartupItem& item, bool enabled);
    // The latest scan started by scan(); finishes once its report is published.
    QFuture<void> work() const { return m_work; }

signals:
    void changed();

private:
    void finishChange(const StartupItem& item, bool enabled, const std::optional<QString>& failure,
                      const QDateTime& startedAt);

    AppServices& m_app;
    StartupManager m_manager;
    std::optional<StartupReport> m_report;
    bool m_isLoading = false;
    std::optional<QString> m_changing;
    std::optional<QString> m_message;
    std::optional<QString> m_errorMessage;
    QFuture<void> m_work;
    // Scans and changes; waited for on destruction.
    TaskPool m_pool;
};

} // namespace velmora::app
