#pragma once

#include "Store/SavingsEntry.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <optional>

namespace velmora {

// Bytes freed by one kind of clean-up within a month.
struct SourceBytes {
    SavingsSource source = SavingsSource::cleaner;
    qint64 bytes = 0;

    bool operator==(const SourceBytes&) const = default;
};

// The summary of one calendar month of the savings ledger. Every function is
// pure: the caller passes the entries (SavingsLedger::load), the current time
// and the calendar, a time zone of the Gregorian calendar deciding where
// months begin (usually QTimeZone::systemTimeZone()). Sums saturate at the
// ends of the 64-bit range.
struct MonthlyReport {
    QDateTime month;          // first instant of the reported month
    qint64 bytes = 0;
    qint64 items = 0;
    QList<SourceBytes> bySource; // sources with more than 0 bytes, largest first
    qint64 previousMonthBytes = 0;
    qint64 allTimeBytes = 0;

    bool operator==(const MonthlyReport&) const = default;

    // The first instant of the month of `date` in `calendar` (UTC). Where
    // midnight of the first day does not exist (a clock change at midnight),
    // the first instant after the gap.
    static QDateTime monthStart(const QDateTime& date, const QTimeZone& calendar);

    // The report of the month that holds `month` (any instant inside it).
    static MonthlyReport build(const QList<SavingsEntry>& entries, const QDateTime& month, const QTimeZone& calendar);

    // The starts of every month with an entry plus the month of `now`,
    // without repeats, newest first.
    static QList<QDateTime> months(const QList<SavingsEntry>& entries, const QDateTime& now,
                                   const QTimeZone& calendar);

    // The report of the month before the month of `now`, unless
    // `lastAnnounced` is not earlier than that month's start or the month
    // freed nothing. `lastAnnounced` must be the `month` of the report the
    // caller last announced, not the time it announced it: with the time, a
    // report announced during a month would hide that month's own report.
    static std::optional<MonthlyReport> toAnnounce(const QList<SavingsEntry>& entries,
                                                   const std::optional<QDateTime>& lastAnnounced,
                                                   const QDateTime& now, const QTimeZone& calendar);
};

} // namespace velmora
