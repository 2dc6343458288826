#pragma once

#include <QDate>
#include <QHash>

#include <optional>

class QDateTime;

namespace velmora {

// The local calendar dates of many instants, as QDateTime::toLocalTime()
// gives them, with the system's time zone asked about a day of many instants
// once rather than once per instant: each local conversion makes the C
// library look at the zone file again, which took a third of a plan of ten
// thousand files. The first few instants of a (UTC) day are converted one by
// one, so that instants spread thinly over many days cost no more than
// before. Made for one batch of work: a change of the system's time zone
// while it lives is not seen. Not shared between threads.
class LocalDates {
public:
    // The local date of `when` (an invalid date for an invalid `when`).
    QDate dateOf(const QDateTime& when);

private:
    struct Day {
        int asked = 0; // instants asked for, counted until the offset is looked for
        // The offset from UTC in force all day, once known; absent while
        // not looked for or when it changes during the day.
        std::optional<qint64> offsetMs;
    };

    QHash<qint64, Day> m_days; // days since 1970 (UTC) → what is known of it
};

} // namespace velmora
