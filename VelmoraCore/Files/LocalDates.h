#pragma once

#include <QDate>
#include <QHash>

class QDateTime;

namespace velmora {

// The local calendar dates of many instants, as QDateTime::toLocalTime()
// gives them, with the system's time zone asked once per day met rather than
// once per instant: each local conversion makes the C library look at the
// zone file again, which took a third of a plan of ten thousand files. Made
// for one batch of work: a change of the system's time zone while it lives
// is not seen. Not shared between threads.
class LocalDates {
public:
    // The local date of `when` (an invalid date for an invalid `when`).
    QDate dateOf(const QDateTime& when);

private:
    // Milliseconds since 1970 at which the local `day` begins.
    qint64 startOf(const QDate& day);

    QHash<qint64, qint64> m_starts; // Julian day number → its start
};

} // namespace velmora
