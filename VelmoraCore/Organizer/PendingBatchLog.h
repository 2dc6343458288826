#pragma once

#include "Organizer/MoveBatch.h"
#include "Platform/UniqueFd.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cerrno>
#include <optional>

namespace velmora {

// The write-ahead log of the sort (or undo) being applied: a file beside the
// undo journal to which each move is appended before it is made, so that a
// sort cut short (a crash, a kill, a power cut after the last flush) can
// still be taken back, and an undo cut short leaves no half-moved file. One
// JSON object per line: the batch's id and date first (with "undo": true
// for an undo), then {"from","to"} per move about to be made and {"folder"}
// per folder made.
// Lines reach the file at once (a killed process loses none) and the disk
// in groups of `syncGroup`. The executor removes the log once the batch is
// in the journal; a log found later belongs to an interrupted sort.
// The log is also the lock that lets one process at a time sort or undo
// over the journal: it is held from before the journal is read until after
// the batch is in it and the log is gone. Owned by one thread at a time;
// callers hold the journal's in-process lock too.
class PendingBatchLog {
public:
    static constexpr auto fileName = "organizer-journal.pending";
    static constexpr int syncGroup = 256;

    enum class Kind { sort, undo };

    struct Contents {
        Kind kind = Kind::sort;
        QUuid id;
        QDateTime date;
        QList<MoveBatch::Entry> entries; // in the order written
        QStringList createdFolders;
    };

    // The log beside the journal at `journalPath`.
    static QString pathFor(const QString& journalPath);

    // Takes the log at `path` for this process, made when missing: locks it
    // (flock, without waiting), then checks that the name still names the
    // locked file (device and inode), taking it again when another process
    // removed or replaced it meanwhile. Held until discard() or the
    // destructor. Its contents are left as they were: a log an interrupted
    // operation left is read with read() and settled before start().
    // Throws PlatformError: with `busyCode` when another process holds it.
    explicit PendingBatchLog(QString path);
    // Takes the log and starts it for a new batch at once.
    PendingBatchLog(QString path, const QUuid& id, const QDateTime& date, Kind kind = Kind::sort);
    PendingBatchLog(const PendingBatchLog&) = delete;
    PendingBatchLog& operator=(const PendingBatchLog&) = delete;
    // Lets the log go, leaving the file (a batch not yet journaled stays for
    // the next operation).
    ~PendingBatchLog();

    // The error code with which taking the log says another process holds it.
    static constexpr int busyCode = EWOULDBLOCK;

    const QString& path() const { return m_path; }

    // Empties the log and writes the header of a new batch. Throws PlatformError.
    void start(const QUuid& id, const QDateTime& date, Kind kind = Kind::sort);
    // Empties the log: what it held is settled. Throws PlatformError.
    void clear();

    // Each throws PlatformError when the lines cannot be written.
    // The moves about to be made, in one write.
    void recordMoves(const QList<MoveBatch::Entry>& moves);
    void recordFolder(const QString& folder);
    // Removes the log, then lets it go: its batch is in the journal now (or
    // moved nothing). No other process takes the name before it is gone.
    void discard();

    // Whether a sort (in any process) is writing the log at `path` now.
    static bool isInUse(const QString& path);

    // The log at `path`: absent when there is none or its first line cannot
    // be read; a line cut short by a crash (the last one) is left out.
    static std::optional<Contents> read(const QString& path);

private:
    void append(const QByteArray& text, int lines = 1);

    QString m_path;
    UniqueFd m_fd;
    int m_unsynced = 0;
};

} // namespace velmora
