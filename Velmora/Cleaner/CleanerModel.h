#pragma once

#include "AppModel/TaskPool.h"
#include "Cleaning/TempFileCleaner.h"
#include "Cleaning/TempFileReport.h"
#include "Organizer/JunkReport.h"
#include "Organizer/OrganizerItemOutcome.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {
class FileTrashing;
class JunkScanner;
class OrganizerExecutor;
} // namespace velmora

namespace velmora::app {

class AppServices;

// The state of the Free Up Space tool: the current operation, the last
// temporary-file and Library junk reports, the chosen paths and the two
// banner texts. Scans run the temporary-file cleaner and, when the whole
// home folder is authorised, the junk scanner in the thread pool; removals
// hand the chosen items to the cleaner and the organizer executor, which
// re-check each before it goes to the Trash, then record the savings and one
// activity record. One instance for the application's run (ToolModels::cleaner).
// Main thread only; nothing is thrown to callers.
class CleanerModel : public QObject {
    Q_OBJECT
public:
    class Phase {
    public:
        enum class Kind { idle, scanning, removing };

        static Phase idle() { return {Kind::idle, {}, 0}; }
        static Phase scanning(const QString& folder, qint64 found) { return {Kind::scanning, folder, found}; }
        static Phase removing(qint64 count) { return {Kind::removing, {}, count}; }

        Kind kind() const { return m_kind; }
        bool isIdle() const { return m_kind == Kind::idle; }
        // The folder being looked at while scanning.
        const QString& folder() const { return m_folder; }
        // Items found so far while scanning; items being moved while removing.
        qint64 count() const { return m_count; }

        bool operator==(const Phase&) const = default;

    private:
        Phase(Kind kind, QString folder, qint64 count) : m_kind(kind), m_folder(std::move(folder)), m_count(count) {}

        Kind m_kind;
        QString m_folder;
        qint64 m_count;
    };

    static constexpr auto toolID = "cleaner_trash_temp_files";
    static constexpr auto logCategory = "cleaner";

    explicit CleanerModel(AppServices& app, QObject* parent = nullptr);
    // Cancels a running scan and waits for the background work (a running
    // removal included).
    ~CleanerModel() override;

    const Phase& phase() const { return m_phase; }
    const std::optional<TempFileReport>& report() const { return m_report; }
    const std::optional<JunkReport>& junk() const { return m_junk; }
    const QSet<QString>& selected() const { return m_selected; }
    void setSelected(const QSet<QString>& paths);
    const std::optional<QString>& message() const { return m_message; }
    void setMessage(const std::optional<QString>& message);
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::optional<QString>& message);

    // The roots of the authorisation gate built from the settings.
    QStringList authorizedRoots() const;
    // The whole home folder is authorised, so the Library junk is scanned too.
    bool includesLibraryCaches() const;
    qint64 foundCount() const;
    qint64 foundBytes() const;
    // The chosen items of each report, largest first (stable).
    QList<TempFileItem> selectedItems() const;
    QList<JunkItem> selectedJunk() const;
    qint64 selectedBytes() const;

    // Starts a scan when idle and a folder is authorised.
    void scan();
    // Asks the running scan to stop; nothing happens without one.
    void cancelScan();
    // The chosen paths become exactly the high-confidence items of both reports.
    void selectRecommended();
    void setSelected(const QList<TempFileItem>& items, bool chosen);
    void setSelected(const QList<JunkItem>& items, bool chosen);
    // Starts moving the chosen items to the Trash when idle with a report.
    void removeSelected();

    // Finishes when the operation last started has ended and its results
    // are published (for a removal: after the activity record).
    QFuture<void> work() const { return m_work; }

    // The Trash removals hand items to; the system Trash unless a test sets another.
    void setTrasher(std::shared_ptr<const FileTrashing> trasher) { m_trasher = std::move(trasher); }

signals:
    void phaseChanged();
    // report or junk changed
    void resultsChanged();
    void selectedChanged();
    void messagesChanged();

private:
    struct ScanResult;
    struct RemovalResult;

    TempFileCleaner makeCleaner() const;
    JunkScanner makeJunkScanner() const;
    void setPhase(const Phase& phase);
    void finishScan(quint64 generation, const ScanResult& result);
    void finishRemoval(const TempFileReport& report, const QList<TempFileItem>& items,
                       const QList<JunkItem>& junkItems, const RemovalResult& result, qint64 total);
    static QString failureNote(const QList<OrganizerItemOutcome>& outcomes);

    AppServices& m_app;
    Phase m_phase = Phase::idle();
    std::optional<TempFileReport> m_report;
    std::optional<JunkReport> m_junk;
    QSet<QString> m_selected;
    std::optional<QString> m_message;
    std::optional<QString> m_errorMessage;
    std::shared_ptr<const FileTrashing> m_trasher;
    // The stop request of the last scan.
    std::stop_source m_scanStop;
    QFuture<void> m_work;
    // Raised by each scan; progress of an older scan is dropped.
    quint64 m_generation = 0;
    // Scans and removals; waited for on destruction.
    TaskPool m_pool;
};

} // namespace velmora::app
