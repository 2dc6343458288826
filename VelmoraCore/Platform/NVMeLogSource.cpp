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
constexpr int logPageBytes = 512;
// Log 02h, (512 / 4) - 1 dwords in the lower half of the upper word.
constexpr quint32 healthLogCommandDword10 = 0x007F0002;

} // namespace

NVMeAdminLogSource::NVMeAdminLogSource(QString root) : m_root(std::move(root)) {}

std::optional<QByteArray> NVMeAdminLogSource::healthLog(const QString& controller) const
{
    static const QRegularExpression controllerName(QStringLiteral("^nvme[0-9]+$"));
    if (!controllerName.match(controller).hasMatch())
        return std::nullopt;
    if (!QFileInfo::exists(KernelFile::under(m_root, QStringLiteral("/sys/class/nvme/") + controller)))
        return std::nullopt;
    const QString device = KernelFile::under(m_root, QStringLiteral("/dev/") + controller);
    const UniqueFd fd(::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        return std::nullopt;

    QByteArray page(logPageBytes, '\0');
    nvme_admin_cmd command;
    std::memset(&command, 0, sizeof command);
    command.opcode = getLogPageOpcode;
    command.nsid = allNamespaces;
    command.addr = reinterpret_cast<quint64>(page.data());
    command.data_len = logPageBytes;
    command.cdw10 = healthLogCommandDword10;
    int status;
    do {
        status = ::ioctl(fd.get(), NVME_IOCTL_ADMIN_CMD, &command);
    } while (status < 0 && errno == EINTR);
    if (status != 0)
        return std::nullopt;
    return page;
}

} // namespace velmora
