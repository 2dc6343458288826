/*
 * Writes entries to a DiagnosticsLog and checks what comes back from entries(), from
 * recentErrors(), through the didAppend signal and in the system journal. An entry must reach the
 * minimum level to be stored; its message is then redacted and cut to length, and the oldest entry
 * gives way once the log is full. Signals are queued for the main thread, so the tests join their
 * worker, post the events by hand and then read an AppendCounter. The journal is replaced by a
 * RecordingJournal that keeps its lines in memory.
 */
#include "Store/DiagnosticsLog.h"
#include "Store/Redactor.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <syslog.h>
#include <thread>

using namespace velmora;

namespace {

QStringList messagesOf(const QList<LogEntry>& entries)
{
    QStringList out;
    for (const LogEntry& entry : entries)
        out.append(entry.message);
    return out;
}

// Counts didAppend signals and remembers whether each came on the main thread.
struct AppendCounter {
    int count = 0;
    int offMainThread = 0;

    // The log is both sender and context object, so the connection ends with it and the lambda
    // runs in the thread the log belongs to. The lambda holds a pointer to this counter, so the
    // counter must stay in place as long as signals can still be delivered.
    void watch(DiagnosticsLog& log)
    {
        QObject::connect(&log, &DiagnosticsLog::didAppend, &log, [this] {
            ++count;
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                ++offMainThread;
        });
    }
};

// Records what the log writes to the system journal.
class RecordingJournal final : public SystemJournal {
public:
    void write(JournalPriority priority, const QByteArray& line) const override
    {
        std::lock_guard lock(m_mutex);
        m_lines.append({priority, line});
    }
    // Returns a copy made under the lock, so a caller can loop over it without holding the mutex.
    QList<std::pair<JournalPriority, QByteArray>> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex; // guards m_lines
    // Mutable because write() is const in the interface yet has to append here.
    mutable QList<std::pair<JournalPriority, QByteArray>> m_lines;
};

} // namespace

TEST(LogLevel, OrderAndLabels)
{
    EXPECT_EQ(allCases<LogLevel>(), (QList<LogLevel>{LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error}));
    // Indexed by raw value below, so the labels must stand in the order of raw values 0 to 3.
    const QStringList labels{"Debug", "Info", "Warning", "Error"};
    for (LogLevel level : allCases<LogLevel>()) {
        SCOPED_TRACE(toRaw(level));
        EXPECT_EQ(label(level), labels.at(toRaw(level)));
        EXPECT_EQ(fromRaw<LogLevel>(toRaw(level)), level);
    }
    // 4 is one past the last level, so it gives no level instead of an out-of-range enum value.
    EXPECT_EQ(fromRaw<LogLevel>(4), std::nullopt);
    EXPECT_LT(LogLevel::info, LogLevel::warning);
}

TEST(DiagnosticsLog, StoresRedactedMessageAndPlainCategory)
{
    DiagnosticsLog log(10, LogLevel::debug, false);
    log.warning(QStringLiteral("password=x"), QStringLiteral("login with password=hunter2 failed"));
    // 700 characters exceed the limit: the first 600 are kept and the suffix tells the full length
    // of 700.
    log.info(QStringLiteral("mail"), QString(700, u'm'));
    const QList<LogEntry> entries = log.entries();
    ASSERT_EQ(entries.size(), 2);
    // The category is stored as given, even when it has the form that is redacted in a message.
    // Text that needs redacting therefore belongs in the message.
    EXPECT_EQ(entries[0].category, QStringLiteral("password=x"));
    EXPECT_EQ(entries[0].message, QStringLiteral("login with password=[REDACTED] failed"));
    EXPECT_EQ(entries[0].level, LogLevel::warning);
    EXPECT_EQ(entries[1].message, QString(600, u'm') + QStringLiteral("… [truncated, 700 chars total]"));
    EXPECT_NE(entries[0].id, entries[1].id);
    EXPECT_FALSE(entries[0].id.isNull());
    EXPECT_TRUE(entries[0].date.isValid());
}

TEST(DiagnosticsLog, KeepsTheNewestEntriesUpToCapacity)
{
    DiagnosticsLog log(10, LogLevel::debug, false);
    for (int i = 1; i <= 11; ++i)
        log.info(QStringLiteral("test"), QString::number(i));
    // Eleven entries go into ten places, so "1" is dropped and the rest keep their order, oldest
    // first.
    EXPECT_EQ(messagesOf(log.entries()), (QStringList{"2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    // A capacity below the minimum is raised: asking for 3 gives 10.
    EXPECT_EQ(DiagnosticsLog(3).capacity(), 10);
}

TEST(DiagnosticsLog, FiltersByLevel)
{
    DiagnosticsLog log(10, LogLevel::warning, false);
    log.debug(QStringLiteral("t"), QStringLiteral("d"));
    log.info(QStringLiteral("t"), QStringLiteral("i"));
    log.warning(QStringLiteral("t"), QStringLiteral("w"));
    log.error(QStringLiteral("t"), QStringLiteral("e"));
    // The minimum level acts when an entry is written. Asking for debug entries afterwards cannot
    // bring back "d" and "i", which were never stored.
    EXPECT_EQ(messagesOf(log.entries(LogLevel::debug)), (QStringList{"w", "e"}));
    EXPECT_EQ(messagesOf(log.entries(LogLevel::error)), QStringList{"e"});

    // A new minimum applies to later writes only, so the list gains "d2" but still lacks "d".
    log.setMinimumLevel(LogLevel::debug);
    EXPECT_EQ(log.minimumLevel(), LogLevel::debug);
    log.debug(QStringLiteral("t"), QStringLiteral("d2"));
    EXPECT_EQ(messagesOf(log.entries()), (QStringList{"w", "e", "d2"}));
    EXPECT_EQ(messagesOf(log.entries(LogLevel::warning)), (QStringList{"w", "e"}));
}

TEST(DiagnosticsLog, RecentErrorsAreTheLastOnes)
{
    DiagnosticsLog log(20, LogLevel::debug, false);
    log.error(QStringLiteral("t"), QStringLiteral("e1"));
    log.warning(QStringLiteral("t"), QStringLiteral("w"));
    log.error(QStringLiteral("t"), QStringLiteral("e2"));
    log.info(QStringLiteral("t"), QStringLiteral("i"));
    log.error(QStringLiteral("t"), QStringLiteral("e3"));
    // The limit counts errors alone, taken from the end but returned oldest first: with 2 of e1,
    // e2, e3 the result is e2, e3.
    EXPECT_EQ(messagesOf(log.recentErrors(2)), (QStringList{"e2", "e3"}));
    EXPECT_EQ(messagesOf(log.recentErrors(5)), (QStringList{"e1", "e2", "e3"}));
    // Zero and negative limits both give an empty list, not the whole log.
    EXPECT_TRUE(log.recentErrors(0).isEmpty());
    EXPECT_TRUE(log.recentErrors(-1).isEmpty());
}

TEST(DiagnosticsLog, AnnouncesStoredEntriesOnTheMainThread)
{
    DiagnosticsLog log(10, LogLevel::info, true);
    AppendCounter counter;
    counter.watch(log);
    std::thread worker([&log] {
        log.info(QStringLiteral("t"), QStringLiteral("one"));
        log.debug(QStringLiteral("t"), QStringLiteral("dropped"));
        log.error(QStringLiteral("t"), QStringLiteral("two"));
    });
    // The join comes before the count is read, so all three writes are over and a count of 0 can
    // only mean that delivery is still pending.
    worker.join();
    EXPECT_EQ(counter.count, 0); // delivered later, by the main thread's event loop
    // Delivers the queued signals on this thread without running an event loop.
    QCoreApplication::sendPostedEvents();
    // Three writes give two signals, because the debug entry is below the minimum level and is
    // dropped without notice.
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(counter.offMainThread, 0);

    log.clear();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(log.entries().isEmpty());
    // clear() empties the log without a didAppend signal, so the count stays at 2.
    EXPECT_EQ(counter.count, 2);
}

TEST(DiagnosticsLog, LogMadeOnAWorkerStillAnnouncesOnTheMainThread)
{
    std::unique_ptr<DiagnosticsLog> log;
    // A QObject belongs to the thread that creates it, and this thread ends at once without an
    // event loop. The signal can arrive only if the log is tied to the main thread instead.
    std::thread maker([&log] { log = std::make_unique<DiagnosticsLog>(10, LogLevel::info, true); });
    maker.join();
    AppendCounter counter;
    counter.watch(*log);
    std::thread writer([&log] { log->info(QStringLiteral("t"), QStringLiteral("x")); });
    writer.join();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(counter.offMainThread, 0);
}

TEST(DiagnosticsLog, SilentLogAnnouncesNothing)
{
    DiagnosticsLog log(10, LogLevel::debug, false);
    AppendCounter counter;
    counter.watch(log);
    log.error(QStringLiteral("t"), QStringLiteral("x"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.count, 0);
    // Switching off the announcements does not stop the entry from being stored.
    EXPECT_EQ(log.entries().size(), 1);
}

TEST(DiagnosticsLog, SystemLogGetsLevelAndCategoryButNeverTheMessage)
{
    // Shared with the log, so the test can still read the lines after handing the journal over.
    const auto journal = std::make_shared<RecordingJournal>();
    DiagnosticsLog log(journal, 10, LogLevel::info, false);
    log.info(QStringLiteral("mail"), QStringLiteral("user anna@example.org signed in"));
    log.warning(QStringLiteral("organizer"), QStringLiteral("moved /home/anna/private.pdf"));
    log.error(QStringLiteral("database"), QStringLiteral("disk full"));
    log.debug(QStringLiteral("dropped"), QStringLiteral("not stored"));
    using P = JournalPriority;
    // A warning is written with error priority, and the debug entry is missing because it is below
    // the minimum level. Each line holds just the category in brackets.
    EXPECT_EQ(journal->lines(), (QList<std::pair<P, QByteArray>>{
                                    {P::info, "[mail]"}, {P::error, "[organizer]"}, {P::error, "[database]"}}));
    for (const auto& [priority, line] : journal->lines()) {
        for (const char* word : {"anna", "private", "disk"})
            EXPECT_FALSE(line.contains(word)) << line.constData();
    }
}

TEST(SystemJournal, PrioritiesAreTheSyslogOnes)
{
    EXPECT_EQ(SystemJournal::syslogPriority(JournalPriority::debug), LOG_DEBUG);
    EXPECT_EQ(SystemJournal::syslogPriority(JournalPriority::info), LOG_INFO);
    EXPECT_EQ(SystemJournal::syslogPriority(JournalPriority::error), LOG_ERR);
}
