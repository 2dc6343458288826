#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// Where the NVMe SMART / Health Information log page of a controller comes
// from. Implementations are safe from any thread and never throw.
class NVMeLogSource {
public:
    virtual ~NVMeLogSource() = default;
    // The log page of the controller named `controller` ("nvme0"), or absent
    // when it cannot be read.
    virtual std::optional<QByteArray> healthLog(const QString& controller) const = 0;
};

// Sends Get Log Page 02h through the NVMe admin ioctl to `/dev/<controller>`
// of a controller listed under `<root>/sys/class/nvme`. The ioctl needs
// CAP_SYS_ADMIN and the node is root's, so an ordinary user gets nothing:
// no helper and no widened device node is used to get round that.
class NVMeAdminLogSource : public NVMeLogSource {
public:
    explicit NVMeAdminLogSource(QString root = QStringLiteral("/"));
    std::optional<QByteArray> healthLog(const QString& controller) const override;

private:
    QString m_root;
};

} // namespace velmora
