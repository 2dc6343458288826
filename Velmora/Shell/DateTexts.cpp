/*
 * Formats local times from the locale's own patterns, so the field order and the 12 or 24 hour
 * clock follow the given locale.
 */
#include "Shell/DateTexts.h"

#include <QRegularExpression>

namespace velmora::app::DateTexts {

namespace {

// The locale's long time format without its time-zone field.
QString timeFormat(const QLocale& locale)
{
    // Matches a standalone run of t with the spaces around it: "h:mm:ss AP t" becomes "h:mm:ss
    // AP". One space is put back so that fields on either side stay apart.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.replace(zone, QStringLiteral(" "));
    return format.trimmed();
}

// "dd.MM.yy" has d at 0 and M at 3, so the day comes first; "M/d/yy" has them at 2 and 0. A format
// lacking either counts as month first.
bool dayBeforeMonth(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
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

} // namespace velmora::app::DateTexts
