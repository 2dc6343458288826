/*
 * Builds a run as a chain of callbacks. start() clears the state, decides which steps apply and
 * calls the first link; runStep() puts the cancel check and the progress marks around each step. A
 * step starts its tool's operation, gives the tool's future to whenFinished(), adds what it finds
 * to m_running and calls `next`. The last link is finish(), which publishes m_running as the
 * result. Each path through a step must call `next` exactly once: without it the run would stay
 * marked as running and the future from work() would not finish.
 */
#include "FullCheck/FullCheckModel.h"

#include "AppModel/AppServices.h"
#include "Cleaner/BrowserModel.h"
#include "Cleaner/CleanerModel.h"
#include "Cleaner/StartupModel.h"
#include "Cleaning/BrowserCleaner.h"
#include "Files/DiskSpace.h"
#include "Health/AlertsModel.h"
#include "Organizer/OrganizerModel.h"
#include "Platform/SystemTrash.h"
#include "Store/DiagnosticsLog.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"

#include <QDir>
#include <QPromise>

#include <memory>

namespace velmora::app {

namespace {

// Counts the selected items as junk, the others as items to check first.
template <typename Item>
void addUp(const QList<Item>& items, const QSet<QString>& selected, FullCheckModel::Result& result)
{
    // Selected items add only to the count, since junk() takes their bytes from the cleaner's own
    // total. With one of three items selected and the others 10 and 30 bytes, junkCount grows by
    // 1, checkFirstCount by 2 and checkFirstBytes by 40.
    for (const Item& item : items) {
        if (selected.contains(item.path)) {
            ++result.junkCount;
        } else {
            ++result.checkFirstCount;
            result.checkFirstBytes += item.sizeBytes;
        }
    }
}

// What a measurement on the pool hands back: the bytes or the failure text.
struct Measurement {
    qint64 bytes = 0;
    std::optional<QString> failure;
};

} // namespace

QList<FullCheckModel::Step> FullCheckModel::allSteps()
{
    return {Step::junk, Step::duplicates, Step::browsers, Step::startup, Step::health};
}

QString FullCheckModel::title(Step step)
{
    switch (step) {
    case Step::junk:
        return L("Junk and caches");
    case Step::duplicates:
        return L("Duplicate files");
    case Step::browsers:
        return L("Browsers");
    case Step::startup:
        return L("Startup programs");
    case Step::health:
        return L("Disk and battery");
    }
    return {};
}

// A default QFuture counts as cancelled, and a plain `then` on it would not run. The ready future
// lets callers chain on work() even before the first run.
FullCheckModel::FullCheckModel(AppServices& app, Tools tools, QObject* parent)
    : QObject(parent), m_app(app), m_tools(std::move(tools)), m_work(QtFuture::makeReadyFuture())
{
}

FullCheckModel::~FullCheckModel()
{
    // The stop request has to come before the wait, or destruction would block for the whole
    // remaining measurement.
    m_measureStop.request_stop();
    m_pool.waitForDone();
}

void FullCheckModel::setResult(std::optional<Result> result)
{
    if (result == m_result)
        return;
    m_result = std::move(result);
    emit changed();
}

void FullCheckModel::start()
{
    if (m_isRunning)
        return;
    m_isRunning = true;
    m_cancelled = false;
    m_done.clear();
    m_result.reset();
    m_running = Result();
    m_analysis.reset();
    // Shared because QPromise can only be moved, while the std::function that captures it must be
    // copyable.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Replaced before changed() is emitted, so a listener that calls work() gets this run's future
    // and not the previous one.
    m_work = promise->future();
    emit changed();

    // Read once, before any step: the folders decide which steps run.
    const bool browsersAllowed = m_tools.browsers().isAllowed();
    const bool hasRoots = !DirectoryAuthorizer(m_app.settings().authorizedDirectories).rootPaths().isEmpty();
    m_running.skippedFolders = !hasRoots;

    // The steps chained back to front: each one's continuation is the next.
    Next next = [this, promise] {
        // The result is published before the promise finishes, so whoever waits on work() finds it
        // in place.
        finish();
        promise->finish();
    };
    // Each lambda copies the `next` built so far, so assigning the variable again leaves the
    // earlier links intact. Without roots but with browsers allowed, the order of calls is
    // browsers, startup, health, finish.
    next = [this, next] { runStep(Step::health, [this](const Next& n) { health(n); }, next); };
    next = [this, next] { runStep(Step::startup, [this](const Next& n) { startup(n); }, next); };
    if (browsersAllowed)
        next = [this, next] { runStep(Step::browsers, [this](const Next& n) { browsers(n); }, next); };
    if (hasRoots) {
        next = [this, next] { runStep(Step::duplicates, [this](const Next& n) { duplicates(n); }, next); };
        next = [this, next] { runStep(Step::junk, [this](const Next& n) { junk(n); }, next); };
    }
    next();
}

void FullCheckModel::cancel()
{
    if (!m_isRunning)
        return;
    // This flag is what makes runStep() pass over the remaining steps; the calls below only
    // shorten the step under way.
    m_cancelled = true;
    m_tools.cleaner().cancelScan();
    // Only the analysis this run started, and only while the duplicates step
    // waits for it: whatever else the organizer runs is the user's own.
    if (m_current == Step::duplicates && m_analysis && !m_analysis->isFinished()) {
        OrganizerModel& organizer = m_tools.organizer();
        organizer.resume();
        organizer.cancel();
    }
    emit changed();
}

void FullCheckModel::runStep(Step step, const std::function<void(const Next&)>& work, const Next& next)
{
    // A cancelled run still walks the chain to its end, so that finish() is reached. If the cancel
    // comes during duplicates, that step's wait ends, browsers, startup and health are passed
    // over, and the sums gathered so far are published.
    if (m_cancelled) {
        next();
        return;
    }
    m_current = step;
    emit changed();
    work([this, step, next] {
        // Checked again because the cancel may have come while the step was working; such a step
        // is not marked as done.
        if (!m_cancelled) {
            m_done.insert(step);
            emit changed();
        }
        next();
    });
}

// Just one of the two callbacks runs, so `next` is called once. With `this` as context they run on
// the model's thread and are dropped once the model is gone.
void FullCheckModel::whenFinished(const QFuture<void>& task, const Next& next)
{
    // A cancelled handle (an absent one is cancelled too) runs no `then`
    // continuation, so its end is taken from onCanceled; the continuation
    // taking the future also runs for a handle that carries an exception.
    QFuture<void>(task)
        .then(this, [next](const QFuture<void>&) { next(); })
        .onCanceled(this, [next] { next(); });
}

void FullCheckModel::addProblem(Step step, const QString& message)
{
    m_running.problems.append(L("%@: %@", {title(step), message}));
}

void FullCheckModel::junk(const Next& next)
{
    CleanerModel& cleaner = m_tools.cleaner();
    // Does nothing while the tool is busy; its running work is waited for.
    cleaner.scan();
    whenFinished(cleaner.work(), [this, next] {
        const CleanerModel& cleaner = m_tools.cleaner();
        if (cleaner.errorMessage())
            addProblem(Step::junk, *cleaner.errorMessage());
        // Read only after the tool's work has ended. The same selection then sorts the items of
        // both lists, either of which may be absent.
        m_running.junkBytes = cleaner.selectedBytes();
        if (cleaner.report())
            addUp(cleaner.report()->items, cleaner.selected(), m_running);
        if (cleaner.junk())
            addUp(cleaner.junk()->items, cleaner.selected(), m_running);
        next();
    });
}

void FullCheckModel::duplicates(const Next& next)
{
    OrganizerModel& organizer = m_tools.organizer();
    // Idle before and busy after the call means that this call started the analysis. If the
    // organizer was already busy, m_analysis stays empty: the step still waits for that work, but
    // cancel() leaves it alone.
    const bool wasIdle = organizer.isIdle();
    // The authorised roots, narrowed to the organizer's own chosen ones; with
    // none left the organizer only sets its missing-folders error.
    organizer.analyze();
    if (wasIdle && !organizer.isIdle())
        m_analysis = organizer.task();
    whenFinished(organizer.task(), [this, next] {
        const OrganizerModel& organizer = m_tools.organizer();
        if (organizer.errorMessage())
            addProblem(Step::duplicates, *organizer.errorMessage());
        if (organizer.report()) {
            DiskSpaceTally space;
            for (const CleanupCandidate& candidate : organizer.report()->candidates) {
                // The report can hold candidates for other reasons too; only duplicates enter the
                // count and the bytes.
                if (candidate.reason != CleanupReason::duplicate)
                    continue;
                space.add(candidate.space());
                ++m_running.duplicateCount;
            }
            m_running.duplicateBytes += space.bytes();
        }
        next();
    });
}

// Works in two stages: the browser scan, then a measurement of the caches on the pool. The second
// starts only if the scan left a report; otherwise browserBytes stays 0 and the run goes on.
void FullCheckModel::browsers(const Next& next)
{
    BrowserModel& browsers = m_tools.browsers();
    browsers.scan();
    whenFinished(browsers.work(), [this, next] {
        const BrowserModel& browsers = m_tools.browsers();
        if (browsers.errorMessage())
            addProblem(Step::browsers, *browsers.errorMessage());
        if (!browsers.report()) {
            next();
            return;
        }
        // Every item the Free Up Space scan found, selected or not, so that
        // no cache is counted twice.
        QStringList excluded;
        const CleanerModel& cleaner = m_tools.cleaner();
        // Relies on junk coming before browsers in the chain, so that the cleaner's lists are
        // already filled when both steps run.
        if (cleaner.report()) {
            for (const TempFileItem& item : cleaner.report()->items)
                excluded.append(item.path);
        }
        if (cleaner.junk()) {
            for (const JunkItem& item : cleaner.junk()->items)
                excluded.append(item.path);
        }
        const BrowserReport report = *browsers.report();
        const QString home = QDir::homePath();
        const std::stop_token stop = m_measureStop.get_token();
        // The task gets copies of the report, paths and stop token and captures neither `this` nor
        // a tool model, as those belong to the main thread.
        QFuture<Measurement> measuring = m_pool.run([report, excluded, home, stop] {
            Measurement measurement;
            // Failures travel back as text inside the Measurement. An exception stored in the
            // future would skip the continuation below, which takes a plain value, and `next`
            // would not be called.
            try {
                const BrowserCleaner cleaner(home, std::make_shared<SystemTrash>(),
                                             BrowserCleaner::systemRunningCheck());
                measurement.bytes = cleaner.uniqueCacheBytes(report, excluded, stop);
            } catch (const ToolError& error) {
                measurement.failure = error.errorDescription();
            } catch (const std::exception& error) {
                measurement.failure = failureDescription(error);
            }
            return measurement;
        });
        measuring.then(this, [this, next](const Measurement& measurement) {
            if (measurement.failure) {
                addProblem(Step::browsers, *measurement.failure);
                m_app.log().error(QString::fromLatin1(logCategory),
                                  QStringLiteral("Browser caches could not be measured: ") + *measurement.failure);
            } else {
                m_running.browserBytes = measurement.bytes;
            }
            next();
        });
    });
}

void FullCheckModel::startup(const Next& next)
{
    StartupModel& startup = m_tools.startup();
    startup.scan();
    whenFinished(startup.work(), [this, next] {
        const StartupModel& startup = m_tools.startup();
        if (startup.report()) {
            m_running.startupOn = startup.report()->enabledCount();
            // A problem with the login items is listed in addition to the count, which is kept.
            if (startup.report()->loginItemsProblem)
                addProblem(Step::startup, startup.report()->loginItemsProblem->errorDescription());
        }
        next();
    });
}

void FullCheckModel::health(const Next& next)
{
    AlertsModel& alerts = m_tools.alerts();
    // While a check runs this leaves it in place; its end is waited for.
    alerts.check();
    whenFinished(alerts.work(), [this, next] {
        m_running.alerts = m_tools.alerts().current();
        next();
    });
}

// Ends finished and cancelled runs alike. All fields are set before the signal, so a listener sees
// the result together with a run that is over.
void FullCheckModel::finish()
{
    m_running.cancelled = m_cancelled;
    m_current.reset();
    m_isRunning = false;
    m_result = m_running;
    m_analysis.reset();
    emit changed();
}

} // namespace velmora::app
