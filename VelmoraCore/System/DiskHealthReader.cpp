#include "System/DiskHealthReader.h"

#include "Platform/KernelFile.h"
#include "Platform/NVMeLogSource.h"
#include "Platform/SmartStatusSource.h"

#include <QRegularExpression>

#include <openssl/evp.h>

namespace velmora {

namespace {

constexpr qint64 attributeLimit = 4096;
constexpr int keyBytes = 8;

std::optional<QString> trimmedAttribute(const QString& path)
{
    const auto text = KernelFile::readText(path, attributeLimit);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

DiskHealthReader::DiskHealthReader(QString root)
    : DiskHealthReader(root, std::make_shared<NVMeAdminLogSource>(root), std::make_shared<UDisksSmartStatus>())
{
}

DiskHealthReader::DiskHealthReader(QString root, std::shared_ptr<const NVMeLogSource> logs,
                                   std::shared_ptr<const SmartStatusSource> smart)
    : m_root(std::move(root)), m_logs(std::move(logs)), m_smart(std::move(smart))
{
}

QList<DiskHealthReader::BasicDisk> DiskHealthReader::physicalDisks() const
{
    QList<BasicDisk> disks;
    for (const BlockDevice& device : BlockDevices::list(m_root)) {
        BasicDisk disk{device.name,         device.model,     device.protocolName, device.isInternal,
                       device.isSolidState, device.sizeBytes, QStringLiteral("Not Supported")};
        if (m_smart)
            disk.smartStatus = m_smart->status(device.name);
        disks.append(disk);
    }
    return disks;
}

QMap<QString, DiskHealthReader::NVMeEntry> DiskHealthReader::readNVMe() const
{
    static const QRegularExpression controllerName(QStringLiteral("^nvme([0-9]+)$"));
    QMap<QString, NVMeEntry> table;
    if (!m_logs)
        return table;
    const QString classFolder = KernelFile::under(m_root, QStringLiteral("/sys/class/nvme"));
    const QStringList blockNames = KernelFile::entries(KernelFile::under(m_root, QStringLiteral("/sys/block")));
    for (const QString& controller : KernelFile::entries(classFolder)) {
        const QRegularExpressionMatch match = controllerName.match(controller);
        if (!match.hasMatch())
            continue;
        const std::optional<QByteArray> page = m_logs->healthLog(controller);
        const std::optional<NVMeHealthLog> log = page ? NVMeHealthLog::fromBytes(*page) : std::nullopt;
        if (!log)
            continue;
        const QString folder = classFolder + u'/' + controller;
        const NVMeEntry entry{*log, trimmedAttribute(folder + QStringLiteral("/model")),
                              trimmedAttribute(folder + QStringLiteral("/serial"))};
        const QRegularExpression namespaceName(QStringLiteral("^%1n[0-9]+$").arg(controller));
        for (const QString& block : blockNames) {
            if (namespaceName.match(block).hasMatch())
                table.insert(block, entry);
        }
    }
    return table;
}

QList<DiskInfo> DiskHealthReader::join(const QList<BasicDisk>& disks, const QMap<QString, NVMeEntry>& nvme)
{
    QList<DiskInfo> result;
    for (const BasicDisk& disk : disks) {
        const auto found = nvme.constFind(disk.bsdName);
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
        info.key = entry && entry->serial ? anonymousKey(*entry->serial) : anonymousKey(disk.model + disk.bsdName);
        result.append(info);
    }
    return result;
}

QList<DiskInfo> DiskHealthReader::readAll() const
{
    const QMap<QString, NVMeEntry> nvme = readNVMe();
    return join(physicalDisks(), nvme);
}

QString DiskHealthReader::anonymousKey(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1
        || length < keyBytes)
        return QString(2 * keyBytes, u'0');
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), keyBytes).toHex());
}

} // namespace velmora
