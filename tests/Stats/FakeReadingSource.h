#pragma once

#include "Stats/StatsReading.h"

#include <QList>

#include <condition_variable>
#include <mutex>

namespace velmora::test {

// A reading source that hands out queued readings (the last one again when
// the queue runs dry) and records every request. With `hold` set, read()
// waits until release().
class FakeReadingSource : public app::StatsReadingSource {
public:
    app::StatsReading read(const app::StatsRequest& request) override
    {
        std::unique_lock lock(m_mutex);
        m_requests.append(request);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_hold; });
        if (!m_queue.isEmpty())
            m_last = m_queue.takeFirst();
        return m_last;
    }
    QString chip() const override { return QStringLiteral("Test Chip 9000"); }
    std::optional<CoreLayout> coreLayout() const override { return layout; }
    bool powerAvailable() const override { return false; }
    QList<GPUDevice> graphicsDevices() const override { return graphics; }
    double uptime() const override { return 93784; } // 1 d 2 h 3 min 4 s

    void queue(const app::StatsReading& reading)
    {
        const std::lock_guard lock(m_mutex);
        m_queue.append(reading);
    }
    void hold()
    {
        const std::lock_guard lock(m_mutex);
        m_hold = true;
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_hold = false;
        m_changed.notify_all();
    }
    // Blocks until `count` requests have been made.
    void waitForRequests(qsizetype count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_requests.size() >= count; });
    }
    QList<app::StatsRequest> requests() const
    {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }

    std::optional<CoreLayout> layout;
    QList<GPUDevice> graphics; // set before the model is made

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<app::StatsReading> m_queue;
    app::StatsReading m_last;
    QList<app::StatsRequest> m_requests;
    bool m_hold = false;
};

} // namespace velmora::test
