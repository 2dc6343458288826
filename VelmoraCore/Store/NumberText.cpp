/*
 * Formats numbers through QLocale with digit grouping switched off.
 */
#include "Store/NumberText.h"

namespace velmora {

namespace {

// Works on its own copy, so the caller's locale keeps its grouping; other number options are
// preserved.
QLocale ungrouped(QLocale locale)
{
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

QString formatDecimal(double value, int decimals, const QLocale& locale)
{
    return ungrouped(locale).toString(value, 'f', decimals);
}

QString formatNumber(double value, const QLocale& locale)
{
    return ungrouped(locale).toString(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace velmora
