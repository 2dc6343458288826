#pragma once

#include "Store/ToolInvocationRecord.h"

#include <QList>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace velmora {
class ConversationStore;
}

namespace velmora::app {

class ActivityTableModel;

// The activity log screen's state: the newest records of the activity
// database, newest first, and the message of the last failed load. Loads run
// on the model's own pool; each carries a generation number, and a result
// that arrives after a newer load was started is dropped, so a slow load can
// never overwrite the list of a newer one. Main thread only; the destructor
// waits for loads still running.
class ActivityLogModel : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 recordLimit = 500;

    // Reads the records; runs on a worker thread and throws on failure.
    using Fetch = std::function<QList<ToolInvocationRecord>()>;

    // The newest recordLimit records of `store`; empty (nothing to load)
    // without a store. The store must outlive every load.
    static Fetch fetchFrom(ConversationStore* store);

    explicit ActivityLogModel(Fetch fetch, QObject* parent = nullptr);
    ~ActivityLogModel() override;

    ActivityTableModel* table() const { return m_table; }
    const QList<ToolInvocationRecord>& records() const;
    bool isEmpty() const { return records().isEmpty(); }
    bool isLoading() const { return m_running > 0; }

    // "Could not load the activity log: %@" after a failed load, until dismissed.
    const std::optional<QString>& loadError() const { return m_loadError; }
    void dismissError();

    // Starts a load; without a store nothing happens.
    void load();

signals:
    void recordsChanged();
    void loadErrorChanged();

private:
    void finish(quint64 generation, QList<ToolInvocationRecord> records, std::optional<QString> error);

    Fetch m_fetch;
    ActivityTableModel* m_table;
    std::optional<QString> m_loadError;
    quint64 m_generation = 0;
    int m_running = 0;
    QThreadPool m_pool;
};

} // namespace velmora::app
