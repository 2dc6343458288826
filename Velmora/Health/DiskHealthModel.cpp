/*
 * Reads the disks on a background pool and publishes assessed entries on the main thread.
 * refresh() marks the model as loading, emits changed() and starts the read; when the watcher
 * reports its end, the callback assesses the result, stores it and emits changed() again.
 * m_isLoading keeps reads from overlapping, and m_done drives the future that work() hands out.
 */
#include "Health/DiskHealthModel.h"

#include "AppModel/BackgroundPool.h"
#include "System/DiskHealthAssessment.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>

namespace velmora::app {

namespace {

// work() may be called before the first refresh(), so the model starts with a future that has
// already finished.
QFuture<void> finished()
{
    QFutureInterface<void> done;
    done.reportStarted();
    done.reportFinished();
    return done.future();
}

} // namespace

DiskHealthModel::DiskHealthModel(Sources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)), m_work(finished())
{
}

DiskHealthModel::~DiskHealthModel()
{
    // The read holds only copies of its sources; waiting keeps it from
    // outliving what they point at. Its result is dropped.
    m_read.waitForFinished();
    // The callback needs this thread's event loop and cannot run during the wait, so a pending
    // m_done is finished here; otherwise a holder of work() would keep waiting.
    if (m_isLoading)
        m_done.reportFinished();
}

std::optional<DiskHealthSample> DiskHealthModel::previousSample(const QList<SystemSnapshot>& history,
                                                                const QString& key, const QDateTime& now)
{
    std::optional<DiskHealthSample> newest;
    for (const SystemSnapshot& snapshot : history) {
        if (!snapshot.disk || snapshot.disk->key != key)
            continue;
        // Exactly 86,400 seconds is still too recent, 86,401 counts. A date after `now` gives a
        // negative age and is skipped.
        if (snapshot.disk->date.secsTo(now) <= previousSampleAge)
            continue;
        // The dates decide, not the list order; of two equal dates the later element wins.
        if (!newest || snapshot.disk->date >= newest->date)
            newest = snapshot.disk;
    }
    return newest;
}

QList<DiskHealthModel::Entry> DiskHealthModel::assess(const QList<DiskInfo>& disks, const QStringList& homeDisks,
                                                      const QList<SystemSnapshot>& history,
                                                      std::optional<qint64> homeFreeBytes, const QDateTime& now)
{
    QList<Entry> entries;
    for (const DiskInfo& disk : disks) {
        // The home volume's fullness says nothing of a disk that does not hold it.
        const bool holdsHome = disk.isInternal && homeDisks.contains(disk.bsdName);
        const std::optional<qint64> free = holdsHome ? homeFreeBytes : std::nullopt;
        entries.append({disk, DiskHealthAssessment::evaluate(disk, free, previousSample(history, disk.key, now), now)});
    }
    return entries;
}

void DiskHealthModel::refresh()
{
    if (m_isLoading)
        return;
    m_isLoading = true;
    const QList<SystemSnapshot> history = m_sources.history ? m_sources.history() : QList<SystemSnapshot>();
    emit changed();

    m_done = QFutureInterface<void>();
    m_done.reportStarted();
    m_work = m_done.future();
    const auto readDisks = m_sources.readDisks;
    const auto homeDisks = m_sources.homeDisks;
    auto* watcher = new QFutureWatcher<DiskRead>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, history] {
        const DiskRead read = watcher->result();
        watcher->deleteLater();
        const QDateTime now = m_sources.now ? m_sources.now() : QDateTime::currentDateTimeUtc();
        const std::optional<qint64> free = m_sources.homeFreeBytes ? m_sources.homeFreeBytes() : std::nullopt;
        m_entries = assess(read.disks, read.homeDisks, history, free, now);
        m_updatedAt = now;
        // Cleared before the signal, because DiskHealthView reads isLoading() in its slot to
        // decide whether to rebuild the cards.
        m_isLoading = false;
        emit changed();
        m_done.reportFinished();
    });
    m_read = QtConcurrent::run(&backgroundPool(), [readDisks, homeDisks] {
        return DiskRead{readDisks ? readDisks() : QList<DiskInfo>(), homeDisks ? homeDisks() : QStringList()};
    });
    // Set after connecting, so that a read that ends quickly cannot finish unnoticed.
    watcher->setFuture(m_read);
}

} // namespace velmora::app
