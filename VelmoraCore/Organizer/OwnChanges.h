#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <mutex>

namespace velmora {

// The files this program itself puts into place (a sort's moves, an undo's
// moves back), so that folder watching never announces them as new files:
// the executor adds a destination just before it moves a file there and
// takes it out again when the move did not happen; the folder watcher takes
// a folder's entries out once it has seen the files there. Shared (one per
// application) by the executors and the watchers; every member is safe from
// any thread.
class OwnChanges {
public:
    // A file is about to arrive at `path` by this program's own doing.
    void add(const QString& path);
    // The arrival at `path` did not happen after all.
    void remove(const QString& path);
    // Takes out and answers the own arrivals in `folder` whose names are in
    // `present`. `folder` is compared after normalisation.
    QSet<QString> take(const QString& folder, const QSet<QString>& present);
    bool isEmpty() const;

private:
    static std::pair<QString, QString> split(const QString& path);

    mutable std::mutex m_mutex;
    // Normalised folder to the names arriving in it; guarded by m_mutex.
    QHash<QString, QSet<QString>> m_arrivals;
};

} // namespace velmora
