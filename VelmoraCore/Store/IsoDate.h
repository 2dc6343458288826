#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace velmora::IsoDate {

// The form in which the program's JSON files store points in time: the
// internet date-time in UTC with whole seconds, "2025-03-01T09:30:00Z". A
// fraction of a second is dropped. Requires a valid date in the years 1 to
// 9999 (see isStorable).
QString format(const QDateTime& date);

// Whether `date` can be written by format and read back by parse.
bool isStorable(const QDateTime& date);

// Reads exactly "YYYY-MM-DDTHH:MM:SS" followed by "Z" or an offset "+HH:MM" /
// "-HH:MM"; anything else (a fraction of a second, a missing zone, an
// impossible day or time) gives nullopt. The result is in UTC.
std::optional<QDateTime> parse(QStringView text);

} // namespace velmora::IsoDate
