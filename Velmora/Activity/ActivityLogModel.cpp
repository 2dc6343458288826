/*
 * Runs each read of the activity records on a private thread pool and brings its outcome back to
 * the model's thread through a queued call. load() numbers the read and starts it, the worker
 * collects either the records or an error text, and finish() publishes that outcome unless a newer
 * load has started meanwhile. Records are handed to the table model and read back from there,
 * while the error text stays here until it is dismissed.
 */
#include "Activity/ActivityLogModel.h"

#include "Activity/ActivityTableModel.h"
#include "Store/ConversationStore.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"

#include <QMetaObject>

#include <exception>

namespace velmora::app {

ActivityLogModel::Fetch ActivityLogModel::fetchFrom(ConversationStore* store)
{
    if (!store)
        return {};
    return [store] { return store->invocations(std::nullopt, recordLimit); };
}

ActivityLogModel::ActivityLogModel(Fetch fetch, QObject* parent)
    : QObject(parent)
    , m_fetch(std::move(fetch))
    , m_table(new ActivityTableModel(this))
{
}

ActivityLogModel::~ActivityLogModel()
{
    // Results still queued for this model are discarded with it.
    m_pool.waitForDone();
}

const QList<ToolInvocationRecord>& ActivityLogModel::records() const
{
    return m_table->records();
}

void ActivityLogModel::dismissError()
{
    if (!m_loadError)
        return;
    m_loadError.reset();
    emit loadErrorChanged();
}

void ActivityLogModel::load()
{
    if (!m_fetch)
        return;
    // Two quick calls get generations 1 and 2. Whichever read ends first, only the result of 2
    // passes the check in finish().
    const quint64 generation = ++m_generation;
    ++m_running;
    m_pool.start([this, fetch = m_fetch, generation] {
        QList<ToolInvocationRecord> records;
        std::optional<QString> error;
        try {
            records = fetch();
        } catch (const std::exception& failure) {
            error = failureDescription(failure);
        }
        QMetaObject::invokeMethod(
            this, [this, generation, records = std::move(records), error = std::move(error)]() mutable {
                finish(generation, std::move(records), std::move(error));
            },
            Qt::QueuedConnection);
    });
}

void ActivityLogModel::finish(quint64 generation, QList<ToolInvocationRecord> records, std::optional<QString> error)
{
    // Counted down before the generation check, since isLoading() would otherwise stay true after
    // an overtaken load.
    --m_running;
    if (generation != m_generation)
        return; // overtaken by a newer load, whose result counts
    if (error) {
        m_loadError = L("Could not load the activity log: %@", {*error});
        emit loadErrorChanged();
        return;
    }
    m_table->setRecords(std::move(records));
    emit recordsChanged();
}

} // namespace velmora::app
