/*
 * Sums savings entries by calendar month and decides whether last month's report is due. Each
 * entry's date is reduced to the first instant of its month in the given time zone, and two
 * entries share a month when those instants are equal. build, months and toAnnounce all rely on
 * this same reduction, so the time zone must be the same in every call whose results are compared.
 */
#include "Store/MonthlyReport.h"

#include <algorithm>
#include <limits>

namespace velmora {

namespace {

constexpr qint64 kSecondsPerDay = 24 * 60 * 60;

// Overflow needs two operands of the same sign, so the sign of value tells which end was passed:
// the maximum plus 1 stays at the maximum. After clamping, a later value of the other sign counts
// from that limit.
qint64 addSaturating(qint64 sum, qint64 value)
{
    qint64 result;
    if (!__builtin_add_overflow(sum, value, &result))
        return result;
    return value > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// Midnight at the start of `day` in `calendar`, or nullopt when the calendar
// cannot place it.
std::optional<QDateTime> startOfDay(const QDate& day, const QTimeZone& calendar)
{
    if (!day.isValid())
        return std::nullopt;
    const QDateTime midnight(day, QTime(0, 0), calendar);
    if (midnight.isValid())
        return midnight.toUTC();
    // Midnight falls into a gap: read it with the offset in force before the
    // change, which lands on the first instant after the gap.
    const QDateTime utcMidnight(day, QTime(0, 0), Qt::UTC);
    // One day back is more than any zone's offset from UTC, so this instant lies before the local
    // midnight in question and carries the offset from before the change.
    const QDateTime before = utcMidnight.addSecs(-kSecondsPerDay);
    if (!before.isValid())
        return std::nullopt;
    // With an offset of +2 hours before the change, this gives 22:00 UTC of the previous day,
    // which is the moment the clocks jump.
    const QDateTime start = utcMidnight.addSecs(-calendar.offsetFromUtc(before));
    return start.isValid() ? std::optional<QDateTime>(start) : std::nullopt;
}

QDate firstDayOfMonth(const QDateTime& date, const QTimeZone& calendar)
{
    // The month is taken from the local date: 22:30 UTC on 31 March is already April at +3 hours.
    const QDate local = date.toTimeZone(calendar).date();
    return QDate(local.year(), local.month(), 1);
}

std::optional<QDateTime> previousMonthStart(const QDateTime& start, const QTimeZone& calendar)
{
    // Steps back by a calendar month, not a number of days, so January leads to December of the
    // year before.
    return startOfDay(firstDayOfMonth(start, calendar).addMonths(-1), calendar);
}

} // namespace

QDateTime MonthlyReport::monthStart(const QDateTime& date, const QTimeZone& calendar)
{
    // When the calendar cannot place the month, the date comes back unchanged and is then not a
    // month start.
    return startOfDay(firstDayOfMonth(date, calendar), calendar).value_or(date);
}

MonthlyReport MonthlyReport::build(const QList<SavingsEntry>& entries, const QDateTime& month,
                                   const QTimeZone& calendar)
{
    const QDateTime start = monthStart(month, calendar);
    const QDateTime previous = previousMonthStart(start, calendar).value_or(start);

    MonthlyReport report;
    report.month = start;
    const QList<SavingsSource> sources = allCases<SavingsSource>();
    // Runs parallel to sources: a sum sits at its source's index, so every source found in an
    // entry must be among allCases.
    QList<qint64> perSource(sources.size(), 0);
    for (const SavingsEntry& entry : entries) {
        // Counts entries of every month, including ones later than the reported month.
        report.allTimeBytes = addSaturating(report.allTimeBytes, entry.bytes);
        const QDateTime entryMonth = monthStart(entry.date, calendar);
        if (entryMonth == start) {
            report.bytes = addSaturating(report.bytes, entry.bytes);
            report.items = addSaturating(report.items, entry.items);
            const qsizetype index = sources.indexOf(entry.source);
            perSource[index] = addSaturating(perSource[index], entry.bytes);
        }
        if (entryMonth == previous)
            report.previousMonthBytes = addSaturating(report.previousMonthBytes, entry.bytes);
    }

    for (qsizetype index = 0; index < sources.size(); ++index) {
        // Sources with a zero or negative sum are left out here, though their entries still count
        // in report.bytes.
        if (perSource[index] > 0)
            report.bySource.append(SourceBytes {sources[index], perSource[index]});
    }
    // Stable, so equal sums keep the order of the sources.
    std::stable_sort(report.bySource.begin(), report.bySource.end(),
                     [](const SourceBytes& a, const SourceBytes& b) { return a.bytes > b.bytes; });
    return report;
}

QList<QDateTime> MonthlyReport::months(const QList<SavingsEntry>& entries, const QDateTime& now,
                                       const QTimeZone& calendar)
{
    // Starting with the current month keeps the list from ever being empty.
    QList<QDateTime> starts {monthStart(now, calendar)};
    for (const SavingsEntry& entry : entries)
        starts.append(monthStart(entry.date, calendar));
    // Sorting must come first, because std::unique removes only neighbouring repeats.
    std::sort(starts.begin(), starts.end(), [](const QDateTime& a, const QDateTime& b) { return a > b; });
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

std::optional<MonthlyReport> MonthlyReport::toAnnounce(const QList<SavingsEntry>& entries,
                                                       const std::optional<QDateTime>& lastAnnounced,
                                                       const QDateTime& now, const QTimeZone& calendar)
{
    const std::optional<QDateTime> previous = previousMonthStart(monthStart(now, calendar), calendar);
    if (!previous)
        return std::nullopt;
    // With now in May, previous is the start of April; a stored April start blocks the report
    // until June.
    if (lastAnnounced && *lastAnnounced >= *previous)
        return std::nullopt;
    MonthlyReport report = build(entries, *previous, calendar);
    if (report.bytes < 1)
        return std::nullopt;
    return report;
}

} // namespace velmora
