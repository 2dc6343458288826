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
    // Whether the log of `controller` is there but closed to this process
    // (it lacks the rights); false when it can be read or is missing.
    virtual bool needsAdministrator(const QString& controller) const { return false; }
};

// Sends Get Log Page 02h through the NVMe admin ioctl to `/dev/<controller>`
// of a controller listed under `<root>/sys/class/nvme`. The ioctl needs
// CAP_SYS_ADMIN and the node is root's, so an ordinary user gets nothing:
// no helper and no widened device node is used to get round that.
class NVMeAdminLogSource : public NVMeLogSource {
public:
    explicit NVMeAdminLogSource(QString root = QStringLiteral("/"));
    std::optional<QByteArray> healthLog(const QString& controller) const override;
    // The device node refuses this user, or the log request does.
    bool needsAdministrator(const QString& controller) const override;

private:
    enum class Outcome { read, denied, failed };
    Outcome request(const QString& controller, QByteArray* page) const;

    QString m_root;
};

} // namespace velmora
