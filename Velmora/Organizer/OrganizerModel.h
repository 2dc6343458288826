#pragma once

#include "AppModel/TaskPool.h"
#include "Files/SizeNode.h"
#include "Organizer/AnalysisProgress.h"
#include "Organizer/MoveBatch.h"
#include "Organizer/OrganizationReport.h"
#include "Organizer/OrganizerItemOutcome.h"
#include "Organizer/SelectionTotals.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {
class OrganizerExecutor;
class OrganizerPhase;
class PauseGate;
struct JunkItem;
struct PlannedMove;
struct ScannedFile;
} // namespace velmora

namespace velmora::app {

class AppServices;

// The organizer screen's model: one analysis of the authorised folders at a
// time (progress, pause, cancel), its report and disk-map tree, the user's
// selections, and the five actions that change files through the organizer
// executor (apply the chosen moves, undo the last sort, move candidates, one
// file or junk to the Trash), each followed by an activity record and a
// fresh analysis. Each of these tasks keeps the machine awake while its
// work runs. A Cancel asked for before an analysis' report is published
// always ends it as cancelled, the previous report kept. Created once by
// ToolModels::organizer(); holds the application model without owning it.
// Main thread only; the analysis and the executor calls run on the global
// thread pool and report back through queued calls, so nothing here blocks.
// The destructor cancels a running analysis and waits for the background
// work.
class OrganizerModel : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, analyzing, applying };

    // Seconds without a scan report after which the progress says that the
    // system may be asking for folder access.
    static constexpr int accessWaitMs = 3000;
    // Reports of the pipeline are passed to the main thread at most this often
    // (stage changes always pass).
    static constexpr int progressIntervalMs = 100;
    // What the junk action's scanner counts; it only confirms locations.
    static constexpr qint64 junkMinimumBytes = 1'000'000;

    // The selection indexes of one report, built beside it off the main thread.
    struct Indexes {
        std::shared_ptr<const SelectionTotals::Index> moves;
        std::shared_ptr<const SelectionTotals::Index> candidates;
        std::shared_ptr<const SelectionTotals::Index> junk;

        static Indexes of(const OrganizationReport& report);
    };

    explicit OrganizerModel(AppServices& app, QObject* parent = nullptr);
    ~OrganizerModel() override;

    Phase phase() const { return m_phase; }
    // The text of the running action ("Moving 12 files…"); empty otherwise.
    const QString& phaseText() const { return m_phaseText; }
    bool isIdle() const { return m_phase == Phase::idle; }
    const AnalysisProgress& progress() const { return m_progress; }
    const std::optional<OrganizationReport>& report() const { return m_report; }
    const std::optional<SizeNode>& diskTree() const { return m_diskTree; }
    const QSet<QString>& selectedRoots() const { return m_selectedRoots; }
    bool findDuplicates() const { return m_findDuplicates; }
    const QSet<QString>& selectedMoves() const { return m_selectedMoves; }
    const QSet<QString>& selectedCandidates() const { return m_selectedCandidates; }
    const QSet<QString>& selectedJunk() const { return m_selectedJunk; }
    const std::optional<MoveBatch>& lastBatch() const { return m_lastBatch; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    void setSelectedRoots(const QSet<QString>& roots);
    void setFindDuplicates(bool on);
    void setSelectedMoves(const QSet<QString>& sources);
    void setSelectedCandidates(const QSet<QString>& paths);
    void setSelectedJunk(const QSet<QString>& paths);
    void dismissMessages();
    // The close buttons of the result and the error banner.
    void dismissMessage();
    void dismissError();

    // Analyses the authorised roots (only those in selectedRoots when it is
    // not empty), in the settings' order.
    void analyze();
    // Analyses one folder when the authoriser allows it; otherwise nothing.
    void analyzeOnly(const QString& folder);
    // Analyses `roots` when idle; an empty list shows the missing-folders error.
    void analyze(const QStringList& roots);

    // Pause, resume and cancel of the running analysis; nothing without one.
    // A pause is refused once the work waits no more (it is planning or done).
    void pause();
    void resume();
    void cancel();
    // The pause gate of the running analysis; null when none runs.
    PauseGate* pauseGate() const { return m_pauseGate.get(); }
    // The running (or last) analysis or action; finished when none runs.
    QFuture<void> task() const { return m_task; }
    // The first read of the undo journal's newest batch, made on a worker
    // when the model is made; lastBatch() is empty until it has finished.
    QFuture<void> journalRead() const { return m_journalRead; }

    // The planned moves whose source is selected, in plan order.
    QList<PlannedMove> movesToApply() const;
    // Totals of the chosen items of the current report (ids that belong to
    // no item of it are not counted); kept as the choice changes.
    qsizetype selectedMoveCount() const { return qsizetype(m_moveTotals.count()); }
    qsizetype selectedCandidateCount() const { return qsizetype(m_candidateTotals.count()); }
    qsizetype selectedJunkCount() const { return qsizetype(m_junkTotals.count()); }
    qint64 selectedTrashBytes() const { return m_candidateTotals.bytes(); }
    qint64 selectedJunkBytes() const { return m_junkTotals.bytes(); }
    std::optional<ScannedFile> scannedFile(const QString& path) const;
    void selectCandidates(const QList<CleanupCandidate>& candidates, bool selected);
    void selectJunk(const QList<JunkItem>& items, bool selected);
    void selectMoves(const QStringList& sources, bool selected);
    // The same by the items' paths.
    void selectCandidatePaths(const QStringList& paths, bool selected);
    void selectJunkPaths(const QStringList& paths, bool selected);

    // Publishes the result of an analysis: the report, its tree, every move
    // chosen and no candidate or junk. The analysis ends with it; tests and
    // the screenshots show a prepared report through it.
    void showReport(OrganizationReport report, SizeNode tree);

    void applySelectedMoves();
    void undoLastBatch();
    void trashSelected();
    void trashFile(const ScannedFile& file);
    void trashJunk(const QList<JunkItem>& items);

    // Shortens the access wait (tests).
    void setAccessWaitMs(int ms) { m_accessWaitMs = ms; }
    // Called on the analysis' worker with each report of the pipeline before
    // it is passed on; tests hold the work at a stage with it. Taken by the
    // next analysis.
    void setPipelineHook(std::function<void(const OrganizerPhase&)> hook) { m_pipelineHook = std::move(hook); }

    // " 2 not processed (e.g. a.txt: file no longer exists)." or empty.
    static QString failureNote(const QList<OrganizerItemOutcome>& outcomes);

signals:
    void phaseChanged();
    void progressChanged();
    void reportChanged();
    void selectionChanged();
    void lastBatchChanged();
    void messagesChanged();

private:
    struct ActionResult;
    using Work = std::function<QList<OrganizerItemOutcome>(OrganizerExecutor&)>;
    using Finish = std::function<ActionResult(const QList<OrganizerItemOutcome>&, OrganizerExecutor&)>;

    std::unique_ptr<OrganizerExecutor> makeExecutor() const;
    // The common frame of the five actions: `work` runs on a worker thread
    // with a fresh executor, the machine kept awake for `activity`; `finish`,
    // back on the main thread, applies the results and composes the texts;
    // then the record, idle, the follow-up analysis (when `reanalyze`) and
    // the result text.
    void runAction(const QString& phaseText, const char* activity, const QString& toolID, Work work, Finish finish);
    void applyPhase(quint64 generation, const OrganizerPhase& phase);
    void setPhase(Phase phase, const QString& text = {});
    void setLastBatch(std::optional<MoveBatch> batch);
    void setMessage(std::optional<QString> message, std::optional<QString> error);
    void publish(OrganizationReport report, SizeNode tree, const Indexes& indexes);

    AppServices& m_app;
    Phase m_phase = Phase::idle;
    QString m_phaseText;
    AnalysisProgress m_progress;
    std::optional<OrganizationReport> m_report;
    std::optional<SizeNode> m_diskTree;
    QSet<QString> m_selectedRoots;
    bool m_findDuplicates = true;
    QSet<QString> m_selectedMoves;
    QSet<QString> m_selectedCandidates;
    QSet<QString> m_selectedJunk;
    SelectionTotals m_moveTotals;
    SelectionTotals m_candidateTotals;
    SelectionTotals m_junkTotals;
    std::optional<MoveBatch> m_lastBatch;
    std::optional<QString> m_message;
    std::optional<QString> m_errorMessage;

    QFuture<void> m_task;
    QFuture<void> m_journalRead;
    // Raised whenever lastBatch is set; the first journal read does not
    // replace what a later action has set.
    quint64 m_batchGeneration = 0;
    // Shared with the analysis' worker, which waits at it.
    std::shared_ptr<PauseGate> m_pauseGate;
    std::stop_source m_stop;
    QDateTime m_startedAt = QDateTime::currentDateTimeUtc();
    double m_stageStartedActive = 0;
    // Raised by every analysis start; reports of an older one are dropped.
    quint64 m_generation = 0;
    int m_accessWaitMs = accessWaitMs;
    std::function<void(const OrganizerPhase&)> m_pipelineHook;
    // Runs the analysis and the executor calls; last, so that it waits for
    // them before the state above goes.
    TaskPool m_pool;
};

} // namespace velmora::app
