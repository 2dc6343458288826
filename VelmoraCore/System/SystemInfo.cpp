/*
 * Answers questions about the machine from kernel text files below a given root: processor name,
 * product name, core layout, memory size and uptime. Nothing is kept between calls. A source that
 * is missing or malformed ends as a fallback value, never as an exception: "Unknown", an empty
 * string, 0 or an absent result. parseCpuList and meminfoField work on text alone; coreLayout and
 * memoryBytes read the files and pass them the contents.
 */
#include "System/SystemInfo.h"

#include "Platform/KernelFile.h"

#include <algorithm>

namespace velmora::SystemInfo {

namespace {
// Keeps parseCpuList from expanding a garbled range such as "0-2000000000" into a huge list: the
// range is refused before its loop runs.
constexpr int largestCpuNumber = 1 << 16;
}

QString chip(const QString& root)
{
    const auto text = KernelFile::read(KernelFile::under(root, "/proc/cpuinfo"), 1 << 20);
    if (text) {
        for (const QByteArray& line : text->split('\n')) {
            const qsizetype colon = line.indexOf(':');
            // cpuinfo pads its keys with tabs before the colon, so the key is trimmed before it is
            // compared. Only the first colon splits the line; later ones stay part of the name.
            if (colon < 0 || line.left(colon).trimmed() != "model name")
                continue;
            const QString name = QString::fromUtf8(line.mid(colon + 1)).trimmed();
            if (!name.isEmpty())
                return name;
        }
    }
    return QString::fromLatin1(unknownChip);
}

QString model(const QString& root)
{
    return KernelFile::readText(KernelFile::under(root, "/sys/class/dmi/id/product_name")).value_or(QString());
}

QList<int> parseCpuList(const QString& text)
{
    QList<int> cpus;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return cpus;
    // One bad range empties the whole result, so a caller never sees half a list. "0-3,8" gives 0,
    // 1, 2, 3, 8: "8" has a single bound, which serves as first and last. A trailing comma leaves
    // an empty range, which fails toInt.
    for (const QString& range : trimmed.split(u',')) {
        const QStringList bounds = range.split(u'-');
        bool okFirst = false, okLast = true;
        const int first = bounds[0].toInt(&okFirst);
        const int last = bounds.size() == 2 ? bounds[1].toInt(&okLast) : first;
        if (bounds.size() > 2 || !okFirst || !okLast || first < 0 || last < first || last > largestCpuNumber)
            return {};
        for (int cpu = first; cpu <= last; ++cpu)
            cpus.append(cpu);
    }
    return cpus;
}

std::optional<CoreLayout> coreLayout(const QString& root)
{
    const auto list = [&](const char* pmu) {
        return parseCpuList(
            KernelFile::readText(KernelFile::under(root, QStringLiteral("/sys/devices/%1/cpus").arg(QLatin1String(pmu))))
                .value_or(QString()));
    };
    const QList<int> performance = list("cpu_core");
    const QList<int> efficiency = list("cpu_atom");
    if (performance.isEmpty() || efficiency.isEmpty())
        return std::nullopt;
    CoreLayout layout;
    layout.performance = int(performance.size());
    layout.efficiency = int(efficiency.size());
    // Both lists are known to be non-empty here, which dereferencing max_element needs. `kinds` is
    // indexed by processor number, hence highest + 1 entries: with 0-3 and 4-7 that is 8. A number
    // in neither list stays `performance`.
    const int highest = std::max(*std::max_element(performance.begin(), performance.end()),
                                 *std::max_element(efficiency.begin(), efficiency.end()));
    layout.kinds = QList<CoreKind>(highest + 1, CoreKind::performance);
    for (int cpu : efficiency)
        layout.kinds[cpu] = CoreKind::efficiency;
    return layout;
}

std::optional<std::uint64_t> meminfoField(QByteArrayView text, QByteArrayView key)
{
    // Read every tick for several keys, so walked in place.
    std::string_view rest(text.data(), size_t(text.size()));
    const std::string_view wanted(key.data(), size_t(key.size()));
    while (!rest.empty()) {
        const size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        // Moves past the line before it is tested, so each `continue` makes progress; a last line
        // without a newline empties `rest` and ends the loop.
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || line.substr(0, colon) != wanted)
            continue;
        line.remove_prefix(colon + 1);
        const auto value = KernelFile::number<std::uint64_t>(KernelFile::nextField(line));
        if (!value)
            return std::nullopt;
        // The unit follows the number, so this call must come after the one that took the value.
        // "16 kB" gives 16384; a value without the unit is returned as it stands.
        const bool kilobytes = KernelFile::nextField(line) == "kB";
        return kilobytes ? *value * 1024 : *value;
    }
    return std::nullopt;
}

std::uint64_t memoryBytes(const QString& root)
{
    const auto text = KernelFile::read(KernelFile::under(root, "/proc/meminfo"));
    return text ? meminfoField(*text, "MemTotal").value_or(0) : 0;
}

double uptime(const QString& root)
{
    const auto text = KernelFile::readText(KernelFile::under(root, "/proc/uptime"));
    if (!text)
        return 0;
    bool ok = false;
    const double seconds = text->section(u' ', 0, 0).toDouble(&ok);
    return ok && seconds > 0 ? seconds : 0;
}

} // namespace velmora::SystemInfo
