/*
 * Turns a byte count into localized text. Both public functions go through formatBytes() and
 * differ only in the step between units, 1000 or 1024.
 */
#include "Store/ByteCountFormatter.h"

#include "Store/Localization.h"

#include <array>
#include <cmath>

namespace velmora {

namespace {

struct Unit {
    const char* name;
    int decimals;
};

constexpr std::array<Unit, 6> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
constexpr double kUnitStep = 1000.0;
constexpr double kMemoryUnitStep = 1024.0;

// Shortens 1.50 to 1.5 and 2.00 to 2, dropping the point as well. Text without a decimal point
// comes back unchanged, so the zeros of 100 stay.
QString trimZeros(QString text, const QLocale& locale)
{
    const QString point = locale.decimalPoint();
    const qsizetype dot = text.lastIndexOf(point);
    if (dot < 0)
        return text;
    qsizetype end = text.size();
    while (end > dot + point.size() && text.at(end - 1) == locale.zeroDigit().at(0))
        --end;
    if (end == dot + point.size())
        end = dot;
    text.truncate(end);
    return text;
}

QString formatBytes(qint64 bytes, const QLocale& locale, double step)
{
    if (bytes == 0)
        return L("Zero KB");
    const QString sign = bytes < 0 ? locale.negativeSign() : QString();
    // Converted before abs(), since the lowest qint64 has no positive counterpart.
    const double magnitude = std::abs(double(bytes));
    if (magnitude < step) {
        const qint64 whole = qint64(magnitude);
        return sign + (whole == 1 ? L("%@ byte", {locale.toString(whole)}) : L("%@ bytes", {locale.toString(whole)}));
    }
    double value = magnitude / step;
    std::size_t index = 0;
    for (;;) {
        const double scale = std::pow(10.0, units[index].decimals);
        const double rounded = std::round(value * scale) / scale;
        // A value that rounds up to a whole next unit is shown in that unit.
        if (rounded >= step && index + 1 < units.size()) {
            // With step 1000, 999,999 bytes are 999.999 KB, which rounds to 1000; the next pass
            // has 0.999999 MB and shows 1 MB. In the last unit the number simply grows.
            value /= step;
            ++index;
            continue;
        }
        const QString number = trimZeros(locale.toString(rounded, 'f', units[index].decimals), locale);
        return sign + number + u' ' + QString::fromLatin1(units[index].name);
    }
}

} // namespace

QString formatFileBytes(qint64 bytes, const QLocale& locale)
{
    return formatBytes(bytes, locale, kUnitStep);
}

QString formatMemoryBytes(qint64 bytes, const QLocale& locale)
{
    return formatBytes(bytes, locale, kMemoryUnitStep);
}

} // namespace velmora
