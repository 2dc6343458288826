#pragma once

#include "AppModel/TaskPool.h"
#include "System/HealthAlert.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>
#include <stop_token>

namespace velmora::app {

class AlertsModel;
class AppServices;
class BrowserModel;
class CleanerModel;
class OrganizerModel;
class StartupModel;

// Check Everything: asks five tool models, one after the other, to scan
// (Free Up Space, the organizer's analysis, browsers, startup programs,
// alerts), waits for each model's own task handle, reads what the model
// published and sums it up in one Result. It moves and removes nothing:
// the findings stay in the tool models, where the results panel opens them.
// Made once by ToolModels::fullCheck(); holds the application's services
// and reaches the five tool models through `Tools`, owning neither. Main thread only; waits never block: each step continues from
// its tool's task handle through a continuation on the main thread, which
// may run inside the call when the task has already ended.
class FullCheckModel : public QObject {
    Q_OBJECT
public:
    // In the order of the run and of the progress list.
    enum class Step { junk, duplicates, browsers, startup, health };

    // Every step in case order.
    static QList<Step> allSteps();
    // The step's name as shown ("Junk and caches", …), translated.
    static QString title(Step step);

    struct Result {
        qint64 junkBytes = 0;
        qint64 junkCount = 0;
        // What the Free Up Space scan found but did not select: the items
        // marked "check first", not counted in the total.
        qint64 checkFirstBytes = 0;
        qint64 checkFirstCount = 0;
        qint64 duplicateBytes = 0;
        qint64 duplicateCount = 0;
        qint64 browserBytes = 0;
        qint64 startupOn = 0;
        QList<HealthAlert> alerts;
        // No usable authorised folder: junk and duplicates were skipped.
        bool skippedFolders = false;
        // One "<step title>: <failure>" line per failure met, in step order.
        QStringList problems;
        bool cancelled = false;

        // Junk, duplicate and browser bytes: what the headline adds up.
        qint64 totalBytes() const { return junkBytes + duplicateBytes + browserBytes; }

        bool operator==(const Result&) const = default;
    };

    static constexpr auto logCategory = "check";

    // The five tool models the check drives, each made on its first call
    // and outliving this model.
    struct Tools {
        std::function<CleanerModel&()> cleaner;
        std::function<OrganizerModel&()> organizer;
        std::function<BrowserModel&()> browsers;
        std::function<StartupModel&()> startup;
        std::function<AlertsModel&()> alerts;
    };

    FullCheckModel(AppServices& app, Tools tools, QObject* parent = nullptr);
    // Stops a running cache measurement and waits for it; its result is
    // dropped.
    ~FullCheckModel() override;

    // The step under way; absent between runs.
    std::optional<Step> current() const { return m_current; }
    // The steps of the current or last run whose work ended uncancelled.
    const std::set<Step>& done() const { return m_done; }
    bool isDone(Step step) const { return m_done.count(step) > 0; }
    // The summary of the last run; absent during a run, before the first
    // and once dismissed.
    const std::optional<Result>& result() const { return m_result; }
    // The panel's close button passes none.
    void setResult(std::optional<Result> result);
    bool isRunning() const { return m_isRunning; }
    bool isCancelled() const { return m_cancelled; }
    const Tools& tools() const { return m_tools; }

    // Starts a run unless one is under way; returns at once.
    void start();
    // Stops the Free Up Space scan and the analysis this run started (only
    // while the duplicates step waits for it: a move, an undo, a removal or
    // an analysis the user started is left alone); a step that is under way
    // otherwise finishes and the steps after it are skipped.
    void cancel();
    // Finishes when the last run has published its result; finished before
    // the first run.
    QFuture<void> work() const { return m_work; }

signals:
    // Any published field changed.
    void changed();

private:
    using Next = std::function<void()>;

    // Runs `step` unless the run was cancelled, then `next`. `work` starts
    // the tool's operation and calls its argument once the tool is done.
    void runStep(Step step, const std::function<void(const Next&)>& work, const Next& next);
    // Calls `next` on the main thread once `task` has ended (cancelled
    // handles included); possibly inside this call.
    void whenFinished(const QFuture<void>& task, const Next& next);

    void junk(const Next& next);
    void duplicates(const Next& next);
    void browsers(const Next& next);
    void startup(const Next& next);
    void health(const Next& next);
    void finish();
    void addProblem(Step step, const QString& message);

    AppServices& m_app;
    Tools m_tools;
    std::optional<Step> m_current;
    std::set<Step> m_done;
    std::optional<Result> m_result;
    bool m_isRunning = false;
    bool m_cancelled = false;
    QFuture<void> m_work;
    // The result the run fills step by step; published at its end.
    Result m_running;
    // The organizer analysis this run started; unfinished exactly while
    // that analysis is still the organizer's current work.
    std::optional<QFuture<void>> m_analysis;
    // Stops the browser cache measurement when the model goes.
    std::stop_source m_measureStop;
    // The browser cache measurement; waited for on destruction.
    TaskPool m_pool;
};

} // namespace velmora::app
