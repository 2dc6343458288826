/*
 * Stores dates as UTC text in whole seconds and reads such text back, also with a numeric offset.
 * Callers check isStorable() before format(), which merely asserts it.
 */
#include "Store/IsoDate.h"

#include <QRegularExpression>

namespace velmora::IsoDate {

QString format(const QDateTime& date)
{
    Q_ASSERT(isStorable(date));
    return date.toUTC().toString(Qt::ISODate);
}

bool isStorable(const QDateTime& date)
{
    if (!date.isValid())
        return false;
    // The year is taken in UTC, as written: 0001-01-01 00:30 at +01:00 falls before year 1 and is
    // refused.
    const int year = date.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

std::optional<QDateTime> parse(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:(Z)|([+-])([0-9]{2}):([0-9]{2}))$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };

    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (!match.hasCaptured(7)) {
        const int hours = number(9);
        const int minutes = number(10);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 60 + minutes) * 60;
        if (match.capturedView(8) == u"-")
            offsetSeconds = -offsetSeconds;
    }
    // The clock time is first taken as UTC, then the offset is removed: 12:00:00+02:00 has an
    // offset of 7200 seconds and gives 10:00:00 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

} // namespace velmora::IsoDate
