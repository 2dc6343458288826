#include "Files/LocalDates.h"

#include <QDateTime>

namespace velmora {

namespace {

constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
// A local date lies within a day of the UTC date (offsets reach 14 hours):
// a few steps from it find the day, or the exact conversion answers.
constexpr int kMaxSteps = 3;

} // namespace

QDate LocalDates::dateOf(const QDateTime& when)
{
    if (!when.isValid())
        return {};
    const qint64 ms = when.toMSecsSinceEpoch();
    QDate day = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).date();
    for (int step = 0; step < kMaxSteps; ++step) {
        const qint64 start = startOf(day);
        if (ms < start) {
            day = day.addDays(-1);
            continue;
        }
        const qint64 end = startOf(day.addDays(1));
        if (ms >= end) {
            day = day.addDays(1);
            continue;
        }
        // A day of 24 hours keeps one offset from its start to its end, so
        // every instant in it has its date. A day with a change of offset
        // (a clock set back over midnight dates an hour twice) is asked
        // instant by instant.
        if (end - start == kDayMs)
            return day;
        break;
    }
    return when.toLocalTime().date();
}

qint64 LocalDates::startOf(const QDate& day)
{
    const auto found = m_starts.constFind(day.toJulianDay());
    if (found != m_starts.constEnd())
        return *found;
    const qint64 start = day.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
    m_starts.insert(day.toJulianDay(), start);
    return start;
}

} // namespace velmora
