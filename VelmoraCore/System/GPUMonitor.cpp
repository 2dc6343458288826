#include "System/GPUMonitor.h"

#include "Platform/KernelFile.h"
#include "System/SystemInfo.h"

#include <QHash>
#include <QRegularExpression>

#include <mutex>

namespace velmora::GPUMonitor {

namespace {

constexpr double percent = 100.0;
constexpr qint64 pciIdsLimit = 8 << 20;

// pci.ids is a few megabytes: each (file, vendor, device) is looked up once.
std::mutex nameCacheLock; // guards nameCache
QHash<QString, std::optional<QString>> nameCache;

QByteArray hexId(const QString& path)
{
    QString text = KernelFile::readText(path).value_or(QString()).toLower();
    if (text.startsWith(QLatin1String("0x")))
        text = text.mid(2);
    return text.toLatin1();
}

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
        name = pciDeviceName(*text, vendor, device);
    const std::lock_guard lock(nameCacheLock);
    nameCache.insert(key, name);
    return name;
}

} // namespace

std::optional<QString> pciDeviceName(const QByteArray& pciIds, const QByteArray& vendor, const QByteArray& device)
{
    if (vendor.isEmpty() || device.isEmpty())
        return std::nullopt;
    bool inVendor = false;
    for (const QByteArray& line : pciIds.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line[0] != '\t') {
            if (inVendor)
                return std::nullopt;
            inVendor = line.startsWith(vendor + "  ");
            continue;
        }
        if (inVendor && line.size() > 1 && line[1] != '\t' && line.mid(1).startsWith(device + "  "))
            return QString::fromUtf8(line.mid(1 + device.size() + 2)).trimmed();
    }
    return std::nullopt;
}

QList<GPUSample> sample(const QString& root)
{
    QList<GPUSample> samples;
    const QString drm = KernelFile::under(root, "/sys/class/drm");
    static const QRegularExpression cardName(QStringLiteral("^card\\d+$"));
    for (const QString& card : KernelFile::entries(drm)) {
        if (!cardName.match(card).hasMatch())
            continue;
        const QString device = drm + u'/' + card + QLatin1String("/device");
        const auto busy = KernelFile::readInteger(device + QLatin1String("/gpu_busy_percent"));
        if (!busy)
            continue;
        GPUSample sample;
        sample.utilization = double(*busy) / percent;
        if (const auto vram = KernelFile::readInteger(device + QLatin1String("/mem_info_vram_used")); vram && *vram >= 0)
            sample.memoryInUse = std::uint64_t(*vram);
        const auto name = cachedName(KernelFile::under(root, pciIdsPath), hexId(device + QLatin1String("/vendor")),
                                     hexId(device + QLatin1String("/device")));
        sample.name = name ? *name : SystemInfo::chip(root);
        samples.append(sample);
    }
    return samples;
}

} // namespace velmora::GPUMonitor
