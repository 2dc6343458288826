#pragma once

#include "Organizer/MoveBatch.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <mutex>

namespace velmora {

class DiagnosticsLog;

// The organizer's undo journal: the newest batches of applied sorts, oldest
// first, in one JSON file. A batch added after the others is written in place
// after them; any other change replaces the file atomically, copying the
// bytes of the batches it keeps. A value over the file's path and the log its
// read errors go to; it takes no lock itself: callers hold lockFor(path)
// around every read-modify-write.
class UndoJournal {
public:
    static constexpr qsizetype capacity = 20;
    static constexpr auto fileName = "organizer-journal.json";
    static constexpr auto logCategory = "organizer";

    UndoJournal(QString path, DiagnosticsLog& log);

    // The journal file in the application data folder.
    static QString defaultPath();

    const QString& path() const { return m_path; }

    // The batches, oldest first. A missing file, or one that cannot be read,
    // is an empty journal; contents that cannot be decoded are logged at
    // level error ("Undo journal is unreadable: " + why) and taken as empty,
    // and the file is kept aside under a dated name (Directories::keepAside)
    // so that the next save does not destroy its batches. A file whose last
    // batch a crash cut short while being added (its sort's pending log is
    // still there) is put back as it was before that batch, the cut file kept
    // aside the same way: the pending log journals the batch again.
    QList<MoveBatch> read() const;
    // read() for a change that save() then writes: a file that is there but
    // cannot be read (no permission, an I/O error) throws PlatformError
    // instead of reading as empty, so that nothing is written over it.
    QList<MoveBatch> readToChange() const;

    // The newest batch, as read().last() gives it, or nothing for an empty
    // journal. A file in the form save() writes is read from its end up to
    // that batch's start only, so the cost does not grow with the batches
    // before it; anything else (a damaged file, an addition cut short or
    // being made) goes through read(), with everything read() does about it.
    // Damage before the newest batch is noticed by the next full read.
    std::optional<MoveBatch> newest() const;

    // Makes the file (and creates its folder) hold the newest `capacity` of
    // `batches`, pretty-printed with sorted keys. When the file is the one
    // this process last read or saved, the batches it already holds are not
    // encoded again, and batches added after all of them are written in place
    // and synced. Throws PlatformError or EncodingError; the old file then
    // stays as it was.
    void save(QList<MoveBatch> batches) const;

    // The one mutex of the journal file at `path` in this process, shared by
    // every executor over that file, so that two of them never lose each
    // other's update. Paths are compared in their canonical form.
    static std::shared_ptr<std::mutex> lockFor(const QString& path);

    // What save() does with read() plus `batch` after the others, and with
    // read() less the batch `id` plus `rest` (when given) after the others.
    // A file in save()'s form that this process has not read is not decoded:
    // one pass finds where its batches lie (and the newest batch is decoded
    // to check its id), then the batch goes after the others in place, or
    // the kept batches' bytes are copied into the new file. Anything else
    // goes through read() and save(). Throw as save() does.
    void add(const MoveBatch& batch) const;
    void takeOut(const QUuid& id, const std::optional<MoveBatch>& rest) const;

private:
    QList<MoveBatch> load(bool refuseUnreadable) const;
    std::optional<QList<MoveBatch>> unfinishedAdditionRemoved(const QByteArray& bytes) const;
    // The newest batch's text read from the end of a whole file; nothing
    // when the file is not in save()'s form or cannot be read.
    std::optional<QByteArray> newestText() const;

    QString m_path;
    DiagnosticsLog* m_log;
};

} // namespace velmora
