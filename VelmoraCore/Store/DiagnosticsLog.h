#pragma once

#include "Platform/SystemJournal.h"
#include "Store/EnumText.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <mutex>

namespace velmora {

enum class LogLevel { debug = 0, info = 1, warning = 2, error = 3 };

int toRaw(LogLevel level);
template <>
QList<LogLevel> allCases<LogLevel>();
// The level's label through L ("Debug", "Info", "Warning", "Error").
QString label(LogLevel level);

struct LogEntry {
    QUuid id;
    QDateTime date;
    LogLevel level = LogLevel::info;
    QString category;
    QString message; // redacted and truncated

    bool operator==(const LogEntry&) const = default;
};

// The program's one bounded in-memory log. Every entry is redacted before it
// is stored and mirrored to the system journal as "[category]": level and
// category only, since the journal has no private field for the message;
// warnings and errors go out at the error priority. Safe to call from any
// thread; `didAppend` is delivered later on the thread the log lives in (the
// main thread), and observers may find further entries already stored.
class DiagnosticsLog : public QObject {
    Q_OBJECT
public:
    static constexpr int minimumCapacity = 10;
    static constexpr int sharedCapacity = 500;

    // Mirrors to the system journal (SystemJournal::system()).
    explicit DiagnosticsLog(int capacity = sharedCapacity, LogLevel minimumLevel = LogLevel::info,
                            bool postsNotifications = true, QObject* parent = nullptr);
    // Mirrors to `journal` (not null).
    DiagnosticsLog(std::shared_ptr<const SystemJournal> journal, int capacity, LogLevel minimumLevel,
                   bool postsNotifications, QObject* parent = nullptr);

    // The application-wide log (capacity 500, level info, notifications on).
    // Only the entry point reaches for it; everything else receives it.
    static DiagnosticsLog& shared();

    LogLevel minimumLevel() const;
    void setMinimumLevel(LogLevel level);
    int capacity() const { return m_capacity; }

    void log(LogLevel level, const QString& category, const QString& message);
    void debug(const QString& category, const QString& message) { log(LogLevel::debug, category, message); }
    void info(const QString& category, const QString& message) { log(LogLevel::info, category, message); }
    void warning(const QString& category, const QString& message) { log(LogLevel::warning, category, message); }
    void error(const QString& category, const QString& message) { log(LogLevel::error, category, message); }

    // Stored entries at or above `minimumLevel`, oldest first.
    QList<LogEntry> entries(LogLevel minimumLevel = LogLevel::debug) const;
    // The last `limit` error entries, oldest first (none for a negative limit).
    QList<LogEntry> recentErrors(int limit) const;
    // Empties the log; announces nothing.
    void clear();

signals:
    void didAppend();

private:
    const int m_capacity;
    const bool m_postsNotifications;
    const std::shared_ptr<const SystemJournal> m_journal;
    mutable std::mutex m_mutex; // guards m_buffer and m_minimumLevel
    QList<LogEntry> m_buffer;
    LogLevel m_minimumLevel;
};

} // namespace velmora
