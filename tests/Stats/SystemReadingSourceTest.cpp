/*
 * Checks which network interfaces have their traffic counted, using a made-up root folder instead
 * of the running system. The test writes a proc/net/dev table and the matching sys/class/net
 * entries, then passes the folder to countedTraffic, which joins the two by interface name.
 */
#include "Stats/SystemReadingSource.h"

#include "Support/TestEnv.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

// Linux names its interfaces eth0, wlp2s0, wwan0: traffic is counted by the
// kind of interface, so loopback, bridges and tunnels stay out whatever
// their names.
TEST(SystemReadingSource, CountsTrafficByInterfaceKind)
{
    // Each row's first number is the bytes received and its ninth the bytes sent. They differ for
    // the three counted interfaces, so swapped columns would show.
    test::TestFolder folder;
    folder.write("root/proc/net/dev",
                 "Inter-|   Receive                                                |  Transmit\n"
                 " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
                 "    lo:     999       9    0    0    0     0          0         0      999       9    0    0    0     0       0          0\n"
                 "  eth0:     100       1    0    0    0     0          0         0       50       1    0    0    0     0       0          0\n"
                 "wlp2s0:      10       1    0    0    0     0          0         0        5       1    0    0    0     0       0          0\n"
                 " wwan0:       3       1    0    0    0     0          0         0        2       1    0    0    0     0       0          0\n"
                 "   wg0:       7       1    0    0    0     0          0         0        7       1    0    0    0     0       0          0\n"
                 "  br0:       11       1    0    0    0     0          0         0       11       1    0    0    0     0       0          0\n"
                 "   en5:      13       1    0    0    0     0          0         0       13       1    0    0    0     0       0          0\n");
    folder.write("root/sys/class/net/lo/type", "772\n");
    folder.mkdir("root/sys/class/net/eth0/device");
    // The type does not decide by itself: eth0 and en5 both have 1, but only eth0 has a device
    // entry.
    folder.write("root/sys/class/net/eth0/type", "1\n");
    folder.mkdir("root/sys/class/net/wlp2s0/wireless");
    folder.mkdir("root/sys/class/net/wlp2s0/device");
    // This one has no device or wireless entry and is counted by its DEVTYPE line; wg0 and br0
    // have such a line too, but with kinds that stay out.
    folder.write("root/sys/class/net/wwan0/uevent", "DEVTYPE=wwan\nINTERFACE=wwan0\n");
    folder.write("root/sys/class/net/wg0/uevent", "DEVTYPE=wireguard\n");
    folder.write("root/sys/class/net/br0/uevent", "DEVTYPE=bridge\n");
    folder.write("root/sys/class/net/en5/type", "1\n"); // a virtual link named like a Mac's: not counted

    const QMap<QString, TrafficCounter> counted = SystemReadingSource::countedTraffic(folder.file("root"));
    // QMap returns its keys sorted, so the expected list is in name order, not in the order of the
    // table.
    EXPECT_EQ(counted.keys(), (QStringList{"eth0", "wlp2s0", "wwan0"}));
    EXPECT_EQ(counted.value("eth0"), (TrafficCounter{100, 50}));
    EXPECT_EQ(counted.value("wwan0"), (TrafficCounter{3, 2}));
}
