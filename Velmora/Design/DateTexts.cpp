/*
 * Formats dates for display: clock time, day with time, and age relative to a given moment. The
 * two absolute forms convert to local time and share one time format, taken from the locale.
 */
#include "Design/DateTexts.h"

#include "Store/Localization.h"

#include <QRegularExpression>

namespace velmora::app::DateTexts {

namespace {

// The locale's long time format without its time-zone field.
QString timeFormat(const QLocale& locale)
{
    // A zone field may stand between other fields, so one space replaces it and its surrounding
    // blanks; trimming then removes a space left at an end. "h:mm:ss AP t" becomes "h:mm:ss AP".
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.replace(zone, QStringLiteral(" "));
    return format.trimmed();
}

bool dayBeforeMonth(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    // "dd/MM/yyyy" has d at 0 and M at 3, so the day leads; "M/d/yy" gives the month first, as
    // does a format lacking either letter.
    const auto day = format.indexOf(QLatin1Char('d'));
    const auto month = format.indexOf(QLatin1Char('M'));
    return day >= 0 && month >= 0 && day < month;
}

} // namespace

QString timeWithSeconds(const QDateTime& date, const QLocale& locale)
{
    return locale.toString(date.toLocalTime().time(), timeFormat(locale));
}

QString monthDayTime(const QDateTime& date, const QLocale& locale)
{
    const QDateTime local = date.toLocalTime();
    const QString day = dayBeforeMonth(locale) ? locale.toString(local.date(), QStringLiteral("d MMM"))
                                               : locale.toString(local.date(), QStringLiteral("MMM d,"));
    return day + QLatin1Char(' ') + locale.toString(local.time(), timeFormat(locale));
}

QString relativeToNow(const QDateTime& date, const QDateTime& now)
{
    struct Unit {
        qint64 seconds;
        const char* one;
        const char* many;
    };
    // Ordered from largest to smallest, because the first unit that fits at least once wins.
    static constexpr Unit units[] = {
        {365 * 86'400, "1 year ago", "%@ years ago"},   {30 * 86'400, "1 month ago", "%@ months ago"},
        {7 * 86'400, "1 week ago", "%@ weeks ago"},     {86'400, "1 day ago", "%@ days ago"},
        {3600, "1 hour ago", "%@ hours ago"},           {60, "1 minute ago", "%@ minutes ago"},
    };
    const qint64 elapsed = date.secsTo(now);
    for (const Unit& unit : units) {
        // Division drops the remainder: 13 days give "1 week ago". Under a minute, or with a date
        // after `now`, no count reaches 1 and the text is "just now".
        const qint64 count = elapsed / unit.seconds;
        if (count >= 1)
            return count == 1 ? L(unit.one) : L(unit.many, {count});
    }
    return L("just now");
}

} // namespace velmora::app::DateTexts
