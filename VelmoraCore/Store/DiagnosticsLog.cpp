#include "Store/DiagnosticsLog.h"

#include "Store/Localization.h"
#include "Store/Redactor.h"

#include <QCoreApplication>

namespace velmora {

namespace {

JournalPriority journalPriority(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return JournalPriority::debug;
    case LogLevel::info: return JournalPriority::info;
    case LogLevel::warning:
    case LogLevel::error: return JournalPriority::error;
    }
    return JournalPriority::error;
}

} // namespace

int toRaw(LogLevel level)
{
    return int(level);
}

template <>
QList<LogLevel> allCases<LogLevel>()
{
    return {LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error};
}

QString label(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return L("Debug");
    case LogLevel::info: return L("Info");
    case LogLevel::warning: return L("Warning");
    case LogLevel::error: return L("Error");
    }
    return {};
}

DiagnosticsLog::DiagnosticsLog(int capacity, LogLevel minimumLevel, bool postsNotifications, QObject* parent)
    : DiagnosticsLog(SystemJournal::system(), capacity, minimumLevel, postsNotifications, parent)
{
}

DiagnosticsLog::DiagnosticsLog(std::shared_ptr<const SystemJournal> journal, int capacity, LogLevel minimumLevel,
                               bool postsNotifications, QObject* parent)
    : QObject(parent)
    , m_capacity(std::max(capacity, minimumCapacity))
    , m_postsNotifications(postsNotifications)
    , m_journal(std::move(journal))
    , m_minimumLevel(minimumLevel)
{
    // didAppend is delivered on the thread the log lives in: the main thread,
    // even when the log is made elsewhere (a log with a parent follows it).
    const QCoreApplication* app = QCoreApplication::instance();
    if (parent == nullptr && app != nullptr && thread() != app->thread())
        moveToThread(app->thread());
}

DiagnosticsLog& DiagnosticsLog::shared()
{
    // Lives for the whole process.
    static DiagnosticsLog* log = new DiagnosticsLog(sharedCapacity, LogLevel::info, true);
    return *log;
}

LogLevel DiagnosticsLog::minimumLevel() const
{
    std::lock_guard lock(m_mutex);
    return m_minimumLevel;
}

void DiagnosticsLog::setMinimumLevel(LogLevel level)
{
    std::lock_guard lock(m_mutex);
    m_minimumLevel = level;
}

void DiagnosticsLog::log(LogLevel level, const QString& category, const QString& message)
{
    // Redaction happens before the level test on purpose: every call costs the same.
    LogEntry entry{QUuid::createUuid(), QDateTime::currentDateTimeUtc(), level, category,
                   Redactor::redact(message, Redactor::maxLoggedLength)};
    {
        std::lock_guard lock(m_mutex);
        if (level < m_minimumLevel)
            return;
        m_buffer.append(std::move(entry));
        if (m_buffer.size() > m_capacity)
            m_buffer.remove(0, m_buffer.size() - m_capacity);
    }

    // The system journal has no private field, so only level and category go there.
    m_journal->write(journalPriority(level), "[" + category.toUtf8() + "]");

    if (m_postsNotifications)
        QMetaObject::invokeMethod(this, [this] { emit didAppend(); }, Qt::QueuedConnection);
}

QList<LogEntry> DiagnosticsLog::entries(LogLevel minimumLevel) const
{
    std::lock_guard lock(m_mutex);
    QList<LogEntry> out;
    out.reserve(m_buffer.size());
    for (const LogEntry& entry : m_buffer) {
        if (entry.level >= minimumLevel)
            out.append(entry);
    }
    return out;
}

QList<LogEntry> DiagnosticsLog::recentErrors(int limit) const
{
    // A negative limit is a caller's mistake; it gets nothing rather than a
    // removal past the end of the list.
    const qsizetype kept = std::max(limit, 0);
    QList<LogEntry> errors = entries(LogLevel::error);
    if (errors.size() > kept)
        errors.remove(0, errors.size() - kept);
    return errors;
}

void DiagnosticsLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_buffer.clear();
}

} // namespace velmora
