/*
 * Gathers temperatures from hwmon chips and thermal zones and returns them as a sorted list with
 * one reading for each name. read() collects pairs of name and Celsius value, combine() drops
 * those out of bounds and averages the ones that share a name, and sort() orders the outcome by
 * group and then by name. The group is derived from the name alone. No readings are kept between
 * calls.
 */
#include "System/SensorMonitor.h"

#include "Platform/KernelFile.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace velmora {

// sort() compares these words, so they also set the order of the groups: battery, cpu, other, soc,
// ssd. Changing a word can move its group.
QString toRaw(SensorReading::Group group)
{
    switch (group) {
    case SensorReading::Group::cpu: return QStringLiteral("cpu");
    case SensorReading::Group::soc: return QStringLiteral("soc");
    case SensorReading::Group::ssd: return QStringLiteral("ssd");
    case SensorReading::Group::battery: return QStringLiteral("battery");
    case SensorReading::Group::other: return QStringLiteral("other");
    }
    return {};
}

template <>
QList<SensorReading::Group> allCases<SensorReading::Group>()
{
    using G = SensorReading::Group;
    // Written out by hand, so a new group must be added here as well as in toRaw().
    return {G::cpu, G::soc, G::ssd, G::battery, G::other};
}

namespace SensorMonitor {

namespace {

// The kernel's temperature files count in thousandths of a degree: 45500 is 45.5 °C.
constexpr double millidegrees = 1000.0;

// `part` must be lower case, because group() lowers the name before searching it.
struct GroupRule {
    const char* part;
    SensorReading::Group group;
};
// First match wins. The Linux chip names (coretemp, k10temp, nvme, …) follow
// the names other platforms give their sensors.
constexpr GroupRule groupRules[] = {
    {"tdie", SensorReading::Group::cpu},         {"tdev", SensorReading::Group::soc},
    {"tcal", SensorReading::Group::soc},         {"nand", SensorReading::Group::ssd},
    {"ssd", SensorReading::Group::ssd},          {"battery", SensorReading::Group::battery},
    {"gas gauge", SensorReading::Group::battery}, {"coretemp", SensorReading::Group::cpu},
    {"k10temp", SensorReading::Group::cpu},      {"x86_pkg_temp", SensorReading::Group::cpu},
    {"nvme", SensorReading::Group::ssd},         {"drivetemp", SensorReading::Group::ssd},
    {"bat", SensorReading::Group::battery},      {"acpitz", SensorReading::Group::soc},
    {"pch_", SensorReading::Group::soc},
};

std::optional<double> celsiusOf(const QString& path)
{
    const auto milli = KernelFile::readInteger(path);
    if (!milli)
        return std::nullopt;
    return double(*milli) / millidegrees;
}

} // namespace

SensorReading::Group group(const QString& name)
{
    const QString lower = name.toLower();
    for (const GroupRule& rule : groupRules) {
        // Finds the part anywhere in the name, label included: "k10temp Tdie" is already settled
        // by "tdie", before the k10temp rule is reached.
        if (lower.contains(QLatin1String(rule.part)))
            return rule.group;
    }
    return SensorReading::Group::other;
}

QList<SensorReading> combine(const QList<std::pair<QString, double>>& values)
{
    // Keeps the names in order of first appearance, which the hash does not.
    QList<QString> order;
    QHash<QString, std::pair<double, int>> sums;
    for (const auto& [name, celsius] : values) {
        // Both bounds are exclusive, and the negated form also rejects NaN, which fails every
        // comparison.
        if (!(celsius > lowestCelsius && celsius < highestCelsius))
            continue;
        // Must come before sums[name], which creates the entry.
        if (!sums.contains(name))
            order.append(name);
        auto& sum = sums[name];
        sum.first += celsius;
        sum.second += 1;
    }
    QList<SensorReading> readings;
    for (const QString& name : order) {
        const auto& sum = sums[name];
        // A name is listed only once it has a value, so the count is at least 1. Values of 40 and
        // 44 under one name become a single reading of 42.
        readings.append({name, group(name), sum.first / sum.second});
    }
    return readings;
}

int compareNames(const QString& a, const QString& b)
{
    // Case-insensitive, with runs of digits compared by their value, the
    // way file managers order names. Written out rather than left to
    // QCollator, whose numeric mode needs ICU collation in the locale.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // Whole digit runs are compared, so "Core 2" comes before "Core 10".
            qsizetype endA = i, endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            QStringView runA = QStringView(a).mid(i, endA - i), runB = QStringView(b).mid(j, endB - j);
            // Leading zeros carry no value, but one digit stays, so "00" equals "0".
            while (runA.size() > 1 && runA.front() == u'0')
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == u'0')
                runB = runB.mid(1);
            // Without leading zeros the longer run is the larger number, and at equal length the
            // order of the characters is that of the values. No conversion takes place, so long
            // runs cannot overflow.
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int c = runA.compare(runB); c != 0)
                return c;
            i = endA;
            j = endB;
            continue;
        }
        const QChar x = a[i].toCaseFolded(), y = b[j].toCaseFolded();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // At most one name has characters left here; the one that ran out is a prefix of the other,
    // apart from case and leading zeros, and comes first.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

void sort(QList<SensorReading>& readings)
{
    // Names such as "temp01" and "temp1" compare equal; the stable sort leaves them in the order
    // combine() gave.
    std::stable_sort(readings.begin(), readings.end(), [&](const SensorReading& a, const SensorReading& b) {
        const QString groupA = toRaw(a.group), groupB = toRaw(b.group);
        if (groupA != groupB)
            return groupA < groupB;
        return compareNames(a.name, b.name) < 0;
    });
}

QList<SensorReading> read(const QString& root)
{
    QList<std::pair<QString, double>> values;
    QSet<QString> chipNames;
    const QString hwmon = KernelFile::under(root, "/sys/class/hwmon");
    static const QRegularExpression inputName(QStringLiteral("^temp(\\d+)_input$"));
    for (const QString& chip : KernelFile::entries(hwmon)) {
        const QString folder = hwmon + u'/' + chip;
        // A chip without a name file goes by its folder, such as hwmon3.
        const QString chipName = KernelFile::readText(folder + QLatin1String("/name")).value_or(chip);
        // Noted even if the chip yields no temperature, so a zone of the same name is skipped all
        // the same.
        chipNames.insert(chipName);
        for (const QString& file : KernelFile::entries(folder)) {
            const auto match = inputName.match(file);
            if (!match.hasMatch())
                continue;
            const auto celsius = celsiusOf(folder + u'/' + file);
            if (!celsius)
                continue;
            // The captured number ties the label to its input: temp2_input goes with temp2_label,
            // or is called "temp2" when that cannot be read.
            const QString label =
                KernelFile::readText(folder + QLatin1String("/temp") + match.captured(1) + QLatin1String("_label"))
                    .value_or(QLatin1String("temp") + match.captured(1));
            values.append({chipName + u' ' + label, *celsius});
        }
    }
    const QString thermal = KernelFile::under(root, "/sys/class/thermal");
    for (const QString& zone : KernelFile::entries(thermal)) {
        if (!zone.startsWith(QLatin1String("thermal_zone")))
            continue;
        const QString type = KernelFile::readText(thermal + u'/' + zone + QLatin1String("/type")).value_or(QString());
        // The kernel mirrors most zones as hwmon chips named after their type.
        if (type.isEmpty() || chipNames.contains(type))
            continue;
        if (const auto celsius = celsiusOf(thermal + u'/' + zone + QLatin1String("/temp")))
            values.append({type, *celsius});
    }
    QList<SensorReading> readings = combine(values);
    sort(readings);
    return readings;
}

} // namespace SensorMonitor

} // namespace velmora
