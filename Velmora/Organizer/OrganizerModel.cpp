/*
 * Holds the current report, the selection and the phase, and runs analysis and file actions on a
 * worker pool. An analysis goes from analyze through the worker to a continuation on this object's
 * thread, where publish replaces the report and resets the selection. File actions share
 * runAction: the worker gets a new executor, a finish step turns the outcomes into texts, the
 * result is audited, and a new analysis normally follows. Members are changed on the object's own
 * thread; workers receive copies or shared pointers. Stale results are recognised by counters, one
 * for analysis runs and one for the undo batch.
 */
#include "Organizer/OrganizerModel.h"

#include "AppModel/AppServices.h"
#include "Files/DiskMap.h"
#include "Files/DiskSpace.h"
#include "Files/FileScanner.h"
#include "Files/PauseGate.h"
#include "Files/PlannedMove.h"
#include "Organizer/JunkItem.h"
#include "Organizer/JunkScanner.h"
#include "Organizer/Organizer.h"
#include "Organizer/OrganizerExecutor.h"
#include "Organizer/OrganizerPhase.h"
#include "Platform/ApplicationIdentity.h"
#include "Platform/SleepInhibitor.h"
#include "Platform/SystemTrash.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/DiagnosticsLog.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <optional>

namespace velmora::app {

namespace {

constexpr auto logCategory = "organizer";

// What the machine is kept awake for, as the desktop lists it.
namespace Activity {
constexpr auto analyze = "Analyzing files";
constexpr auto applyMoves = "Moving files";
constexpr auto undo = "Undoing file moves";
constexpr auto trash = "Moving files to the Trash";
constexpr auto trashFile = "Moving a file to the Trash";
constexpr auto trashJunk = "Moving caches to the Trash";
} // namespace Activity

namespace ToolID {
constexpr auto applyMoves = "organizer_apply_moves";
constexpr auto undo = "organizer_undo";
// Shared by trashSelected and trashFile, so a selection and a single file are audited under the
// same ID.
constexpr auto trash = "organizer_trash";
constexpr auto trashJunk = "organizer_trash_junk";
} // namespace ToolID

} // namespace

// Prepares the lookup of sizes by path for the three lists, so that the totals can follow a
// selection without searching the report. It reads nothing but its argument, which lets analyze
// run it on the worker.
OrganizerModel::Indexes OrganizerModel::Indexes::of(const OrganizationReport& report)
{
    Indexes indexes;
    indexes.moves = SelectionTotals::index(
        report.moves, [](const PlannedMove& move) { return move.source; },
        [](const PlannedMove& move) { return move.sizeBytes; });
    indexes.candidates = SelectionTotals::index(
        report.candidates, [](const CleanupCandidate& candidate) { return candidate.file.path(); },
        [](const CleanupCandidate& candidate) { return candidate.space(); });
    // A report without a junk part is indexed as an empty list.
    indexes.junk = SelectionTotals::index(
        report.junk ? report.junk->items : QList<JunkItem>(), [](const JunkItem& item) { return item.path; },
        [](const JunkItem& item) { return item.sizeBytes; });
    return indexes;
}

namespace {

// What the worker hands back. A set report means success and comes with its tree and indexes;
// otherwise cancelled tells a stop from an error, and failure holds the text.
struct AnalysisResult {
    std::optional<OrganizationReport> report;
    SizeNode tree;
    OrganizerModel::Indexes indexes;
    bool cancelled = false;
    QString failure;
};

// Passes reports on to the main thread, at most one per interval unless the
// kind of report changes. The newest report held back goes first when the
// kind changes: a stage's last report carries its final figures (the files
// the scan found), which the stages after it go on showing. Called from the
// pipeline's threads.
class ProgressThrottle {
public:
    // The reports to pass on now, in order.
    QList<OrganizerPhase> due(const OrganizerPhase& phase)
    {
        // The decision and the update of the held report form one step under the lock; otherwise
        // two threads could pass on the same held report.
        const std::lock_guard lock(m_mutex);
        QList<OrganizerPhase> due;
        // m_lastKind starts as scanning, so a first scanning report doesn't count as a change; it
        // is passed on because the clock isn't running yet.
        const bool changed = phase.kind() != m_lastKind;
        if (changed && m_held)
            due.append(*m_held);
        // Passing a report on restarts the interval and drops the held one. If a, b and c are of
        // one kind and only a was due, b is held and then replaced by c; a report d of another
        // kind then sends c and d, in that order.
        if (!m_clock.isValid() || changed || m_clock.elapsed() >= OrganizerModel::progressIntervalMs) {
            m_clock.start();
            m_lastKind = phase.kind();
            m_held.reset();
            due.append(phase);
        } else {
            // Held without a timer: it goes out only if a later report of another kind arrives,
            // and a newer one of the same kind replaces it.
            m_held = phase;
        }
        return due;
    }

private:
    std::mutex m_mutex; // guards the three fields
    QElapsedTimer m_clock;
    OrganizerPhase::Kind m_lastKind = OrganizerPhase::Kind::scanning;
    std::optional<OrganizerPhase> m_held;
};

qint64 countNotDone(const QList<OrganizerItemOutcome>& outcomes)
{
    return outcomes.size() - doneCount(outcomes);
}

// Lets the finish steps count the space of the files that really moved, since outcomes carry paths
// but the sizes are in the items.
QSet<QString> donePaths(const QList<OrganizerItemOutcome>& outcomes)
{
    QSet<QString> paths;
    for (const OrganizerItemOutcome& outcome : outcomes) {
        if (outcome.status.isDone())
            paths.insert(outcome.path);
    }
    return paths;
}

} // namespace

// What an action leaves once its executor call returned.
struct OrganizerModel::ActionResult {
    // Shown to the user; isError decides whether it appears as the error or as the message.
    QString text;
    bool isError = false;
    // Written to the audit record instead of the screen.
    QString summary;
    // Files have normally changed after an action, which makes the report out of date.
    bool reanalyze = true;
};

OrganizerModel::OrganizerModel(AppServices& app, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
    // A full journal takes seconds to read: the undo button appears once it is read.
    std::shared_ptr<OrganizerExecutor> executor = makeExecutor();
    // The task owns a share of the executor, so it lives until the read is done. The generation is
    // noted now, on this thread: if an action calls setLastBatch meanwhile, the counter has moved
    // on and the late result is dropped.
    m_journalRead = m_pool.run([executor] { return executor->lastBatch(); })
                        .then(this, [this, generation = m_batchGeneration](std::optional<MoveBatch> batch) {
                            // An action that finished first has read a newer one.
                            if (generation == m_batchGeneration)
                                setLastBatch(std::move(batch));
                        });
}

OrganizerModel::~OrganizerModel()
{
    // The continuations belong to this object and are dropped with it; only
    // the workers themselves are waited for.
    m_stop.request_stop();
    // A paused worker waits at the gate, and waitForDone below would wait for it without end if
    // the gate stayed shut.
    if (m_pauseGate)
        m_pauseGate->resume();
    // The pool also runs the file actions, which are not tied to m_stop, so closing during one
    // takes until that action has finished.
    m_pool.waitForDone();
}

// A new executor per action picks up the folders allowed at that moment. It is built on the
// caller's thread, so the settings are not read by a worker.
std::unique_ptr<OrganizerExecutor> OrganizerModel::makeExecutor() const
{
    const QString home = QDir::homePath();
    auto executor = std::make_unique<OrganizerExecutor>(DirectoryAuthorizer(m_app.settings().authorizedDirectories),
                                                        FileScanner(home), OrganizerExecutor::defaultJournalPath(),
                                                        std::make_shared<SystemTrash>(), m_app.log());
    executor->setOwnChanges(m_app.ownChanges());
    return executor;
}

// The counter goes up for an empty batch too, because "nothing to undo" is also newer than a
// journal read still under way.
void OrganizerModel::setLastBatch(std::optional<MoveBatch> batch)
{
    ++m_batchGeneration;
    m_lastBatch = std::move(batch);
    emit lastBatchChanged();
}

void OrganizerModel::setPhase(Phase phase, const QString& text)
{
    // The text is compared as well, so a new text within the same phase is still announced.
    if (phase == m_phase && text == m_phaseText)
        return;
    m_phase = phase;
    m_phaseText = text;
    emit phaseChanged();
}

// Sets both texts at once; a caller that wants to keep one passes its present value. The
// parameters are copies, so passing m_message itself works with the moves below.
void OrganizerModel::setMessage(std::optional<QString> message, std::optional<QString> error)
{
    if (message == m_message && error == m_errorMessage)
        return;
    m_message = std::move(message);
    m_errorMessage = std::move(error);
    emit messagesChanged();
}

void OrganizerModel::dismissMessages()
{
    setMessage(std::nullopt, std::nullopt);
}

void OrganizerModel::dismissMessage()
{
    setMessage(std::nullopt, m_errorMessage);
}

void OrganizerModel::dismissError()
{
    setMessage(m_message, std::nullopt);
}

// The roots and the duplicates option take effect at the next analyze; a running analysis works
// with its own copies.
void OrganizerModel::setSelectedRoots(const QSet<QString>& roots)
{
    if (roots == m_selectedRoots)
        return;
    m_selectedRoots = roots;
    emit selectionChanged();
}

void OrganizerModel::setFindDuplicates(bool on)
{
    if (on == m_findDuplicates)
        return;
    m_findDuplicates = on;
    emit selectionChanged();
}

// Replaces the whole set and therefore recounts the totals, whereas choose adjusts them path by
// path. An equal set ends here, without a signal. The setters for candidates and junk work alike.
void OrganizerModel::setSelectedMoves(const QSet<QString>& sources)
{
    if (sources == m_selectedMoves)
        return;
    m_selectedMoves = sources;
    m_moveTotals.recount(m_selectedMoves);
    emit selectionChanged();
}

void OrganizerModel::setSelectedCandidates(const QSet<QString>& paths)
{
    if (paths == m_selectedCandidates)
        return;
    m_selectedCandidates = paths;
    m_candidateTotals.recount(m_selectedCandidates);
    emit selectionChanged();
}

void OrganizerModel::setSelectedJunk(const QSet<QString>& paths)
{
    if (paths == m_selectedJunk)
        return;
    m_selectedJunk = paths;
    m_junkTotals.recount(m_selectedJunk);
    emit selectionChanged();
}

// The chosen roots act as a filter on the allowed ones, and no choice means all of them. With A, B
// and C allowed, choosing B analyzes B, and choosing nothing analyzes all three. Choosing only D,
// which is not allowed, leaves an empty list, for which the overload below sets an error text.
void OrganizerModel::analyze()
{
    const DirectoryAuthorizer authorizer(m_app.settings().authorizedDirectories);
    // Brought into normalized form with the tilde expanded, because the comparison with the
    // authorizer's root paths is by exact text.
    QSet<QString> chosen;
    for (const QString& root : m_selectedRoots)
        chosen.insert(DirectoryAuthorizer::normalize(DirectoryAuthorizer::expandTilde(root)));
    QStringList roots;
    for (const QString& root : authorizer.rootPaths()) {
        if (chosen.isEmpty() || chosen.contains(root))
            roots.append(root);
    }
    analyze(roots);
}

void OrganizerModel::analyzeOnly(const QString& folder)
{
    // A folder outside the allowed ones is ignored without a message.
    if (!DirectoryAuthorizer(m_app.settings().authorizedDirectories).isAuthorized(folder))
        return;
    analyze(QStringList{folder});
}

void OrganizerModel::analyze(const QStringList& roots)
{
    // One analysis or action at a time. runAction has to return to idle before it calls analyze,
    // or the follow-up would end here.
    if (m_phase != Phase::idle)
        return;
    if (roots.isEmpty()) {
        setMessage(m_message, L("Allow at least one folder in Settings › Folders first."));
        return;
    }

    // Filled before the worker starts and copied into it, so changing the settings meanwhile
    // doesn't affect this run.
    Organizer::Options options;
    options.cleanup.findDuplicates = m_findDuplicates;
    options.rules = m_app.settings().organizerRules;

    setMessage(std::nullopt, std::nullopt);
    // Gate and stop source are new for each run: the worker closes its gate at the end, and a stop
    // source once asked to stop can't be reset.
    m_pauseGate = std::make_shared<PauseGate>();
    m_stop = std::stop_source();
    m_startedAt = QDateTime::currentDateTimeUtc();
    m_stageStartedActive = 0;
    m_progress = AnalysisProgress();
    emit progressChanged();
    setPhase(Phase::analyzing);

    // Identifies this run. The timer and the queued progress compare it, so that leftovers of an
    // earlier run don't change the progress of a later one.
    const quint64 generation = ++m_generation;
    // If the pipeline has reported nothing by then, the stage is still starting and is shown as
    // waiting for access. Once a report has moved the stage on, the timer does nothing.
    QTimer::singleShot(m_accessWaitMs, this, [this, generation] {
        if (generation == m_generation && m_phase == Phase::analyzing &&
            m_progress.stage == AnalysisProgress::Stage::starting) {
            m_progress.stage = AnalysisProgress::Stage::waitingForAccess;
            emit progressChanged();
        }
    });

    const QPointer<OrganizerModel> self(this);
    auto throttle = std::make_shared<ProgressThrottle>();
    // Runs on the pipeline's threads. The hook sees every report, before the throttle holds some
    // back.
    Organizer::Progress progress = [self, generation, throttle, hook = m_pipelineHook](const OrganizerPhase& phase) {
        if (hook)
            hook(phase);
        const QList<OrganizerPhase> due = throttle->due(phase);
        if (due.isEmpty())
            return;
        // Queued to this object's thread, because applyPhase changes members and emits signals.
        // The pointer is tested before each phase, as slots of progressChanged run between two of
        // them.
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, due] {
                for (const OrganizerPhase& each : due) {
                    if (self)
                        self->applyPhase(generation, each);
                }
            },
            Qt::QueuedConnection);
    };

    const QString home = QDir::homePath();
    // The worker holds its own share of the gate, so it stays valid after the member is reset.
    std::shared_ptr<PauseGate> gate = m_pauseGate;
    const std::stop_token stop = m_stop.get_token();
    QFuture<AnalysisResult> work = m_pool.run([roots, home, options, gate, progress, stop] {
        // Keeps the machine awake for as long as this object lives, which is until the task
        // returns or fails.
        const SleepInhibitor awake(QString::fromLatin1(Activity::analyze));
        AnalysisResult result;
        try {
            result.report = Organizer::analyze(roots, home, options, std::nullopt, std::nullopt, std::nullopt,
                                               gate.get(), progress, stop);
            // The disk tree and the indexes are built here as well, which leaves publish on the
            // main thread with little more than moving them into place.
            result.tree = DiskMap::build(result.report->scan);
            result.indexes = OrganizerModel::Indexes::of(*result.report);
        } catch (const ToolError& error) {
            // The tree or the indexes may fail after the report was stored. The report is dropped
            // then, because the continuation takes a set report for success.
            result.report.reset();
            result.cancelled = error.kind() == ToolError::Kind::cancelled;
            result.failure = error.errorDescription();
        } catch (const std::exception& error) {
            result.report.reset();
            result.failure = failureDescription(error);
        }
        // However it ended, the work waits no more: a pause now would be
        // shown and never kept.
        gate->close();
        return result;
    });

    // Runs on this object's thread. The stop token is this run's own copy, so it answers for this
    // run whatever m_stop holds.
    m_task = work.then(this, [this, stop](AnalysisResult result) {
        // A Cancel that came after the pipeline's last look at it still
        // wins: the report is dropped, the previous one stays.
        if (result.report && stop.stop_requested()) {
            result.report.reset();
            result.cancelled = true;
        }
        if (result.report) {
            publish(std::move(*result.report), std::move(result.tree), result.indexes);
        } else if (result.cancelled) {
            // Stopping is a message, not an error, and an error text already shown is kept.
            setMessage(L("Analysis cancelled."), m_errorMessage);
        } else {
            setMessage(m_message, L("Analysis failed: %@", {result.failure}));
            m_app.log().error(logCategory, QStringLiteral("Analysis failed: ") + result.failure);
        }
        // The gate goes before the phase changes: a slot of phaseChanged may start the next
        // analysis, which makes a gate of its own that a later reset would throw away.
        m_pauseGate.reset();
        setPhase(Phase::idle);
    });
}

// Shows a finished report without running the pipeline; the indexes are then built on the calling
// thread.
void OrganizerModel::showReport(OrganizationReport report, SizeNode tree)
{
    const Indexes indexes = Indexes::of(report);
    publish(std::move(report), std::move(tree), indexes);
}

// Installs a report together with a fresh selection: all moves are chosen at first, candidates and
// junk are not, so trashing needs a choice by the user. The totals are reset after the sets, from
// which they are computed.
void OrganizerModel::publish(OrganizationReport report, SizeNode tree, const Indexes& indexes)
{
    m_selectedMoves.clear();
    m_selectedMoves.reserve(report.moves.size());
    for (const PlannedMove& move : report.moves)
        m_selectedMoves.insert(move.source);
    m_selectedCandidates.clear();
    m_selectedJunk.clear();
    m_moveTotals.reset(indexes.moves, m_selectedMoves);
    m_candidateTotals.reset(indexes.candidates, m_selectedCandidates);
    m_junkTotals.reset(indexes.junk, m_selectedJunk);
    // Logged before the report is moved into the member, as the counts can't be read from it
    // afterwards.
    m_app.log().info(logCategory, QStringLiteral("Analysis: %1 files, %2 moves, %3 cleanup candidates")
                                      .arg(report.scan.files.size())
                                      .arg(report.moves.size())
                                      .arg(report.candidates.size()));
    m_report = std::move(report);
    m_diskTree = std::move(tree);
    // The report is announced first, so that lists have rebuilt their rows when selectionChanged
    // makes them read the check states. The selection already fits the new report at this point.
    emit reportChanged();
    emit selectionChanged();
}

void OrganizerModel::applyPhase(quint64 generation, const OrganizerPhase& phase)
{
    // A queued report can arrive after its run has ended or after another has begun; it is
    // dropped.
    if (generation != m_generation || m_phase != Phase::analyzing)
        return;
    const double paused = m_pauseGate ? m_pauseGate->pausedDuration() : 0;
    // Working time without pauses, in seconds: 60 s after the start with 15 s paused gives 45.
    // Otherwise a pause would count as time the work needed.
    const double active = m_startedAt.msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0 - paused;
    // Asked of the gate itself, because a report sent just before a pause may arrive after it and
    // would otherwise show the run as going on.
    const bool isPaused = m_pauseGate && m_pauseGate->isPaused();
    m_progress = m_progress.advanced(phase, active, m_stageStartedActive, isPaused);
    emit progressChanged();
}

void OrganizerModel::pause()
{
    // The gate refuses a pause once the worker has closed it; nothing is shown as paused then.
    if (m_phase != Phase::analyzing || !m_pauseGate || !m_pauseGate->pause())
        return;
    m_progress.isPaused = true;
    // An estimate would go stale while the work stands still. resume doesn't restore it; the next
    // applyPhase replaces the progress as a whole.
    m_progress.secondsRemaining = std::nullopt;
    emit progressChanged();
}

void OrganizerModel::resume()
{
    if (m_phase != Phase::analyzing || !m_pauseGate)
        return;
    m_pauseGate->resume();
    m_progress.isPaused = false;
    emit progressChanged();
}

// This is only a request. The phase stays analyzing until the worker has returned and the
// continuation in analyze has set the message and the idle phase.
void OrganizerModel::cancel()
{
    if (m_phase != Phase::analyzing)
        return;
    // Resumed first so that a paused pipeline sees the stop at once.
    if (m_pauseGate)
        m_pauseGate->resume();
    m_stop.request_stop();
}

// Walks the report instead of the set, so the moves keep the report's order and chosen paths that
// the report doesn't contain fall away.
QList<PlannedMove> OrganizerModel::movesToApply() const
{
    QList<PlannedMove> moves;
    if (!m_report)
        return moves;
    for (const PlannedMove& move : m_report->moves) {
        if (m_selectedMoves.contains(move.source))
            moves.append(move);
    }
    return moves;
}

// A linear search through all scanned files, suited to a single click but not to a loop over many
// rows. The result is a copy and outlives the report.
std::optional<ScannedFile> OrganizerModel::scannedFile(const QString& path) const
{
    if (!m_report)
        return std::nullopt;
    for (const ScannedFile& file : m_report->scan.files) {
        if (file.path() == path)
            return file;
    }
    return std::nullopt;
}

namespace {

// Adds or removes one path of a chosen set, keeping its totals.
void choose(QSet<QString>& set, SelectionTotals& totals, const QString& path, bool selected)
{
    // The totals change only if the set really did: choosing a path already in the set leaves the
    // size as it was, and adding it again would count its bytes twice.
    if (selected) {
        const qsizetype before = set.size();
        set.insert(path);
        if (set.size() != before)
            totals.added(path);
    } else if (set.remove(path)) {
        totals.removed(path);
    }
}

} // namespace

// One signal after the loop, however many candidates change. Unlike the setters of whole sets, the
// select methods also emit it when nothing changed.
void OrganizerModel::selectCandidates(const QList<CleanupCandidate>& candidates, bool selected)
{
    for (const CleanupCandidate& candidate : candidates)
        choose(m_selectedCandidates, m_candidateTotals, candidate.file.path(), selected);
    emit selectionChanged();
}

void OrganizerModel::selectJunk(const QList<JunkItem>& items, bool selected)
{
    for (const JunkItem& item : items)
        choose(m_selectedJunk, m_junkTotals, item.path, selected);
    emit selectionChanged();
}

void OrganizerModel::selectCandidatePaths(const QStringList& paths, bool selected)
{
    for (const QString& path : paths)
        choose(m_selectedCandidates, m_candidateTotals, path, selected);
    emit selectionChanged();
}

void OrganizerModel::selectJunkPaths(const QStringList& paths, bool selected)
{
    for (const QString& path : paths)
        choose(m_selectedJunk, m_junkTotals, path, selected);
    emit selectionChanged();
}

void OrganizerModel::selectMoves(const QStringList& sources, bool selected)
{
    for (const QString& source : sources)
        choose(m_selectedMoves, m_moveTotals, source, selected);
    emit selectionChanged();
}

// Begins with a space because it is appended to a finished sentence, and is empty when everything
// was done. Only the first failure is named: with 2 of 5 outcomes not done, the text gives the
// count 2 and the file name and status of the first of them.
QString OrganizerModel::failureNote(const QList<OrganizerItemOutcome>& outcomes)
{
    const OrganizerItemOutcome* first = nullptr;
    for (const OrganizerItemOutcome& outcome : outcomes) {
        if (!outcome.status.isDone()) {
            first = &outcome;
            break;
        }
    }
    if (!first)
        return {};
    return L(" %@ not processed (e.g. %@: %@).",
             {countNotDone(outcomes), QFileInfo(first->path).fileName(), first->status.text()});
}

// The common path of the file actions. work runs on the worker and must not touch the model's
// members; finish runs on this object's thread with the same executor, which lets it read the
// journal error that work left behind.
void OrganizerModel::runAction(const QString& phaseText, const char* activity, const QString& toolID, Work work,
                               Finish finish)
{
    std::shared_ptr<OrganizerExecutor> executor = makeExecutor();
    setPhase(Phase::applying, phaseText);
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();

    QFuture<QList<OrganizerItemOutcome>> running = m_pool.run([executor, work, activity] {
        const SleepInhibitor awake(QString::fromLatin1(activity));
        return work(*executor);
    });
    m_task = running.then(this, [this, executor, finish, toolID, startedAt](QList<OrganizerItemOutcome> outcomes) {
        const ActionResult result = finish(outcomes, *executor);
        // The phase stays applying until the audit entry has been dealt with; the rest follows in
        // the continuation.
        m_app.audit(toolID, result.summary, outcomes.size(), countNotDone(outcomes), startedAt,
                    AppServices::AuditFailureLine{QString::fromLatin1(logCategory),
                                                  QStringLiteral("Could not record organizer activity: ")})
            .then(this, [this, result] {
                // Idle has to come first, because analyze returns at once in another phase.
                setPhase(Phase::idle);
                if (result.reanalyze)
                    analyze();
                // After the follow-up analysis cleared the old texts, so that
                // this one stays on screen while it runs and afterwards.
                if (result.isError)
                    setMessage(m_message, result.text);
                else
                    setMessage(result.text, m_errorMessage);
            });
    });
}

void OrganizerModel::applySelectedMoves()
{
    // A copy, so the worker doesn't depend on the report or on the selection, both of which may
    // change.
    const QList<PlannedMove> moves = movesToApply();
    if (moves.isEmpty())
        return;
    const qsizetype count = moves.size();
    // Read on the worker, like the journal itself.
    auto newest = std::make_shared<std::optional<MoveBatch>>();
    runAction(
        Ln("Moving %@ files…", count, {count}), Activity::applyMoves, ToolID::applyMoves,
        [moves, newest](OrganizerExecutor& executor) {
            OrganizerExecutor::ApplyResult applied = executor.applyMoves(moves);
            // The journal's newest batch is the one just written, when a file
            // moved; one the journal could not take is handed to undo as it
            // is (its write-ahead log journals it first).
            if (doneCount(applied.outcomes) > 0)
                *newest = executor.journalError() ? applied.batch : executor.lastBatch();
            return applied.outcomes;
        },
        [this, count, newest](const QList<OrganizerItemOutcome>& outcomes, OrganizerExecutor& executor) {
            const qsizetype done = doneCount(outcomes);
            // If no file moved, the batch offered for undo stays the earlier one.
            if (done > 0)
                setLastBatch(*newest);
            ActionResult result;
            result.text = Ln("Moved %@ of %@ file(s).", count, {done, count}) + failureNote(outcomes);
            // The files have moved, but the message is shown as an error, because the record
            // needed for undoing them could not be saved.
            if (executor.journalError()) {
                result.text += L(" The undo journal could not be saved: %@", {*executor.journalError()});
                result.isError = true;
            } else if (done > 0) {
                result.text += L(" You can undo this.");
            }
            result.summary = Ln("Moved %@ of %@ files", count, {done, count});
            return result;
        });
}

void OrganizerModel::undoLastBatch()
{
    if (!m_lastBatch)
        return;
    // The newest sort is read again on the worker and undone: the one shown
    // may be older than a sort made since (in another window, or one the
    // journal could not take yet), and undo always takes back the newest.
    auto undone = std::make_shared<MoveBatch>(*m_lastBatch);
    auto newest = std::make_shared<std::optional<MoveBatch>>();
    runAction(
        L("Undoing…"), Activity::undo, ToolID::undo,
        [undone, newest](OrganizerExecutor& executor) {
            if (std::optional<MoveBatch> last = executor.lastBatch())
                *undone = std::move(*last);
            QList<OrganizerItemOutcome> outcomes = executor.undo(*undone);
            *newest = executor.lastBatch();
            return outcomes;
        },
        [this, undone, newest](const QList<OrganizerItemOutcome>& outcomes, OrganizerExecutor& executor) {
            // Set whatever the outcome; if the journal holds no further batch, this clears the one
            // on offer.
            setLastBatch(*newest);
            // Counted against the batch's entries, not the outcomes, so an entry without an
            // outcome also counts as not restored. With 10 entries and 8 restored, the result is
            // an error.
            const qsizetype entries = undone->entries.size();
            const qsizetype restored = doneCount(outcomes);
            ActionResult result;
            result.text = Ln("Restored %@ of %@ file(s) to their original place.", entries, {restored, entries})
                + failureNote(outcomes);
            // Files that did not come back are a failure, whatever the reason.
            result.isError = restored < entries;
            if (executor.journalError()) {
                result.text += L(" The undo journal could not be updated: %@", {*executor.journalError()});
                result.isError = true;
            }
            result.summary = result.text;
            // The batch can come from the journal read at start, before any analysis; without a
            // report on screen there is nothing to bring up to date.
            result.reanalyze = m_report.has_value();
            return result;
        });
}

void OrganizerModel::trashSelected()
{
    // Collected from the report in its order and kept as a copy, because the finish step needs the
    // sizes again after the worker has returned.
    QList<CleanupCandidate> candidates;
    if (m_report) {
        for (const CleanupCandidate& candidate : m_report->candidates) {
            if (m_selectedCandidates.contains(candidate.file.path()))
                candidates.append(candidate);
        }
    }
    if (candidates.isEmpty())
        return;
    const qsizetype count = candidates.size();
    runAction(
        Ln("Moving %@ files to the Trash…", count, {count}), Activity::trash, ToolID::trash,
        [candidates](OrganizerExecutor& executor) { return executor.moveToTrash(candidates); },
        [this, candidates, count](const QList<OrganizerItemOutcome>& outcomes, OrganizerExecutor&) {
            const QSet<QString> done = donePaths(outcomes);
            // Only candidates whose outcome is done are added, so files that stayed behind don't
            // appear as savings.
            DiskSpaceTally freed;
            for (const CleanupCandidate& candidate : candidates) {
                if (done.contains(candidate.file.path()))
                    freed.add(candidate.space());
            }
            const qsizetype doneItems = doneCount(outcomes);
            m_app.recordSavings(freed.bytes(), doneItems, SavingsSource::duplicates);
            ActionResult result;
            result.text = Ln("Moved %@ of %@ file(s) to the Trash.", count, {doneItems, count}) + failureNote(outcomes)
                + (doneItems > 0 ? L(" They can be restored from the Trash until you empty it.") : QString());
            result.summary = Ln("Moved %@ of %@ files to the Trash", count, {doneItems, count});
            return result;
        });
}

// Takes a single file that need not be selected, such as the source of a planned move. Only the
// text and the count differ from trashSelected; the savings go to the same source.
void OrganizerModel::trashFile(const ScannedFile& file)
{
    runAction(
        L("Moving %@ to the Trash…", {file.name()}), Activity::trashFile, ToolID::trash,
        [file](OrganizerExecutor& executor) { return executor.moveFilesToTrash({file}); },
        [this, file](const QList<OrganizerItemOutcome>& outcomes, OrganizerExecutor&) {
            ActionResult result;
            // No outcome at all is treated as a failure, and the test also protects first(), which
            // needs a non-empty list.
            if (!outcomes.isEmpty() && outcomes.first().status.isDone()) {
                m_app.recordSavings(file.sizeBytes, 1, SavingsSource::duplicates);
                result.text =
                    L("Moved “%@” to the Trash. You can restore it from the Trash until you empty it.", {file.name()});
                // The file may be both a planned move and a candidate, so it is taken out of both
                // sets; choose ignores a set without it. This can't wait for the new analysis,
                // since the old report and its selection stay if that one is cancelled or fails.
                choose(m_selectedMoves, m_moveTotals, file.path(), false);
                choose(m_selectedCandidates, m_candidateTotals, file.path(), false);
                emit selectionChanged();
                result.summary = L("Moved 1 file to the Trash");
            } else {
                result.text = L("“%@” was not moved to the Trash.", {file.name()}) + failureNote(outcomes);
                result.isError = true;
                result.summary = L("Trash failed");
            }
            return result;
        });
}

// Works on the items passed in, not on m_selectedJunk, so one row and a whole selection take the
// same path.
void OrganizerModel::trashJunk(const QList<JunkItem>& items)
{
    if (items.isEmpty())
        return;
    const qsizetype count = items.size();
    auto scanner = std::make_shared<JunkScanner>(QDir::homePath(), junkMinimumBytes, ownApplicationIdentifier());
    runAction(
        Ln("Moving %@ item(s) to the Trash…", count, {count}), Activity::trashJunk, ToolID::trashJunk,
        [items, scanner](OrganizerExecutor& executor) { return executor.moveJunkToTrash(items, *scanner); },
        [this, items, count](const QList<OrganizerItemOutcome>& outcomes, OrganizerExecutor&) {
            const QSet<QString> done = donePaths(outcomes);
            // Junk items have a plain size, so an ordinary sum takes the place of the tally used
            // for candidates. Of three items with 10, 20 and 30 bytes where the second fails, 40
            // are recorded.
            qint64 freed = 0;
            for (const JunkItem& item : items) {
                if (done.contains(item.path))
                    freed += item.sizeBytes;
            }
            const qsizetype doneItems = doneCount(outcomes);
            m_app.recordSavings(freed, doneItems, SavingsSource::cleaner);
            ActionResult result;
            result.text = Ln("Moved %@ of %@ item(s) to the Trash (%@). Empty the Trash in Finder to free the space.",
                             count, {doneItems, count, formatFileBytes(freed)})
                + failureNote(outcomes);
            // Leaves out the failure note, so the audit entry holds the counts without the name of
            // a file.
            result.summary = L("Moved %@ of %@ cache/log/backup items to the Trash", {doneItems, count});
            return result;
        });
}

} // namespace velmora::app
