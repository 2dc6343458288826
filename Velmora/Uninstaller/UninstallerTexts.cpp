#include "Uninstaller/UninstallerTexts.h"

#include "Store/Localization.h"
#include "Store/RelativeDateText.h"

namespace velmora::app {

namespace {

// Up to this many days the phrase is relative; beyond, a count of months.
constexpr qint64 maximumRelativeDays = 180;
constexpr qint64 daysPerMonth = 30;
constexpr qint64 daysPerWeek = 7;

// Whole calendar months from `from` to `to` (to >= from).
qint64 wholeMonths(const QDate& from, const QDate& to)
{
    qint64 months = (to.year() - from.year()) * 12 + (to.month() - from.month());
    if (months > 0 && from.addMonths(int(months)) > to)
        --months;
    return months;
}

} // namespace

QString lastUsedText(const std::optional<QDateTime>& lastUsed, const QDateTime& now)
{
    if (!lastUsed)
        return L("Never opened");
    const QDate then = lastUsed->toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    const qint64 days = then.daysTo(today);
    if (!then.isValid() || !today.isValid() || days <= 0)
        return L("Used today");
    if (days > maximumRelativeDays)
        return L("Not used for %@ months", {days / daysPerMonth});
    // The largest whole unit, as the system's relative phrases have it.
    const QString language = Localization::loadedLanguage();
    QString phrase;
    if (const qint64 months = wholeMonths(then, today); months >= 1)
        phrase = RelativeDateText::ago(months, RelativeDateText::Unit::months, language);
    else if (days >= daysPerWeek)
        phrase = RelativeDateText::ago(days / daysPerWeek, RelativeDateText::Unit::weeks, language);
    else
        phrase = RelativeDateText::ago(days, RelativeDateText::Unit::days, language);
    return L("Used %@", {phrase});
}

} // namespace velmora::app
