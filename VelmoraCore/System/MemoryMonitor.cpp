/*
 * Reads the kernel's memory files under a given root and boils them down to one sample. Reading
 * and parsing are kept apart: one function gathers the texts and the compressed memory of all zram
 * devices, and the pure functions turn them into numbers. Only a missing total makes the sample
 * absent; other figures that are missing fall back to zero or to a substitute.
 */
#include "System/MemoryMonitor.h"

#include "Platform/KernelFile.h"
#include "System/SystemInfo.h"

namespace velmora::MemoryMonitor {

namespace {

// Stops at zero, because the figures need not add up exactly and an unsigned difference would wrap
// to a huge number.
std::uint64_t minus(std::uint64_t a, std::uint64_t b)
{
    return a > b ? a - b : 0;
}

std::optional<double> psiAverage(const QByteArray& psi, const QByteArray& kind)
{
    for (const QByteArray& line : psi.split('\n')) {
        // The added space makes the whole first word match, so the kind must stand alone at the
        // start of the line.
        if (!line.startsWith(kind + ' '))
            continue;
        for (const QByteArray& field : line.split(' ')) {
            if (field.startsWith("avg10=")) {
                bool ok = false;
                const double value = field.mid(6).toDouble(&ok);
                return ok ? std::optional<double>(value) : std::nullopt;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<MemorySample> fromMeminfo(const QByteArray& meminfo, std::uint64_t zramBytes)
{
    const auto field = [&](const char* key) { return SystemInfo::meminfoField(meminfo, key).value_or(0); };
    const auto total = SystemInfo::meminfoField(meminfo, "MemTotal");
    if (!total)
        return std::nullopt;
    MemorySample sample;
    sample.total = *total;
    sample.app = field("AnonPages");
    sample.compressed = field("Zswap") + zramBytes;
    // Kernels that do not report MemAvailable get the smaller MemFree instead, which makes more
    // memory count as in use.
    const std::uint64_t available = SystemInfo::meminfoField(meminfo, "MemAvailable").value_or(field("MemFree"));
    // The kernel's share is what remains: of 16 GB with 10 available, 4 in apps and 1 compressed,
    // it gets 1.
    sample.kernel = minus(minus(minus(sample.total, available), sample.app), sample.compressed);
    // Linux counts shared memory within Cached, but it cannot simply be dropped like file pages,
    // so it is taken out.
    sample.cached = minus(field("Cached") + field("Buffers") + field("SReclaimable"), field("Shmem"));
    sample.swapTotal = field("SwapTotal");
    sample.swapUsed = minus(sample.swapTotal, field("SwapFree"));
    return sample;
}

int pressureLevel(const QByteArray& psi)
{
    // The graver level is tested first, since a text may reach both limits. With full at 2 and
    // some at 12.5 the result is a warning.
    if (psiAverage(psi, "full").value_or(0) >= criticalFullAvg10)
        return criticalPressure;
    if (psiAverage(psi, "some").value_or(0) >= warningSomeAvg10)
        return warningPressure;
    return normalPressure;
}

std::uint64_t zramUsed(const QByteArray& mmStat)
{
    // orig_data_size compr_data_size mem_used_total …
    const QList<QByteArray> fields = mmStat.simplified().split(' ');
    return fields.size() >= 3 ? fields[2].toULongLong() : 0;
}

std::optional<MemorySample> sample(const QString& root)
{
    const auto meminfo = KernelFile::read(KernelFile::under(root, "/proc/meminfo"));
    if (!meminfo)
        return std::nullopt;
    std::uint64_t zram = 0;
    bool zramSetUp = false;
    const QString block = KernelFile::under(root, "/sys/block");
    for (const QString& name : KernelFile::entries(block)) {
        if (!name.startsWith(QLatin1String("zram")))
            continue;
        // The module makes zram0 on loading; it holds nothing until it is given a size.
        const QString folder = block + u'/' + name;
        // Stays true once any device has a size, even if later ones have none.
        zramSetUp = zramSetUp || KernelFile::readInteger(folder + QLatin1String("/disksize")).value_or(0) > 0;
        if (const auto stat = KernelFile::read(folder + QLatin1String("/mm_stat"), 1024))
            zram += zramUsed(*stat);
    }
    std::optional<MemorySample> result = fromMeminfo(*meminfo, zram);
    if (result) {
        const auto zswap = KernelFile::readText(KernelFile::under(root, "/sys/module/zswap/parameters/enabled"));
        result->hasCompressor = zramSetUp || zswap == QLatin1String("Y");
        const auto psi = KernelFile::read(KernelFile::under(root, "/proc/pressure/memory"), 1024);
        result->pressureLevel = psi ? pressureLevel(*psi) : normalPressure;
    }
    return result;
}

} // namespace velmora::MemoryMonitor
