#pragma once

#include "System/DiskInfo.h"
#include "System/HealthFinding.h"
#include "System/SystemSnapshot.h"

#include <QDateTime>
#include <QFuture>
#include <QFutureInterface>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora::app {

// The disk health screen's state: every physical disk with its assessed
// findings, read in the background when asked. Each disk's wear is compared
// with a stored sample of the same disk more than a day old; the free space
// of the home volume is judged only for internal disks under the home file
// system. Main thread only; nothing is stored.
class DiskHealthModel : public QObject {
    Q_OBJECT
public:
    // One disk and its assessment, highest severity first.
    struct Entry {
        DiskInfo disk;
        QList<HealthFinding> findings;

        const QString& id() const { return disk.bsdName; }
        bool operator==(const Entry&) const = default;
    };

    // What the model reads. `readDisks` and `homeDisks` run on the thread
    // pool; the others on the main thread.
    struct Sources {
        std::function<QList<DiskInfo>()> readDisks;
        // The whole disks under the home folder's file system.
        std::function<QStringList()> homeDisks;
        // The stored health history, oldest first.
        std::function<QList<SystemSnapshot>()> history;
        // Free bytes of the home volume; absent when unreadable.
        std::function<std::optional<qint64>()> homeFreeBytes;
        std::function<QDateTime()> now;
    };

    // A stored sample counts as the previous one only when older than this.
    static constexpr qint64 previousSampleAge = 86'400;

    explicit DiskHealthModel(Sources sources, QObject* parent = nullptr);
    ~DiskHealthModel() override;

    const QList<Entry>& entries() const { return m_entries; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QDateTime>& updatedAt() const { return m_updatedAt; }
    // Finishes when the current read is published (at once when idle).
    QFuture<void> work() const { return m_work; }

    // Starts a read and returns at once; ignored while one runs.
    void refresh();

    // The newest sample of `key` dated strictly more than a day before `now`.
    static std::optional<DiskHealthSample> previousSample(const QList<SystemSnapshot>& history, const QString& key,
                                                          const QDateTime& now);
    // One entry per disk, in the order given.
    static QList<Entry> assess(const QList<DiskInfo>& disks, const QStringList& homeDisks,
                               const QList<SystemSnapshot>& history, std::optional<qint64> homeFreeBytes,
                               const QDateTime& now);

signals:
    void changed();

private:
    // What the background part of a read gives.
    struct DiskRead {
        QList<DiskInfo> disks;
        QStringList homeDisks;
    };

    Sources m_sources;
    QList<Entry> m_entries;
    bool m_isLoading = false;
    std::optional<QDateTime> m_updatedAt;
    QFuture<void> m_work;
    QFutureInterface<void> m_done; // behind m_work while a read runs
    QFuture<DiskRead> m_read;
};

} // namespace velmora::app
