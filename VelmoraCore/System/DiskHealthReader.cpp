/*
 * Builds the list of disks with their health data from three separate readings that meet only in
 * join(). physicalDisks() takes the block devices and asks the SMART source about each, while
 * readNVMe() and readNVMeAccess() walk the controllers through forEachController() and file their
 * results under the names of the namespace disks. That name is the join key, so a disk without a
 * match stays in the list and merely lacks the extra data. No method changes the object.
 */
#include "System/DiskHealthReader.h"

#include "Platform/KernelFile.h"
#include "Platform/NVMeLogSource.h"
#include "Platform/SmartStatusSource.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

#include <openssl/evp.h>

namespace velmora {

namespace {

constexpr qint64 attributeLimit = 4096;
constexpr int keyBytes = 8;
constexpr double millidegrees = 1000.0;
// Limits of a plausible reading in °C, both inclusive; a sensor that reports 0 is passed over.
constexpr int coldestReading = 1;
constexpr int hottestReading = 129;

// Empty text counts as absent, so that join() falls back to the block device's model, or to the
// key made without a serial.
std::optional<QString> trimmedAttribute(const QString& path)
{
    const auto text = KernelFile::readText(path, attributeLimit);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// The root is copied, not moved, because several arguments use it and the order in which they are
// evaluated is not fixed.
DiskHealthReader::DiskHealthReader(QString root)
    : DiskHealthReader(root, std::make_shared<NVMeAdminLogSource>(root), std::make_shared<UDisksSmartStatus>())
{
}

// Either source may be null: without logs no NVMe entries are read, and without a SMART source
// each disk keeps the status "Not Supported".
DiskHealthReader::DiskHealthReader(QString root, std::shared_ptr<const NVMeLogSource> logs,
                                   std::shared_ptr<const SmartStatusSource> smart)
    : m_root(std::move(root)), m_logs(std::move(logs)), m_smart(std::move(smart))
{
}

QList<DiskHealthReader::BasicDisk> DiskHealthReader::physicalDisks() const
{
    QList<BasicDisk> disks;
    for (const BlockDevice& device : BlockDevices::list(m_root)) {
        // Filled by position, so the values must follow the order of the fields in BasicDisk.
        BasicDisk disk{device.name,         device.model,     device.protocolName, device.isInternal,
                       device.isSolidState, device.sizeBytes, QStringLiteral("Not Supported")};
        if (m_smart)
            disk.smartStatus = m_smart->status(device.name);
        disks.append(disk);
    }
    return disks;
}

// A controller without any namespace disk is still visited, with an empty list. The block names
// are read once, before the loop, and serve all controllers.
void DiskHealthReader::forEachController(
    const std::function<void(const QString&, const QStringList&)>& visit) const
{
    static const QRegularExpression controllerName(QStringLiteral("^nvme([0-9]+)$"));
    const QString classFolder = KernelFile::under(m_root, QStringLiteral("/sys/class/nvme"));
    const QStringList blockNames = KernelFile::entries(KernelFile::under(m_root, QStringLiteral("/sys/block")));
    for (const QString& controller : KernelFile::entries(classFolder)) {
        if (!controllerName.match(controller).hasMatch())
            continue;
        // The anchors and the "n" keep similar names apart: for nvme1 the pattern takes nvme1n1,
        // but neither nvme10n1 nor the partition nvme1n1p2. The controller name needs no escaping,
        // as the check above admits only "nvme" and digits.
        const QRegularExpression namespaceName(QStringLiteral("^%1n[0-9]+$").arg(controller));
        QStringList disks;
        for (const QString& block : blockNames) {
            if (namespaceName.match(block).hasMatch())
                disks.append(block);
        }
        visit(controller, disks);
    }
}

QMap<QString, DiskHealthReader::NVMeEntry> DiskHealthReader::readNVMe() const
{
    QMap<QString, NVMeEntry> table;
    if (!m_logs)
        return table;
    const QString classFolder = KernelFile::under(m_root, QStringLiteral("/sys/class/nvme"));
    forEachController([&](const QString& controller, const QStringList& disks) {
        const std::optional<QByteArray> page = m_logs->healthLog(controller);
        const std::optional<NVMeHealthLog> log = page ? NVMeHealthLog::fromBytes(*page) : std::nullopt;
        // A page that cannot be read and one that cannot be decoded end alike: the controller's
        // disks get no entry, and join() leaves their log absent.
        if (!log)
            return;
        const QString folder = classFolder + u'/' + controller;
        const NVMeEntry entry{*log, trimmedAttribute(folder + QStringLiteral("/model")),
                              trimmedAttribute(folder + QStringLiteral("/serial"))};
        // The log belongs to the controller, so all its namespace disks receive the same entry.
        for (const QString& disk : disks)
            table.insert(disk, entry);
    });
    return table;
}

// Unlike readNVMe(), this files an entry even when nothing was learned, so a closed log can still
// be reported.
QMap<QString, DiskHealthReader::NVMeAccess> DiskHealthReader::readNVMeAccess() const
{
    QMap<QString, NVMeAccess> table;
    forEachController([&](const QString& controller, const QStringList& disks) {
        const NVMeAccess access{m_logs && m_logs->needsAdministrator(controller), sensorCelsius(m_root, controller)};
        for (const QString& disk : disks)
            table.insert(disk, access);
    });
    return table;
}

std::optional<int> DiskHealthReader::sensorCelsius(const QString& root, const QString& controller)
{
    static const QRegularExpression hwmonName(QStringLiteral("^hwmon[0-9]+$"));
    const QString folder = KernelFile::under(root, QStringLiteral("/sys/class/nvme/") + controller);
    // Newer kernels hang the sensor below the controller, older ones below
    // its PCI device; /sys/class/hwmon lists both.
    const QStringList owners = {folder, folder + QStringLiteral("/device")};
    // Candidates are collected in order of preference, and the first plausible reading wins. One
    // sensor may be listed by more than one route; that costs at most a repeated read.
    QStringList candidates;
    for (const QString& owner : owners) {
        for (const QString& name : KernelFile::entries(owner))
            if (hwmonName.match(name).hasMatch())
                candidates.append(owner + u'/' + name);
        for (const QString& name : KernelFile::entries(owner + QStringLiteral("/hwmon")))
            if (hwmonName.match(name).hasMatch())
                candidates.append(owner + QStringLiteral("/hwmon/") + name);
    }
    // Class entries are usually symbolic links, so the owners are resolved to real paths before
    // they are compared with the resolved device links. An owner that does not exist resolves to
    // an empty path and is left out.
    QStringList ownerPaths;
    for (const QString& owner : owners) {
        const QString canonical = QFileInfo(owner).canonicalFilePath();
        if (!canonical.isEmpty())
            ownerPaths.append(canonical);
    }
    const QString hwmonClass = KernelFile::under(root, QStringLiteral("/sys/class/hwmon"));
    for (const QString& name : KernelFile::entries(hwmonClass)) {
        const QString device = KernelFile::resolvedLink(hwmonClass + u'/' + name + QStringLiteral("/device"));
        if (!device.isEmpty() && ownerPaths.contains(device))
            candidates.append(hwmonClass + u'/' + name);
    }
    for (const QString& candidate : candidates) {
        const auto value = KernelFile::readInteger(candidate + QStringLiteral("/temp1_input"));
        if (!value)
            continue;
        // The kernel reports thousandths of a degree: 41850 becomes 41.85 and rounds to 42. A
        // value outside the range does not end the search; the next candidate is tried.
        const int celsius = int(std::lround(double(*value) / millidegrees));
        if (celsius >= coldestReading && celsius <= hottestReading)
            return celsius;
    }
    return std::nullopt;
}

// Keeps the order and number of the disks. Entries in the maps that match no disk are ignored.
QList<DiskInfo> DiskHealthReader::join(const QList<BasicDisk>& disks, const QMap<QString, NVMeEntry>& nvme,
                                       const QMap<QString, NVMeAccess>& access)
{
    QList<DiskInfo> result;
    for (const BasicDisk& disk : disks) {
        const auto found = nvme.constFind(disk.bsdName);
        // Points into the caller's map, which stays unchanged during the join; null means that no
        // log was read.
        const NVMeEntry* entry = found == nvme.constEnd() ? nullptr : &*found;
        DiskInfo info;
        info.bsdName = disk.bsdName;
        info.model = entry && entry->model ? *entry->model : disk.model;
        info.protocolName = disk.protocolName;
        info.isInternal = disk.isInternal;
        info.isSolidState = disk.isSolidState;
        info.sizeBytes = disk.sizeBytes;
        info.smartStatus = disk.smartStatus;
        if (entry)
            info.nvme = entry->log;
        // With a serial the key stays the same when the kernel gives the drive another name.
        // Without one, the name is added to tell two disks of the same model apart, so the key
        // changes with the name.
        info.key = entry && entry->serial ? anonymousKey(*entry->serial) : anonymousKey(disk.model + disk.bsdName);
        if (const auto more = access.constFind(disk.bsdName); more != access.constEnd()) {
            // A log that was read outweighs the access flag, so a disk never carries a log
            // together with the note that it needs administrator rights.
            info.healthLogNeedsAdmin = !entry && more->logNeedsAdmin;
            info.sensorCelsius = more->sensorCelsius;
        }
        result.append(info);
    }
    return result;
}

QList<DiskInfo> DiskHealthReader::readAll() const
{
    const QMap<QString, NVMeEntry> nvme = readNVMe();
    const QMap<QString, NVMeAccess> access = readNVMeAccess();
    return join(physicalDisks(), nvme, access);
}

QString DiskHealthReader::anonymousKey(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest gives sixteen zeros, so the result has the same length in every case.
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1
        || length < keyBytes)
        return QString(2 * keyBytes, u'0');
    // The explicit length is needed because the digest is raw bytes without a terminator; 8 bytes
    // give 16 digits.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), keyBytes).toHex());
}

} // namespace velmora
