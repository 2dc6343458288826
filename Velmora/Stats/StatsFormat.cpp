/*
 * Turns measured numbers into short texts and gives processor cores their labels, without keeping
 * any state. The functions that take an optional number return the missing mark for an absent, NaN
 * or infinite one before they format anything.
 */
#include "Stats/StatsFormat.h"

#include "Store/ByteCountFormatter.h"
#include "Store/Localization.h"
#include "Store/NumberText.h"

#include <cmath>
#include <limits>

namespace velmora::app::StatsFormat {

QString rate(std::optional<double> bytesPerSecond)
{
    if (!bytesPerSecond || !std::isfinite(*bytesPerSecond))
        return QString::fromUtf8(missing);
    // Negative rates become 0. The upper bound is half the qint64 maximum because the maximum
    // itself rounds up to 2^63 as a double, which the cast could not hold.
    const double clamped = std::clamp(*bytesPerSecond, 0.0, double(std::numeric_limits<qint64>::max() / 2));
    return L("%@/s", {formatFileBytes(qint64(clamped))});
}

QString memory(std::uint64_t bytes)
{
    // Capped first, as larger unsigned values would turn negative in the cast.
    return formatMemoryBytes(qint64(std::min<std::uint64_t>(bytes, std::uint64_t(std::numeric_limits<qint64>::max()))));
}

QString percent(std::optional<double> fraction)
{
    if (!fraction || !std::isfinite(*fraction))
        return QString::fromUtf8(missing);
    return QString::number(qint64(std::round(*fraction * 100.0))) + u'%';
}

QString megahertz(std::optional<double> mhz)
{
    if (!mhz || !std::isfinite(*mhz))
        return QString::fromUtf8(missing);
    return QString::number(qint64(std::round(*mhz))) + QStringLiteral(" MHz");
}

QString watts(std::optional<double> watts)
{
    if (!watts || !std::isfinite(*watts))
        return QString::fromUtf8(missing);
    return formatDecimal(*watts, 2) + QStringLiteral(" W");
}

QString twoDecimals(double value)
{
    return formatDecimal(value, 2);
}

QString duration(double seconds, int units, int maxUnits)
{
    struct Unit {
        DurationUnit unit;
        qint64 length;
        const char* key;
    };
    static constexpr Unit all[] = {
        {days, 86400, "%@d"}, {hours, 3600, "%@h"}, {minutes, 60, "%@m"}, {StatsFormat::seconds, 1, "%@s"}};
    // Drops part seconds, so 179.9 counts as 179; negative and non-finite durations count as 0.
    qint64 rest = std::isfinite(seconds) && seconds > 0 ? qint64(seconds) : 0;
    QStringList parts;
    const char* smallest = "%@s";
    for (const Unit& unit : all) {
        if (!(units & unit.unit))
            continue;
        // The table runs from largest to smallest, so this ends as the smallest allowed unit, used
        // for a zero result.
        smallest = unit.key;
        const qint64 count = rest / unit.length;
        rest -= count * unit.length;
        // After the first part, a zero unit still takes a place as an empty string, so maxUnits
        // counts from the largest unit shown. With two units at most, 86700 seconds give "1d", not
        // "1d 5m".
        if ((count > 0 || !parts.isEmpty()) && parts.size() < maxUnits)
            parts.append(count > 0 ? L(unit.key, {count}) : QString());
    }
    parts.removeAll(QString());
    if (parts.isEmpty())
        return L(smallest, {0});
    return parts.join(u' ');
}

CoreLabel coreLabel(int index, const std::optional<CoreLayout>& layout)
{
    if (!layout || index < 0 || index >= layout->kinds.size())
        return {QString::number(index + 1), L("Core %@", {index + 1}), false, false};
    const CoreKind kind = layout->kinds[index];
    int number = 0;
    // Counts the cores of this kind up to and including this one: for efficiency, performance,
    // efficiency, index 2 becomes E2.
    for (int i = 0; i <= index; ++i)
        if (layout->kinds[i] == kind)
            ++number;
    if (kind == CoreKind::efficiency)
        return {QStringLiteral("E%1").arg(number), L("Efficiency core %@", {number}), true, true};
    return {QStringLiteral("P%1").arg(number), L("Performance core %@", {number}), false, true};
}

} // namespace velmora::app::StatsFormat
