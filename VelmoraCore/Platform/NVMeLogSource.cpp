/*
 * Reads a controller's health log page with an admin ioctl. Both public methods run the same full
 * request and differ only in which Outcome they look for, so needsAdministrator also sends the
 * command when the device opens.
 */
#include "Platform/NVMeLogSource.h"

#include "Platform/KernelFile.h"
#include "Platform/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/nvme_ioctl.h>
#include <sys/ioctl.h>

namespace velmora {

namespace {

constexpr quint8 getLogPageOpcode = 0x02;
constexpr quint32 allNamespaces = 0xFFFFFFFF;
// healthLogCommandDword10 encodes this length too (512 / 4 - 1 = 127 = 0x7F), so the two must
// change together.
constexpr int logPageBytes = 512;
// Log 02h, (512 / 4) - 1 dwords in the lower half of the upper word.
constexpr quint32 healthLogCommandDword10 = 0x007F0002;

} // namespace

NVMeAdminLogSource::NVMeAdminLogSource(QString root) : m_root(std::move(root)) {}

std::optional<QByteArray> NVMeAdminLogSource::healthLog(const QString& controller) const
{
    QByteArray page;
    if (request(controller, &page) != Outcome::read)
        return std::nullopt;
    return page;
}

bool NVMeAdminLogSource::needsAdministrator(const QString& controller) const
{
    QByteArray page;
    return request(controller, &page) == Outcome::denied;
}

// Writes `result` only when the outcome is read.
NVMeAdminLogSource::Outcome NVMeAdminLogSource::request(const QString& controller, QByteArray* result) const
{
    // Admits controller names only: a namespace such as "nvme0n1", or a name with a slash, never
    // becomes part of a path.
    static const QRegularExpression controllerName(QStringLiteral("^nvme[0-9]+$"));
    // Reads errno, so it must run straight after the failed call, before another call can change
    // it.
    const auto refused = [] { return errno == EACCES || errno == EPERM ? Outcome::denied : Outcome::failed; };
    if (!controllerName.match(controller).hasMatch())
        return Outcome::failed;
    if (!QFileInfo::exists(KernelFile::under(m_root, QStringLiteral("/sys/class/nvme/") + controller)))
        return Outcome::failed;
    const QString device = KernelFile::under(m_root, QStringLiteral("/dev/") + controller);
    const UniqueFd fd(::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        return refused();

    QByteArray page(logPageBytes, '\0');
    nvme_admin_cmd command;
    // Fields not set below must reach the kernel as zero.
    std::memset(&command, 0, sizeof command);
    command.opcode = getLogPageOpcode;
    command.nsid = allNamespaces;
    // The kernel writes into the array's own buffer, so `page` must keep its size and storage
    // until the ioctl returns.
    command.addr = reinterpret_cast<quint64>(page.data());
    command.data_len = logPageBytes;
    command.cdw10 = healthLogCommandDword10;
    int status;
    do {
        status = ::ioctl(fd.get(), NVME_IOCTL_ADMIN_CMD, &command);
    } while (status < 0 && errno == EINTR);
    // A positive status is the controller's own error for the command.
    if (status < 0)
        return refused();
    if (status != 0)
        return Outcome::failed;
    *result = page;
    return Outcome::read;
}

} // namespace velmora
