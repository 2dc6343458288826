#include "Files/LocalDates.h"

#include <QDateTime>

namespace velmora {

namespace {

constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
constexpr qint64 kJulianDayOf1970 = 2440588;
// Instants of one day converted one by one before the day's offset is
// looked for (which takes two conversions).
constexpr int kAskedBeforeLooking = 3;

qint64 floorDivide(qint64 value, qint64 by)
{
    const qint64 quotient = value / by;
    return quotient * by > value ? quotient - 1 : quotient;
}

qint64 offsetMsAt(qint64 ms)
{
    return qint64(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc()) * 1000;
}

} // namespace

QDate LocalDates::dateOf(const QDateTime& when)
{
    if (!when.isValid())
        return {};
    const qint64 ms = when.toMSecsSinceEpoch();
    const qint64 dayNumber = floorDivide(ms, kDayMs);
    Day& day = m_days[dayNumber];
    if (day.asked < kAskedBeforeLooking && ++day.asked == kAskedBeforeLooking) {
        // The same offset at the first and the last instant of the day means
        // no change of offset in between: zones change theirs at most once a
        // day.
        const qint64 first = offsetMsAt(dayNumber * kDayMs);
        if (first == offsetMsAt(dayNumber * kDayMs + kDayMs - 1))
            day.offsetMs = first;
    }
    if (!day.offsetMs)
        return when.toLocalTime().date();
    return QDate::fromJulianDay(kJulianDayOf1970 + floorDivide(ms + *day.offsetMs, kDayMs));
}

} // namespace velmora
