/*
 * Measures TCP bytes per process by reading the kernel's socket list twice and subtracting the
 * counters. sample() drives it: dump() asks for the IPv4 and then the IPv6 sockets through
 * dumpFamily(), the cookie pairs a socket in the second list with its earlier counters, and the
 * inode leads through socketOwners() to a process id. Loopback sockets and those without a known
 * owner are dropped before the totals are added up, and sampleText() writes each set of totals as
 * text.
 */
#include "Platform/SocketTraffic.h"

#include "Platform/UniqueFd.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QThread>

#include <cstddef>
#include <cstring>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::SocketTraffic {

namespace {

// recv cuts off a datagram that is longer than the buffer, so this must hold the largest batch of
// replies.
constexpr int receiveBufferBytes = 64 * 1024;
constexpr auto socketLinkPrefix = "socket:[";

// Appends the sockets of one address family; false when the dump failed.
bool dumpFamily(int family, QList<SocketCounters>& out)
{
    UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!fd.isOpen())
        return false;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = std::uint8_t(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    // All bits set asks for sockets in every TCP state.
    message.request.idiag_states = ~0U;
    // Extension n is requested by bit n - 1: INET_DIAG_INFO is 2, so the mask is 2. Without it the
    // replies carry no tcp_info and the byte counters stay 0.
    message.request.idiag_ext = 1U << (INET_DIAG_INFO - 1);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return false;

    QByteArray buffer(receiveBufferBytes, Qt::Uninitialized);
    // One dump arrives as several datagrams, each holding several messages; only NLMSG_DONE marks
    // a complete list.
    for (;;) {
        const ssize_t length = ::recv(fd.get(), buffer.data(), size_t(buffer.size()), 0);
        if (length <= 0)
            return false;
        auto* header = reinterpret_cast<nlmsghdr*>(buffer.data());
        int left = int(length);
        for (; NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE)
                return true;
            // Sockets appended before the error stay in `out`.
            if (header->nlmsg_type == NLMSG_ERROR)
                return false;
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto* diag = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            SocketCounters counters;
            // The kernel splits the cookie into two 32-bit words, low word first: words 5 and 1
            // give 4294967301. The high word is widened before the shift, as 32 bits cannot be
            // shifted by 32.
            counters.cookie = std::uint64_t(diag->id.idiag_cookie[0]) | (std::uint64_t(diag->id.idiag_cookie[1]) << 32);
            counters.inode = diag->idiag_inode;
            counters.loopback = isLoopback(family, diag->id.idiag_src) && isLoopback(family, diag->id.idiag_dst);
            // What follows the fixed part is a run of attributes; RTA_NEXT lowers this count until
            // RTA_OK ends the loop.
            int attributesLeft = int(header->nlmsg_len - NLMSG_LENGTH(sizeof(inet_diag_msg)));
            auto* attribute = reinterpret_cast<rtattr*>(const_cast<inet_diag_msg*>(diag) + 1);
            for (; RTA_OK(attribute, attributesLeft); attribute = RTA_NEXT(attribute, attributesLeft)) {
                if (attribute->rta_type != INET_DIAG_INFO)
                    continue;
                // Older kernels send a shorter tcp_info: read only what came.
                tcp_info info{};
                std::memcpy(&info, RTA_DATA(attribute), std::min<size_t>(RTA_PAYLOAD(attribute), sizeof info));
                // A counter is taken only if the payload reaches its last byte. With bytes_acked
                // at offset 120 and bytes_received at 128, a payload of 128 bytes sets the first
                // and leaves the second at 0.
                const size_t payload = RTA_PAYLOAD(attribute);
                if (payload >= offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
                    counters.bytesAcked = info.tcpi_bytes_acked;
                if (payload >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
                    counters.bytesReceived = info.tcpi_bytes_received;
            }
            out.append(counters);
        }
    }
}

// The target of a symbolic link as written; empty when unreadable.
QString linkText(const QString& path)
{
    char target[4096];
    // readlink adds no terminating zero, so the text is built from the returned length.
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return length > 0 ? QFile::decodeName(QByteArray(target, int(length))) : QString();
}

struct Totals {
    std::uint64_t in = 0;
    std::uint64_t out = 0;
};

QString timeText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

// One sample: the header, then a row per process with traffic.
QString sampleText(const QMap<int, Totals>& perProcess, const QHash<int, QString>& names)
{
    // Read once, so that all rows of a sample carry the same time.
    const QString time = timeText();
    QString text = QStringLiteral("time,,bytes_in,bytes_out,\n");
    for (auto it = perProcess.cbegin(); it != perProcess.cend(); ++it)
        text += QStringLiteral("%1,%2.%3,%4,%5,\n").arg(time, names.value(it.key())).arg(it.key()).arg(it->in).arg(it->out);
    return text;
}

} // namespace

bool isLoopback(int family, const std::uint32_t (&address)[4])
{
    const auto loopbackV4 = [](std::uint32_t word) { return (ntohl(word) >> 24) == IN_LOOPBACKNET; };
    if (family == AF_INET)
        return loopbackV4(address[0]);
    if (family != AF_INET6 || address[0] != 0 || address[1] != 0)
        return false;
    // With the first three words zero only ::1 counts; a mapped IPv4 address has 0xffff in the
    // third word and the IPv4 address in the fourth.
    if (address[2] == 0)
        return ntohl(address[3]) == 1;
    return ntohl(address[2]) == 0xffff && loopbackV4(address[3]);
}

QList<SocketCounters> dump()
{
    QList<SocketCounters> sockets;
    // The results are ignored on purpose of the list: if one family fails, the other is still
    // returned.
    dumpFamily(AF_INET, sockets);
    dumpFamily(AF_INET6, sockets);
    return sockets;
}

QHash<std::uint64_t, int> socketOwners(const QString& procRoot)
{
    QHash<std::uint64_t, int> owners;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        // QDir::System is needed in the listing below, since Qt counts sockets as neither plain
        // files nor folders.
        const QString fdFolder = procRoot + u'/' + entry + QStringLiteral("/fd");
        // Other users' descriptor folders are closed: those processes are left out.
        for (const QString& fd : QDir(fdFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString text = linkText(fdFolder + u'/' + fd);
            if (!text.startsWith(QLatin1String(socketLinkPrefix)) || !text.endsWith(u']'))
                continue;
            bool ok = false;
            // "socket:[4711]" loses its 8-character prefix and the closing bracket, leaving 4711.
            const std::uint64_t inode = text.mid(qsizetype(std::strlen(socketLinkPrefix))).chopped(1).toULongLong(&ok);
            // Processes can share a socket, for instance after a fork. If 300 and 120 both hold
            // it, 120 wins whatever the listing order.
            if (ok && (!owners.contains(inode) || owners.value(inode) > pid))
                owners.insert(inode, pid);
        }
    }
    return owners;
}

QString processName(int pid, const QString& procRoot)
{
    const QString base = procRoot + u'/' + QString::number(pid);
    QString name = linkText(base + QStringLiteral("/exe")).section(u'/', -1);
    // The kernel adds this ending once the executable's file is removed or replaced, so
    // "/usr/bin/tool (deleted)" still gives "tool".
    name.remove(QLatin1String(" (deleted)"));
    if (name.isEmpty()) {
        QFile comm(base + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            name = QString::fromUtf8(comm.readAll()).trimmed();
    }
    name.remove(u',');
    name.remove(u'\n');
    name.remove(u'\r');
    return name;
}

QString sample(double seconds, const std::function<void()>& afterFirstDump)
{
    const QList<SocketCounters> first = dump();
    if (afterFirstDump)
        afterFirstDump();
    QThread::usleep(static_cast<unsigned long>(std::max(0.0, seconds) * 1e6));
    const QList<SocketCounters> second = dump();
    // Owners are looked up after the second dump, so that sockets opened during the wait are found
    // too.
    const QHash<std::uint64_t, int> owners = socketOwners();

    QHash<std::uint64_t, SocketCounters> before;
    for (const SocketCounters& socket : first)
        before.insert(socket.cookie, socket);
    QMap<int, Totals> atFirst;
    QMap<int, Totals> between;
    QHash<int, QString> names;
    // Gives 0 for a socket that has no inode or no known process, which both loops below skip. It
    // also fills `names` once per process, so it must run before sampleText() reads them.
    const auto ownerOf = [&](const SocketCounters& socket) -> int {
        if (socket.inode == 0)
            return 0;
        const int pid = owners.value(socket.inode);
        if (pid > 0 && !names.contains(pid))
            names.insert(pid, processName(pid));
        return pid;
    };
    for (const SocketCounters& socket : first) {
        if (socket.loopback)
            continue;
        if (const int pid = ownerOf(socket)) {
            atFirst[pid].in += socket.bytesReceived;
            atFirst[pid].out += socket.bytesAcked;
        }
    }
    for (const SocketCounters& socket : second) {
        if (socket.loopback)
            continue;
        const int pid = ownerOf(socket);
        if (!pid)
            continue;
        // A cookie missing from the first dump yields zeroed counters, so a new socket counts in
        // full.
        const SocketCounters earlier = before.value(socket.cookie);
        // Counters only grow; a reused cookie never shrinks them below 0.
        between[pid].in += socket.bytesReceived - std::min(earlier.bytesReceived, socket.bytesReceived);
        // Going from 1000 to 1500 adds 500, while 1000 to 200 adds 200 - 200 = 0; a plain unsigned
        // subtraction would wrap to a huge number.
        between[pid].out += socket.bytesAcked - std::min(earlier.bytesAcked, socket.bytesAcked);
    }
    return sampleText(atFirst, names) + sampleText(between, names);
}

} // namespace velmora::SocketTraffic
