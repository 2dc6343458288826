/*
 * Turns energy counters and clock files of the kernel into one reading of watts and megahertz. The
 * constructor lists the counters once, and sample() reads them again in that same order, so one
 * index ties a counter to its earlier value. Clocks and amdgpu's power are taken as they stand at
 * the call, while RAPL watts need two readings and the time between them. The files are read
 * before the lock is taken; it covers the swap of the stored reading and the sums after it.
 */
#include "System/PowerMonitor.h"

#include "Platform/KernelFile.h"

#include <QDir>
#include <QRegularExpression>

namespace velmora {

namespace {

// Floor for the divisor in sample(): two calls with the same time divide by 0.001 instead of zero,
// so 0.005 J would show as 5 W.
constexpr double smallestTimeStep = 0.001; // seconds
constexpr double microjoulesPerJoule = 1e6;
constexpr double microwattsPerWatt = 1e6;
constexpr double kilohertzPerMegahertz = 1000;

std::optional<double> mean(const QList<double>& values)
{
    // No values means no mean, which keeps 0 / 0 out of the sample, for instance on a machine
    // without efficiency cores.
    if (values.isEmpty())
        return std::nullopt;
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / double(values.size());
}

} // namespace

// The initialisers run in the order the header declares the members, and both coreLayout() and
// energyCounters() use m_root, so m_root must stay declared first.
PowerMonitor::PowerMonitor(QString root)
    : m_root(std::move(root)), m_layout(SystemInfo::coreLayout(m_root)), m_counters(energyCounters())
{
    // A counter can be listed and still be unreadable to this user, so each is tried until one
    // gives a value; a non-empty list alone proves nothing.
    bool energyReadable = false;
    for (const EnergyCounter& counter : m_counters)
        energyReadable = energyReadable || KernelFile::readInteger(counter.path).has_value();
    m_available = energyReadable || !coreMHz().isEmpty() || gpuMHz() || amdgpuWatts();
    // One absent entry for each counter, matching m_counters by index.
    m_previousEnergy = QList<std::optional<std::uint64_t>>(m_counters.size());
}

std::uint64_t PowerMonitor::energyDelta(std::uint64_t previous, std::uint64_t current, std::uint64_t range)
{
    // The values are unsigned, so a fall must not be subtracted directly: it would come out as a
    // huge number. With range 1000, a step from 900 to 100 gives 1000 - 900 + 100 = 200. Only one
    // wrap between readings can be told.
    if (current >= previous)
        return current - previous;
    // The counter wrapped at its range; a range that does not explain the
    // fall (unknown or smaller) gives no energy rather than a wild figure.
    if (range > previous)
        return range - previous + current;
    return 0;
}

std::optional<double> PowerMonitor::starredClock(const QByteArray& ppDpm)
{
    // Matches a row such as "1: 1400Mhz *" and captures 1400; a row without the star is passed
    // over.
    static const QRegularExpression line(QStringLiteral("^\\s*\\d+:\\s*(\\d+)\\s*[Mm][Hh]z\\s*\\*"));
    for (const QByteArray& row : ppDpm.split('\n')) {
        const auto match = line.match(QString::fromLatin1(row));
        if (match.hasMatch())
            return match.captured(1).toDouble();
    }
    return std::nullopt;
}

QHash<int, double> PowerMonitor::cpuinfoMHz(const QByteArray& cpuinfo)
{
    // Read every tick where the kernel has no frequency scaling (virtual
    // machines), so walked in place; only the two keys wanted are decoded.
    QHash<int, double> result;
    // -1 means no valid processor number is known, and a "cpu MHz" line met in that state is
    // dropped.
    int processor = -1;
    std::string_view rest(cpuinfo.constData(), size_t(cpuinfo.size()));
    while (!rest.empty()) {
        const size_t newline = rest.find('\n');
        const std::string_view line = rest.substr(0, newline);
        // The line is cut off before it is examined, so the `continue` below still moves on. A
        // last line without a newline empties the rest.
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = KernelFile::trimmed(line.substr(0, colon));
        const std::string_view value = KernelFile::trimmed(line.substr(colon + 1));
        // Wraps the bytes without copying them, which holds because cpuinfo outlives the loop.
        const QByteArray valueBytes = QByteArray::fromRawData(value.data(), qsizetype(value.size()));
        bool ok = false;
        if (key == "processor") {
            processor = valueBytes.toInt(&ok);
            if (!ok)
                processor = -1;
        } else if (key == "cpu MHz" && processor >= 0) {
            const double mhz = valueBytes.toDouble(&ok);
            if (ok && mhz > 0)
                result.insert(processor, mhz);
        }
    }
    return result;
}

QHash<int, double> PowerMonitor::coreMHz() const
{
    QHash<int, double> result;
    const QString cpuFolder = KernelFile::under(m_root, "/sys/devices/system/cpu");
    // Leaves out neighbours such as cpufreq and cpuidle, which also start with "cpu".
    static const QRegularExpression cpuName(QStringLiteral("^cpu(\\d+)$"));
    for (const QString& name : KernelFile::entries(cpuFolder)) {
        const auto match = cpuName.match(name);
        if (!match.hasMatch())
            continue;
        // The file gives kilohertz: 3600000 becomes 3600 MHz.
        if (const auto khz = KernelFile::readInteger(cpuFolder + u'/' + name + QLatin1String("/cpufreq/scaling_cur_freq")))
            if (*khz > 0)
                result.insert(match.captured(1).toInt(), double(*khz) / kilohertzPerMegahertz);
    }
    // One core with a cpufreq value is enough to skip /proc/cpuinfo, so the two sources are not
    // mixed in one result.
    if (!result.isEmpty())
        return result;
    if (const auto cpuinfo = KernelFile::read(KernelFile::under(m_root, "/proc/cpuinfo"), 1 << 20))
        return cpuinfoMHz(*cpuinfo);
    return result;
}

std::optional<double> PowerMonitor::gpuMHz() const
{
    const QString drm = KernelFile::under(m_root, "/sys/class/drm");
    // Connectors such as card0-HDMI-A-1 sit in the same folder and are not cards.
    static const QRegularExpression cardName(QStringLiteral("^card\\d+$"));
    for (const QString& card : KernelFile::entries(drm)) {
        if (!cardName.match(card).hasMatch())
            continue;
        // The first card with a value wins, and a 0 here counts as a value, unlike in coreMHz().
        if (const auto mhz = KernelFile::readInteger(drm + u'/' + card + QLatin1String("/gt_act_freq_mhz")))
            return double(*mhz);
        if (const auto table = KernelFile::read(drm + u'/' + card + QLatin1String("/device/pp_dpm_sclk"), 4096))
            if (const auto mhz = starredClock(*table))
                return mhz;
    }
    return std::nullopt;
}

std::optional<double> PowerMonitor::amdgpuWatts() const
{
    const QString hwmon = KernelFile::under(m_root, "/sys/class/hwmon");
    for (const QString& chip : KernelFile::entries(hwmon)) {
        const QString folder = hwmon + u'/' + chip;
        // An absent name compares unequal too, so a chip without one is skipped.
        if (KernelFile::readText(folder + QLatin1String("/name")) != QLatin1String("amdgpu"))
            continue;
        if (const auto microwatts = KernelFile::readInteger(folder + QLatin1String("/power1_average")))
            return double(*microwatts) / microwattsPerWatt;
    }
    return std::nullopt;
}

QList<PowerMonitor::EnergyCounter> PowerMonitor::energyCounters() const
{
    // Packages are intel-rapl:N (name package-N); their zones intel-rapl:N:M
    // name core, uncore (the integrated graphics) or dram. AMD's RAPL uses
    // the same layout.
    QList<EnergyCounter> counters;
    const QString powercap = KernelFile::under(m_root, "/sys/class/powercap");
    // Takes intel-rapl:0 and intel-rapl:0:2, but not the bare intel-rapl entry.
    static const QRegularExpression zoneName(QStringLiteral("^intel-rapl:\\d+(:\\d+)?$"));
    for (const QString& zone : KernelFile::entries(powercap)) {
        if (!zoneName.match(zone).hasMatch())
            continue;
        const QString folder = powercap + u'/' + zone;
        const QString name = KernelFile::readText(folder + QLatin1String("/name")).value_or(QString());
        // A core zone gets no role, since its energy is already part of its package's.
        QString role;
        if (name.startsWith(QLatin1String("package")))
            role = QStringLiteral("cpu");
        else if (name == QLatin1String("uncore"))
            role = QStringLiteral("gpu");
        else if (name == QLatin1String("dram"))
            role = QStringLiteral("dram");
        else
            continue;
        const auto range = KernelFile::readInteger(folder + QLatin1String("/max_energy_range_uj"));
        // An absent or negative range is stored as 0, with which energyDelta() counts a fall as no
        // energy.
        counters.append({folder + QLatin1String("/energy_uj"), std::uint64_t(std::max<qint64>(0, range.value_or(0))), role});
    }
    return counters;
}

std::optional<PowerSample> PowerMonitor::sample()
{
    return sample(Clock::now());
}

std::optional<PowerSample> PowerMonitor::sample(Clock::time_point now)
{
    QList<std::optional<std::uint64_t>> energy;
    for (const EnergyCounter& counter : m_counters) {
        const auto value = KernelFile::readInteger(counter.path);
        // A failed reading still takes its place in the list; leaving it out would shift the later
        // counters onto the wrong earlier values.
        energy.append(value && *value >= 0 ? std::optional<std::uint64_t>(std::uint64_t(*value)) : std::nullopt);
    }
    PowerSample result;
    const QHash<int, double> cores = coreMHz();
    QList<double> performance, efficiency, all;
    for (auto it = cores.cbegin(); it != cores.cend(); ++it) {
        all.append(it.value());
        // A core the layout does not cover, or any core when there is no layout, counts as
        // performance; without a layout performanceMHz therefore equals allCoresMHz.
        if (m_layout && it.key() < m_layout->kinds.size() && m_layout->kinds[it.key()] == CoreKind::efficiency)
            efficiency.append(it.value());
        else
            performance.append(it.value());
    }
    result.performanceMHz = mean(performance);
    result.efficiencyMHz = mean(efficiency);
    result.allCoresMHz = mean(all);
    result.gpuMHz = gpuMHz();
    const std::optional<double> amdgpu = amdgpuWatts();

    const std::lock_guard lock(m_lock);
    const std::optional<Clock::time_point> previousTime = m_previousTime;
    const QList<std::optional<std::uint64_t>> previousEnergy = m_previousEnergy;
    // Stored before the early returns below, so a call that yields nothing still sets the start of
    // the next interval.
    m_previousTime = now;
    m_previousEnergy = energy;
    if (!previousTime)
        return std::nullopt;

    const double seconds = std::max(smallestTimeStep, std::chrono::duration<double>(now - *previousTime).count());
    QHash<QString, double> joules;
    for (qsizetype i = 0; i < m_counters.size(); ++i) {
        // Both ends of the interval are needed, so one failed reading costs a counter two
        // intervals.
        if (!energy[i] || !previousEnergy.value(i))
            continue;
        // Counters of one role add up: two packages using 30 J and 20 J over 2 s give 25 W.
        joules[m_counters[i].role] +=
            double(energyDelta(*previousEnergy[i], *energy[i], m_counters[i].range)) / microjoulesPerJoule;
    }
    // Tests for the key, not the amount: an idle counter gives 0 W, a missing one leaves the field
    // absent.
    if (joules.contains(QStringLiteral("cpu")))
        result.cpuWatts = joules.value(QStringLiteral("cpu")) / seconds;
    if (joules.contains(QStringLiteral("dram")))
        result.dramWatts = joules.value(QStringLiteral("dram")) / seconds;
    // The card's own figure takes precedence over the uncore energy of the processor package.
    if (amdgpu)
        result.gpuWatts = amdgpu;
    else if (joules.contains(QStringLiteral("gpu")))
        result.gpuWatts = joules.value(QStringLiteral("gpu")) / seconds;
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

} // namespace velmora
