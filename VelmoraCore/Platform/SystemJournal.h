#pragma once

#include <QByteArray>

#include <memory>

namespace velmora {

// The priorities the program writes to the system journal with.
enum class JournalPriority { debug, info, error };

// Where the program's log lines go outside the program: the system journal.
// Writing never fails and never throws; a journal that is not there loses
// the line. Safe from any thread.
class SystemJournal {
public:
    virtual ~SystemJournal() = default;
    virtual void write(JournalPriority priority, const QByteArray& line) const = 0;

    // The system journal through syslog(3), which journald (or any syslog
    // daemon) reads from /dev/log.
    static std::shared_ptr<const SystemJournal> system();
    // The syslog(3) priority of `priority` (LOG_DEBUG, LOG_INFO, LOG_ERR).
    static int syslogPriority(JournalPriority priority);
};

} // namespace velmora
