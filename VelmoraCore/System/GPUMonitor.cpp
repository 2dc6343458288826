/*
 * Lists graphics cards and turns their drivers' counters into a load between 0 and 1. The
 * constructor scans the drm folder once, names each card and notes which file, if any, reveals its
 * load. Each sampling call then reads a busy percentage directly, or compares a card's sleep
 * counter with the one stored by the call before. The list of cards is fixed after construction,
 * while the stored counters change under a lock. Name lookups go through a cache shared by all
 * monitors in the process.
 */
#include "System/GPUMonitor.h"

#include "Platform/KernelFile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace velmora {

namespace {

constexpr double percent = 100.0;
constexpr qint64 pciIdsLimit = 8 << 20;

// Where Intel's drivers publish the milliseconds the render engine spent
// asleep, relative to the card's folder: i915 per GT and in its older place,
// xe per tile and GT.
const char* const idleResidencies[] = {
    "gt/gt0/rc6_residency_ms",
    "power/rc6_residency_ms",
    "device/tile0/gt0/gtidle/idle_residency_ms",
};

// pci.ids is a few megabytes: each (file, vendor, device) is looked up once.
std::mutex nameCacheLock; // guards nameCache
// Failed lookups are kept as well, as an absent name, so an unlisted device doesn't cause the file
// to be read again.
QHash<QString, std::optional<QString>> nameCache;

// Brings an id into the form pci.ids uses: "0x8086" becomes "8086". An unreadable file gives an
// empty id, which the lookup rejects.
QByteArray hexId(const QString& path)
{
    QString text = KernelFile::readText(path).value_or(QString()).toLower();
    if (text.startsWith(QLatin1String("0x")))
        text = text.mid(2);
    return text.toLatin1();
}

// The lock isn't held while the file is read and searched. Two threads may therefore look up the
// same key at once; the second insert just replaces the first. The file's path is part of the key,
// so monitors with different roots don't share names.
std::optional<QString> cachedName(const QString& pciIds, const QByteArray& vendor, const QByteArray& device)
{
    const QString key = pciIds + u'|' + QString::fromLatin1(vendor) + u':' + QString::fromLatin1(device);
    {
        const std::lock_guard lock(nameCacheLock);
        if (const auto it = nameCache.constFind(key); it != nameCache.cend())
            return *it;
    }
    std::optional<QString> name;
    if (const auto text = KernelFile::read(pciIds, pciIdsLimit))
        name = GPUMonitor::pciDeviceName(*text, vendor, device);
    const std::lock_guard lock(nameCacheLock);
    nameCache.insert(key, name);
    return name;
}

} // namespace

// Relies on the indentation of pci.ids: vendors start at the margin, devices follow after one tab,
// subsystems after two.
std::optional<QString> GPUMonitor::pciDeviceName(const QByteArray& pciIds, const QByteArray& vendor,
                                                 const QByteArray& device)
{
    if (vendor.isEmpty() || device.isEmpty())
        return std::nullopt;
    bool inVendor = false;
    for (const QByteArray& line : pciIds.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line[0] != '\t') {
            // The next unindented line ends the vendor's block, so the search can stop without
            // reading the rest.
            if (inVendor)
                return std::nullopt;
            inVendor = line.startsWith(vendor + "  ");
            continue;
        }
        // The second-character test skips subsystem lines. The name starts after the tab, the id
        // and two spaces, which is position 7 for a four-digit id.
        if (inVendor && line.size() > 1 && line[1] != '\t' && line.mid(1).startsWith(device + "  "))
            return QString::fromUtf8(line.mid(1 + device.size() + 2)).trimmed();
    }
    return std::nullopt;
}

GPUMonitor::GPUMonitor(QString root) : m_root(std::move(root))
{
    // The anchors keep out connectors such as "card0-HDMI-A-1" and render nodes such as
    // "renderD128", which share the folder.
    static const QRegularExpression cardName(QStringLiteral("^card\\d+$"));
    const QString drm = KernelFile::under(m_root, "/sys/class/drm");
    for (const QString& card : KernelFile::entries(drm)) {
        if (!cardName.match(card).hasMatch())
            continue;
        const QString device = drm + u'/' + card + QLatin1String("/device");
        if (!QFileInfo(device).isDir())
            continue;
        GPUDevice entry;
        entry.card = card;
        if (const auto name = cachedName(KernelFile::under(m_root, pciIdsPath), hexId(device + QLatin1String("/vendor")),
                                         hexId(device + QLatin1String("/device"))))
            entry.name = *name;
        else
            entry.name = QFileInfo(KernelFile::resolvedLink(device + QLatin1String("/driver"))).fileName();
        if (entry.name.isEmpty())
            entry.name = card;
        const QString idle = idleFile(card);
        if (!idle.isEmpty())
            m_idleFiles.insert(card, idle);
        // What counts is that the file yields a number; an idle card reporting 0 still reports its
        // load.
        entry.reportsLoad = !idle.isEmpty() || KernelFile::readInteger(device + QLatin1String("/gpu_busy_percent"));
        m_devices.append(entry);
    }
}

QString GPUMonitor::deviceFolder(const GPUDevice& device) const
{
    return KernelFile::under(m_root, "/sys/class/drm/") + device.card + QLatin1String("/device");
}

QString GPUMonitor::idleFile(const QString& card) const
{
    const QString folder = KernelFile::under(m_root, "/sys/class/drm/") + card + u'/';
    for (const char* relative : idleResidencies) {
        const QString path = folder + QLatin1String(relative);
        if (KernelFile::readInteger(path))
            return path;
    }
    return {};
}

QList<GPUSample> GPUMonitor::sample()
{
    return sample(Clock::now());
}

// All callers share the stored counters, so for a card with a sleep counter each call starts a new
// interval. Two callers of one monitor shorten each other's measuring time.
QList<GPUSample> GPUMonitor::sample(Clock::time_point now)
{
    QList<GPUSample> samples;
    for (const GPUDevice& device : m_devices) {
        if (!device.reportsLoad)
            continue;
        const QString folder = deviceFolder(device);
        std::optional<double> load;
        if (const auto busy = KernelFile::readInteger(folder + QLatin1String("/gpu_busy_percent"))) {
            // A busy value of 37 becomes 0.37.
            load = double(*busy) / percent;
        } else if (const auto idle = KernelFile::readInteger(m_idleFiles.value(device.card))) {
            const std::lock_guard lock(m_lock);
            const auto previous = m_previous.constFind(device.card);
            if (previous != m_previous.cend()) {
                // Both figures are in milliseconds. With 1000 elapsed and 750 asleep, the load is
                // 1 - 0.75 = 0.25. Sleep beyond the elapsed time is capped, giving 0. The elapsed
                // check also prevents a division by zero when two calls carry the same time.
                const double elapsed =
                    std::chrono::duration<double, std::milli>(now - previous->time).count();
                // A counter that went back (a driver reload) gives no load this time.
                if (elapsed > 0 && *idle >= previous->milliseconds)
                    load = 1.0 - std::min(1.0, double(*idle - previous->milliseconds) / elapsed);
            }
            // Stored even when no load came out, so that a first reading or a counter that went
            // back becomes the base for the next call.
            m_previous.insert(device.card, Idle{now, *idle});
        }
        if (!load)
            continue;
        GPUSample sample;
        sample.card = device.card;
        sample.name = device.name;
        sample.utilization = std::clamp(*load, 0.0, 1.0);
        if (const auto vram = KernelFile::readInteger(folder + QLatin1String("/mem_info_vram_used")); vram && *vram >= 0)
            sample.memoryInUse = std::uint64_t(*vram);
        samples.append(sample);
    }
    return samples;
}

std::optional<GPUDevice> GPUMonitor::shownDevice(const QList<GPUDevice>& devices)
{
    // The choice rests on the fixed flag, not on the current samples, so it stays the same from
    // call to call.
    const auto reporting =
        std::find_if(devices.cbegin(), devices.cend(), [](const GPUDevice& device) { return device.reportsLoad; });
    if (reporting != devices.cend())
        return *reporting;
    if (!devices.isEmpty())
        return devices.constFirst();
    return std::nullopt;
}

std::optional<GPUSample> GPUMonitor::shownSample(const QList<GPUSample>& samples) const
{
    const std::optional<GPUDevice> shown = shownDevice(m_devices);
    if (!shown)
        return std::nullopt;
    // Compared by card, since two equal cards carry the same name.
    for (const GPUSample& sample : samples) {
        if (sample.card == shown->card)
            return sample;
    }
    return std::nullopt;
}

} // namespace velmora
