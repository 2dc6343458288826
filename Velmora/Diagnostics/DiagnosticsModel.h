#pragma once

#include "Store/DiagnosticsLog.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora {
class ConversationStore;
}

namespace velmora::app {

class LogEntryTableModel;

// The diagnostics screen's state: the database's status with an on-demand
// integrity check, and a copy of the diagnostics log shown as the recent
// errors and the filtered session log. A burst of new log entries causes one
// reload, not one per entry. Main thread only; the destructor waits for a
// running integrity check.
class DiagnosticsModel : public QObject {
    Q_OBJECT
public:
    static constexpr int recentErrorLimit = 20;
    static constexpr int logRowLimit = 200;
    static constexpr LogLevel defaultFilter = LogLevel::info;

    // `log` and `store` (none when the database did not open; then
    // `databaseError` says why) must outlive the model.
    DiagnosticsModel(DiagnosticsLog& log, ConversationStore* store, std::optional<QString> databaseError,
                     QObject* parent = nullptr);
    ~DiagnosticsModel() override;

    // The database row: sound when the store opened and its check at launch
    // said "ok"; the detail names the schema, both checks and the path.
    bool databaseOk() const;
    QString databaseDetail() const;
    const std::optional<QString>& latestIntegrity() const { return m_integrity; }
    bool isCheckingIntegrity() const { return m_checking; }
    bool canCheckIntegrity() const { return m_store && !m_checking; }
    QString integrityButtonTitle() const;
    // Runs the quick check on a worker; the result (or L("failed: %@", …))
    // becomes latestIntegrity and is logged in category "database".
    void runIntegrityCheck();

    // "None" for no folders, else the count.
    static QString authorizedFoldersText(qsizetype count);
    // Version and build as "1.2 (34)"; "dev" and "-" stand in for missing parts.
    static QString appVersionText(const QString& version, const QString& build);
    // The running system's name and kernel.
    static QString systemText();

    LogLevel filter() const { return m_filter; }
    void setFilter(LogLevel level);

    // Newest first: the last recentErrorLimit errors, and the last
    // logRowLimit entries at or above the filter.
    LogEntryTableModel* recentErrors() const { return m_recentErrors; }
    LogEntryTableModel* logRows() const { return m_logRows; }

    // Copies the log again now.
    void reload();
    // Empties the log, then reloads.
    void clear();

signals:
    void databaseChanged();
    void filterChanged();
    void entriesChanged();

private:
    void scheduleReload();
    void updateRows();

    DiagnosticsLog& m_log;
    ConversationStore* m_store;
    std::optional<QString> m_databaseError;
    std::optional<QString> m_integrity;
    bool m_checking = false;
    QFuture<void> m_check;
    LogLevel m_filter = defaultFilter;
    bool m_reloadPending = false;
    QList<LogEntry> m_entries;
    LogEntryTableModel* m_recentErrors;
    LogEntryTableModel* m_logRows;
};

} // namespace velmora::app
