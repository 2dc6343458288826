#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

// Bytes per process over TCP, from the kernel's socket diagnostics
// (NETLINK_SOCK_DIAG dumps of IPv4 and IPv6 TCP sockets with their tcp_info:
// bytes received in, bytes acknowledged out). Unprivileged: sockets are
// matched to processes through /proc/<pid>/fd, which shows only the
// user's own processes (all of them for root). UDP, QUIC included, carries
// no byte counters there. Stateless; safe from any thread; never throws.
namespace velmora::SocketTraffic {

struct SocketCounters {
    std::uint64_t cookie = 0; // the kernel's identity of the socket
    std::uint64_t inode = 0;
    std::uint64_t bytesReceived = 0;
    std::uint64_t bytesAcked = 0;
    // Both ends on a loopback address: traffic that never leaves the machine.
    bool loopback = false;
    bool operator==(const SocketCounters&) const = default;
};

// Every TCP socket of this network namespace with its counters; empty when
// the diagnostics socket cannot be used.
QList<SocketCounters> dump();

// Whether an address of `family` (AF_INET or AF_INET6) as the kernel's
// socket diagnostics give it (four 32-bit words in network order, IPv4 in
// the first) is a loopback address: 127.0.0.0/8, ::1, or 127.0.0.0/8
// mapped into IPv6.
bool isLoopback(int family, const std::uint32_t (&address)[4]);

// Socket inode to the lowest process id holding it, over every process whose
// descriptors are readable under `procRoot`.
QHash<std::uint64_t, int> socketOwners(const QString& procRoot = QStringLiteral("/proc"));

// The basename of the process's executable, else its comm; commas and line
// breaks removed, as the text below is comma-separated. Empty when gone.
QString processName(int pid, const QString& procRoot = QStringLiteral("/proc"));

// Two dumps `seconds` apart, written as two samples: a header line
// "time,,bytes_in,bytes_out," each, then rows "time,name.pid,in,out," of
// the totals per process at the first dump and of what each process's
// sockets moved in between (a socket new in the second dump counts from 0).
// `afterFirstDump` runs right after the first dump (a test hook). Blocks for
// `seconds`.
QString sample(double seconds, const std::function<void()>& afterFirstDump = {});

} // namespace velmora::SocketTraffic
