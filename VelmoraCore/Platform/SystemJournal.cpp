/*
 * Sends log lines to syslog(3) through one shared journal object, after mapping each priority to
 * its syslog level.
 */
#include "Platform/SystemJournal.h"

#include <syslog.h>

namespace velmora {

namespace {

class SyslogJournal final : public SystemJournal {
public:
    void write(JournalPriority priority, const QByteArray& line) const override
    {
        // The line is passed as an argument, never as the format.
        ::syslog(LOG_USER | syslogPriority(priority), "%s", line.constData());
    }
};

} // namespace

std::shared_ptr<const SystemJournal> SystemJournal::system()
{
    // Built on the first call, once even if threads race, then shared by all callers.
    static const std::shared_ptr<const SystemJournal> journal = std::make_shared<SyslogJournal>();
    return journal;
}

int SystemJournal::syslogPriority(JournalPriority priority)
{
    switch (priority) {
    case JournalPriority::debug: return LOG_DEBUG;
    case JournalPriority::info: return LOG_INFO;
    case JournalPriority::error: return LOG_ERR;
    }
    // Reached only by a value outside the enumeration, which is logged as an error.
    return LOG_ERR;
}

} // namespace velmora
