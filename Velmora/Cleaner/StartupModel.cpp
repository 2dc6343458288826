/*
 * Runs scans and switches on a task pool and brings their outcomes back through continuations that
 * update the members and emit changed(). A scan takes one such step. A switch passes through a
 * chain: the change, finishChange() with its banner, the audit record, then a rescan that replaces
 * the report. The tasks work on captured copies of the manager and the item, so they read no
 * member of the model.
 */
#include "Cleaner/StartupModel.h"

#include "AppModel/AppServices.h"
#include "Store/DiagnosticsLog.h"
#include "Store/FileErrorMapper.h"
#include "Store/JsonCoding.h"
#include "Store/Localization.h"

#include <QDateTime>

namespace velmora::app {

StartupModel::StartupModel(AppServices& app, QObject* parent)
    : StartupModel(app, StartupManager::forThisSystem(app.log()), parent)
{
}

StartupModel::StartupModel(AppServices& app, StartupManager manager, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_manager(std::move(manager))
{
}

StartupModel::~StartupModel()
{
    m_pool.waitForDone();
}

void StartupModel::setMessage(std::optional<QString> message)
{
    // An equal text emits nothing, so a listener that sets the same value again causes no further
    // round of updates.
    if (message == m_message)
        return;
    m_message = std::move(message);
    emit changed();
}

void StartupModel::setErrorMessage(std::optional<QString> message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    emit changed();
}

void StartupModel::scan()
{
    if (m_isLoading)
        return;
    // A fresh list takes the place of the banners of earlier changes.
    m_message.reset();
    m_errorMessage.reset();
    m_isLoading = true;
    emit changed();
    QFuture<StartupReport> scanning = m_pool.run([manager = m_manager] { return manager.scan(); });
    // Passing this as context runs the continuation in the model's thread, so the members need no
    // lock.
    m_work = scanning.then(this, [this](const StartupReport& report) {
        m_report = report;
        m_isLoading = false;
        if (report.loginItemsProblem)
            m_app.log().warning(logCategory,
                                QStringLiteral("Open at Login apps not read: ") + report.loginItemsProblem->errorDescription());
        emit changed();
    });
}

void StartupModel::set(const StartupItem& item, bool enabled)
{
    if (m_changing)
        return;
    m_changing = item.id();
    m_errorMessage.reset();
    emit changed();

    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    // Failures become text inside the task, with nullopt for success. An exception leaving it
    // would skip the continuation below, and m_changing would stay set and block later switches.
    // The first matching handler wins, so the specific error types stand before std::exception.
    auto changing = m_pool.run([manager = m_manager, item, enabled]() -> std::optional<QString> {
        try {
            manager.setEnabled(item, enabled);
            return std::nullopt;
        } catch (const StartupError& error) {
            return error.errorDescription();
        } catch (const DecodingError& error) {
            return error.errorDescription();
        } catch (const std::exception& error) {
            return FileErrorMapper::map(error, item.path).errorDescription();
        }
    });
    changing.then(this, [this, item, enabled, startedAt](const std::optional<QString>& failure) {
        finishChange(item, enabled, failure, startedAt);
    });
}

void StartupModel::finishChange(const StartupItem& item, bool enabled, const std::optional<QString>& failure,
                                const QDateTime& startedAt)
{
    if (failure) {
        m_errorMessage = *failure;
        m_app.log().error(logCategory, QStringLiteral("Could not change a startup item: ") + *failure);
    } else {
        m_message = enabled ? L("%@ will start with your computer again.", {item.name})
                            : L("%@ will no longer start with your computer. You can turn it back on here any time.",
                                {item.name});
    }
    // Shows the banner at once, while m_changing still holds the item until the rescan ends.
    emit changed();

    const QString summary = enabled ? L("Turned on startup item %@", {item.name})
                                    : L("Turned off startup item %@", {item.name});
    // The rescan starts only after the audit finishes. It uses the pool directly because scan()
    // would clear the banner just set and would do nothing while another scan runs.
    m_app.audit(toolID, summary, 1, failure ? 1 : 0, startedAt).then(this, [this] {
        // The rescan shows the state read back, also after a failure.
        m_pool.run([manager = m_manager] { return manager.scan(); }).then(this, [this](const StartupReport& report) {
            m_report = report;
            m_changing.reset();
            emit changed();
        });
    });
}

} // namespace velmora::app
