#pragma once

#include "Store/InterfaceLocale.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace velmora::app::DateTexts {

// The local time of `date` as hour, minute and second in `locale`, by
// default the interface language's (with the AM/PM marker where the locale
// uses one).
QString timeWithSeconds(const QDateTime& date, const QLocale& locale = interfaceLocale());

// The abbreviated month and the day in the locale's order, then the time
// with seconds: "Mar 5, 4:07:09 PM" in English.
QString monthDayTime(const QDateTime& date, const QLocale& locale = interfaceLocale());

// How long before `now` the date lies, in its largest whole unit ("3 days
// ago", "1 hour ago"); "just now" under a minute and for a later date.
QString relativeToNow(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace velmora::app::DateTexts
