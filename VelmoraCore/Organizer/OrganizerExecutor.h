#pragma once

#include "Files/FileScanner.h"
#include "Organizer/MoveBatch.h"
#include "Organizer/OrganizerItemOutcome.h"
#include "Organizer/PendingBatchLog.h"
#include "Organizer/UndoJournal.h"
#include "Store/DirectoryAuthorizer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace velmora {

class AuthorizedFolders;
class FolderTrash;
class DiagnosticsLog;
class FileTrashing;
class OpenFolders;
class OwnChanges;
class JunkScanner;
struct CleanupCandidate;
struct JunkItem;
struct PlannedMove;
struct ScannedFile;

// The one place where the organizer changes the user's files: applies
// confirmed moves and keeps each applied sort in the undo journal, undoes a
// sort, and moves clean-up candidates, single files and Library junk to the
// Trash. Every item is re-checked just before it is touched, nothing is ever
// replaced, and every operation answers one outcome per item. Files are
// moved and trashed through descriptors of their folders, opened from the
// authorised folder one component at a time without following links, so a
// folder swapped for a link after the checks leads nowhere. Each move of a
// sort is written ahead to a log beside the journal (PendingBatchLog); a
// sort that a crash cut short is settled against the disk and journaled by
// the next operation on the journal, so it can be undone.
// Operations are synchronous and may run on any thread; each holds the lock
// of its journal file (one per file for the whole process) from start to end.
// A sort or an undo also holds the write-ahead log, the journal's lock
// across processes, from before it reads the journal until its batch is
// journaled: while another process (another window) holds it, every item
// fails with "Another window is sorting or undoing; try again when it has
// finished." and nothing moves. Moves to the Trash go through FolderTrash.
class OrganizerExecutor {
public:
    // Called after an item passed its re-checks, right before it is changed:
    // with the source and destination of a move (the destination empty for
    // a move to the Trash). For tests that change the disk at that moment.
    using BeforeChange = std::function<void(const QString& source, const QString& destination)>;

    // Called when a duplicate (`path`) and its kept copy have been hashed
    // for the re-check, before they are looked at again. For tests that
    // change the disk while the re-check reads them.
    using AfterHashing = std::function<void(const QString& path, const QString& keeper)>;

    struct ApplyResult {
        std::optional<MoveBatch> batch; // present when at least one move succeeded
        QList<OrganizerItemOutcome> outcomes;
    };

    static constexpr auto logCategory = UndoJournal::logCategory;
    // The one file a created folder may still hold when undo removes it.
    static constexpr auto clutterFileName = ".DS_Store";

    // `scanner` lends only its protected and opened paths; `trasher` must
    // not be null.
    OrganizerExecutor(DirectoryAuthorizer authorizer, FileScanner scanner, QString journalPath,
                      std::shared_ptr<const FileTrashing> trasher, DiagnosticsLog& log);
    OrganizerExecutor(const OrganizerExecutor&) = delete;
    OrganizerExecutor& operator=(const OrganizerExecutor&) = delete;

    static QString defaultJournalPath() { return UndoJournal::defaultPath(); }
    const QString& journalPath() const { return m_journal.path(); }

    void setBeforeChange(BeforeChange hook) { m_beforeChange = std::move(hook); }
    void setAfterHashing(AfterHashing hook) { m_afterHashing = std::move(hook); }
    // Where each move's destination is registered just before the move (and
    // taken out again when the move did not happen; a moved file's source is
    // taken out), so that folder watching does not announce this program's
    // own moves as new files.
    void setOwnChanges(std::shared_ptr<OwnChanges> ownChanges) { m_ownChanges = std::move(ownChanges); }

    // Moves each planned source to its destination (only those two fields
    // are used) and journals the moves that succeeded as one batch. Outcomes
    // carry the planned source. A file that changed while it was copied to
    // another file system stays, with its copy, and is skipped as changed.
    // Never throws.
    ApplyResult applyMoves(const QList<PlannedMove>& moves, const std::stop_token& stop = {});

    // The newest sort: the newest batch of the journal, or a newer sort
    // whose write-ahead log could not be journaled yet (the disk is full),
    // as its log holds it. An undo of it journals it first, or refuses.
    std::optional<MoveBatch> lastBatch() const;

    // Why the last applyMoves() or undo() of this executor could not write
    // the undo journal, as the user reads it; nothing when it was written.
    // Its moves are made all the same, and their write-ahead log stays for
    // the next operation to journal once the journal can be written. Also
    // set when the operation moved nothing because its log could not be
    // started or an earlier sort's log could not be journaled first.
    const std::optional<QString>& journalError() const { return m_journalError; }

    // Moves the files of `batch` back, newest move first (one outcome per
    // entry, in that order), removes the folders it created once they are
    // empty, and takes the batch out of the journal; entries whose file is
    // still where the sort put it but could not go back stay in the journal
    // as its newest batch. The journal's paths are re-authorised and
    // re-checked before each move. Never throws; does not look at cancellation.
    QList<OrganizerItemOutcome> undo(const MoveBatch& batch);

    // Moves candidates (kept only while their kept copy or related file
    // stands) and scanned files to the Trash; only the file looked at goes,
    // never another one that took its name since. A duplicate goes only
    // while it and its kept copy hash equal, neither changed while it was
    // read, and the kept copy's name still leads to the file hashed. A kept
    // copy among the candidates stays when a duplicate of it went (skipped,
    // "kept: it is the last copy of …"), so that one action never leaves a
    // content only in the Trash. Outcomes in input order. Never throws.
    QList<OrganizerItemOutcome> moveToTrash(const QList<CleanupCandidate>& candidates, const std::stop_token& stop = {});
    QList<OrganizerItemOutcome> moveFilesToTrash(const QList<ScannedFile>& files, const std::stop_token& stop = {});

    // Moves junk items to the Trash when they lie inside one of the junk
    // scanner's containers or are one of its single locations. Outcomes
    // carry the item's path as given. Never throws.
    QList<OrganizerItemOutcome> moveJunkToTrash(const QList<JunkItem>& items, const JunkScanner& allowedBy,
                                                const std::stop_token& stop = {});

    // Makes the folder `path` with its missing parents and answers the
    // folders it made, outermost first (empty when the folder existed).
    // Throws PlatformError.
    static QStringList createFolder(const QString& path);

private:
    // How many moves are gated and written to the log together.
    static constexpr qsizetype logGroup = 64;

    struct TrashRequest;
    // Both paths of a move authorised (canonical), or the status that refuses it.
    struct GatedMove {
        QString source;
        QString destination;
        std::optional<OrganizerItemStatus> refusal;
        // Set when only the source's folder was looked at: its mount, on
        // which the re-check right before the move must find the source.
        std::optional<std::uint64_t> sourceMount = std::nullopt;
        // False when only the destination's folder was looked at: the move
        // itself refuses to replace anything, and a refused move is looked
        // at then for the answer the gate would have given.
        bool destinationLooked = true;
    };

    QList<OrganizerItemOutcome> trash(const QList<TrashRequest>& requests, const std::stop_token& stop);
    OrganizerItemOutcome trashOne(const TrashRequest& request, FolderTrash& folders) const;
    // Makes one move that passed its gate and was written to the log.
    OrganizerItemOutcome applyOne(const PlannedMove& move, const GatedMove& gated, MoveBatch& batch,
                                  OpenFolders& folders, AuthorizedFolders& authorized, PendingBatchLog* pending) const;
    OrganizerItemOutcome undoOne(const MoveBatch::Entry& entry, const GatedMove& gated, OpenFolders& folders,
                                 AuthorizedFolders& authorized, PendingBatchLog* pending) const;
    // Runs `count` moves in groups of up to `logGroup`: each group's moves are
    // gated (`gateAt`), the ones that passed are written to `pending` in one
    // write (when that fails, each is refused as failed for `failurePathAt`),
    // then each is handed to `makeAt`, which makes it. A group ends before a
    // move that touches a path the group already touches, so every move is
    // gated after the moves before it that could change its answer.
    void inLogGroups(qsizetype count, PendingBatchLog* pending, const std::function<GatedMove(qsizetype)>& gateAt,
                     const std::function<QString(qsizetype)>& failurePathAt,
                     const std::function<void(qsizetype, const GatedMove&)>& makeAt) const;
    // Journals what an interrupted sort's log shows as moved, cleans the
    // temporaries of its moves and empties the log; for an interrupted undo,
    // settles its moves the same way and leaves in the journal only the files
    // that did not come back. Throws the error of the journal, the log kept,
    // when the journal could not be read or written. Called with both locks
    // held.
    void reconcile(PendingBatchLog& held) const;
    // Settles a log an interrupted operation left, when there is one and no
    // other process holds it (its operation runs), and removes it. Called
    // with the in-process lock held; never throws.
    void reconcile() const;
    // Makes the journal's folder, takes the write-ahead log (the lock of the
    // journal across processes), settles what an interrupted operation left
    // in it and starts it for `batch`. Throws; PendingBatchLog::busyCode when
    // another process sorts or undoes.
    void startLog(std::optional<PendingBatchLog>& log, const MoveBatch& batch, PendingBatchLog::Kind kind) const;
    void reconcileUndo(const PendingBatchLog::Contents& pending, QList<MoveBatch> batches, PendingBatchLog& held) const;
    // The sort a log holds that could not be journaled yet (the disk was
    // full), as logged; nothing when there is none or another process holds
    // the log. Called with the in-process lock held, after reconcile().
    std::optional<MoveBatch> unjournaledSort() const;
    // `failed` for an operation whose log could not be taken: the plain
    // text when another window holds it, else the mapped error, which is
    // also the journal error. Only inside a catch block.
    OrganizerItemStatus logFailure();
    // Whether the logged move `entry` happened, settling a move across file
    // systems that was cut short (its temporaries removed, a source set
    // aside put back or, when its copy is complete, removed).
    bool settle(const MoveBatch::Entry& entry, OpenFolders& folders) const;
    // The innermost authorised folder holding the canonical `path`.
    QString rootOf(const QString& path) const;
    // Authorises both paths (a refusal fails, mapped for that path), skips a
    // move from or to a protected location, then re-checks the disk: skipped
    // with `sourceGone` unless something stands at the source and the given
    // source is no symbolic link, with `destinationTaken` when something
    // stands at the destination. A path in a folder that `authorized` could
    // authorise takes one look at the entry instead, with the same answers.
    // A move that passes with a source in such a folder leaves the look at
    // the source to the re-check right before the move (`sourceMount` set):
    // the source is looked at once, not twice.
    GatedMove gate(const QString& source, const QString& destination, const char* sourceGone,
                   const char* destinationTaken, AuthorizedFolders& authorized) const;
    // gate() with a look at every entry.
    GatedMove gateLooking(const QString& source, const QString& destination, const char* sourceGone,
                          const char* destinationTaken, AuthorizedFolders& authorized) const;
    // Opens the source's folder below its authorised folder and re-checks
    // the source there (a source the gate did not look at that is missing,
    // a link or on another mount is gated again, looking at every entry:
    // the move is refused as the gate would have refused it), opens the
    // destination's folder (made when missing, its new folders appended to
    // `created` and written to `pending`), runs the test hook, then moves
    // without replacing: nothing when done, else skipped with `sourceGone`
    // when the source is gone or a link, with `takenReason` when something
    // took the destination after the check, as changed when the source
    // changed while it was copied, or failed mapped for `failurePath`.
    std::optional<OrganizerItemStatus> moveWithoutReplacing(const GatedMove& move, const char* sourceGone,
                                                            const char* takenReason, const QString& failurePath,
                                                            OpenFolders& folders, AuthorizedFolders& authorized,
                                                            QStringList* created, PendingBatchLog* pending) const;
    // The move itself, in the opened folders: nothing when done, else the
    // skip or failure as above.
    static std::optional<OrganizerItemStatus> moveAt(int from, const QByteArray& fromName, int to,
                                                     const QByteArray& toName, const char* takenReason,
                                                     const QString& failurePath);
    void removeCreatedFolders(const QStringList& folders, OpenFolders& open) const;
    void beforeChange(const QString& source, const QString& destination) const;

    // `failed` with the mapped text of the exception being handled; only
    // inside a catch block.
    static OrganizerItemStatus failure(const QString& path);
    // Whether anything, a dangling link included, stands at `path`.
    static bool somethingAt(const QString& path);
    // Whether `path` is missing or its last component is a symbolic link:
    // the scan records no links, so a link there replaced the scanned file.
    static bool missingOrLink(const QString& path);

    DirectoryAuthorizer m_authorizer;
    FileScanner m_scanner;
    UndoJournal m_journal;
    std::shared_ptr<const FileTrashing> m_trasher;
    DiagnosticsLog& m_log;
    std::shared_ptr<std::mutex> m_lock; // the journal file's lock, held by every public operation
    BeforeChange m_beforeChange;
    AfterHashing m_afterHashing;
    std::shared_ptr<OwnChanges> m_ownChanges;
    std::optional<QString> m_journalError;
};

} // namespace velmora
