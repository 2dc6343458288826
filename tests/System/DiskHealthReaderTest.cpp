/*
 * Checks how disks are listed from a sysfs tree and joined with their NVMe logs, SMART status and
 * kernel temperature sensors. Fixture trees supply the devices while two fake sources supply logs
 * and status, so the reader runs without hardware or special rights. The reader asks for logs by
 * controller name, such as nvme0, but files them under the disk name, such as nvme0n1. The last
 * tests use the real log source, on a live controller if one can be opened and otherwise on trees
 * without a working device.
 */
#include "Platform/BlockDevices.h"
#include "Platform/NVMeLogSource.h"
#include "Platform/SmartStatusSource.h"
#include "System/DiskHealthAssessment.h"
#include "System/DiskHealthReader.h"

#include "Support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace velmora;

namespace {

// The environment variable must point at the source tree. If it is unset, the path starts at
// /tests and no fixture is found.
QString fixture(const QString& name)
{
    return qEnvironmentVariable("QUENFOLD_SOURCE_DIR") + QStringLiteral("/tests/fixtures/System/") + name;
}

// Plays three kinds of controller: nvme0 has a full log page, nvme1 has a page too short to use
// and asks for administrator rights, and other names have no log.
class FakeLogs : public NVMeLogSource {
public:
    std::optional<QByteArray> healthLog(const QString& controller) const override
    {
        if (controller == u"nvme0") {
            QByteArray page(512, '\0');
            // The temperature is stored in kelvin as a little-endian number at bytes 1 and 2: 310
            // - 273 gives the 37 °C expected below. Byte 5 holds the percentage used.
            qToLittleEndian<quint16>(310, page.data() + 1);
            page[5] = char(4);
            return page;
        }
        if (controller == u"nvme1")
            return QByteArray(100, '\0'); // too short: no record
        return std::nullopt;
    }
    bool needsAdministrator(const QString& controller) const override { return controller == u"nvme1"; }
};

// Reports a status for sdb alone, so a test can tell that the answer reached the right disk.
class FakeSmart : public SmartStatusSource {
public:
    QString status(const QString& blockName) const override
    {
        return blockName == u"sdb" ? QStringLiteral("Verified") : QStringLiteral("Not Supported");
    }
};

DiskHealthReader laptopReader()
{
    return DiskHealthReader(fixture("laptop"), std::make_shared<FakeLogs>(), std::make_shared<FakeSmart>());
}

} // namespace

TEST(BlockDevices, LaptopTreeListsWholeDisksOnly)
{
    // Sizes are counted in sectors of 512 bytes whatever the disk's own block size. The comparison
    // goes by position, so the list must come sorted by name, and a disk without a model gets its
    // name in that place.
    const QList<BlockDevice> devices = BlockDevices::list(fixture("laptop"));
    struct Expected {
        const char* name;
        const char* model;
        const char* protocol;
        bool internal;
        bool solid;
        qint64 size;
    } expected[] = {
        {"nvme0n1", "Samsung SSD 980 PRO 1TB", "NVMe", true, true, 1953525168LL * 512},
        {"nvme1n1", "nvme1n1", "NVMe", true, true, 500118192LL * 512},
        {"sda", "USB Stick", "USB", false, false, 62521344LL * 512},
        {"sdb", "WDC WD20EZRZ", "SATA", true, false, 3907029168LL * 512},
    };
    ASSERT_EQ(devices.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(devices[i], (BlockDevice{expected[i].name, expected[i].model, expected[i].protocol,
                                           expected[i].internal, expected[i].solid, expected[i].size}));
    }
}

TEST(DiskHealthReader, JoinsLogsToNamespacesAndKeysBySerial)
{
    const DiskHealthReader reader = laptopReader();
    const QMap<QString, DiskHealthReader::NVMeEntry> nvme = reader.readNVMe();
    // nvme1n1 is absent because its 100-byte page yields no record.
    ASSERT_EQ(nvme.keys(), QStringList{"nvme0n1"});
    EXPECT_EQ(nvme["nvme0n1"].model, QString("Samsung SSD 980 PRO 1TB"));
    EXPECT_EQ(nvme["nvme0n1"].serial, QString("S5GXNF0R123456"));

    const QList<DiskInfo> disks = reader.readAll();
    ASSERT_EQ(disks.size(), 4);
    EXPECT_EQ(disks[0].bsdName, "nvme0n1");
    EXPECT_EQ(disks[0].model, "Samsung SSD 980 PRO 1TB");
    ASSERT_TRUE(disks[0].nvme);
    EXPECT_EQ(disks[0].nvme->temperatureCelsius, 37);
    EXPECT_EQ(disks[0].nvme->percentageUsed, 4);
    // The key is made from the serial number when the log entry has one. Otherwise model and name
    // are joined, as in "USB Stick" + "sda", so such a key changes when the disk gets another
    // name.
    EXPECT_EQ(disks[0].key, DiskHealthReader::anonymousKey("S5GXNF0R123456"));
    EXPECT_EQ(disks[0].smartStatus, "Not Supported");
    EXPECT_FALSE(disks[1].nvme);
    EXPECT_EQ(disks[1].key, DiskHealthReader::anonymousKey("nvme1n1nvme1n1"));
    EXPECT_EQ(disks[2].key, DiskHealthReader::anonymousKey("USB Sticksda"));
    EXPECT_EQ(disks[3].smartStatus, "Verified");
}

// Without administrator rights the log of nvme1 is closed: the disk says so
// instead of claiming it shares no data, and both controllers' kernel
// sensors (one below the controller, one below its PCI device) give the
// temperature.
TEST(DiskHealthReader, ClosedLogAndTheKernelsSensor)
{
    const DiskHealthReader reader = laptopReader();
    const QMap<QString, DiskHealthReader::NVMeAccess> access = reader.readNVMeAccess();
    EXPECT_EQ(access.keys(), (QStringList{"nvme0n1", "nvme1n1"}));
    // The pair holds whether rights are missing and the sensor's temperature. The sensor says 39
    // where the log says 37, which shows that the two sources are kept apart.
    EXPECT_EQ(access["nvme0n1"], (DiskHealthReader::NVMeAccess{false, 39}));
    EXPECT_EQ(access["nvme1n1"], (DiskHealthReader::NVMeAccess{true, 42}));
    EXPECT_EQ(DiskHealthReader::sensorCelsius(fixture("laptop"), "nvme7"), std::nullopt);
    EXPECT_EQ(DiskHealthReader::sensorCelsius(fixture("vm"), "nvme0"), std::nullopt);

    const QList<DiskInfo> disks = reader.readAll();
    ASSERT_EQ(disks.size(), 4);
    EXPECT_FALSE(disks[0].healthLogNeedsAdmin); // its log was read
    EXPECT_EQ(disks[0].sensorCelsius, 39);
    EXPECT_TRUE(disks[1].healthLogNeedsAdmin);
    EXPECT_EQ(disks[1].sensorCelsius, 42);
    EXPECT_FALSE(disks[2].healthLogNeedsAdmin);
    EXPECT_EQ(disks[2].sensorCelsius, std::nullopt);
    // The missing rights and the sensor value must survive the trip through JSON too.
    EXPECT_EQ(DiskInfo::fromJson(disks[1].toJson()), disks[1]);

    // The closed log replaces the finding about missing data, and the temperature finding falls
    // back on the sensor. A sensor alone does not count as health data.
    const QList<HealthFinding> findings =
        DiskHealthAssessment::evaluate(disks[1], std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    ASSERT_EQ(findings.size(), 2);
    EXPECT_EQ(findings[0].title, "Reading the health data needs administrator rights");
    EXPECT_EQ(findings[0].severity, HealthSeverity::info);
    EXPECT_EQ(findings[1].title, "Temperature is normal (42 °C)");
    EXPECT_FALSE(DiskHealthAssessment::hasHealthData(disks[1]));
}

// A sensor reading of 0 °C or a missing value is no temperature.
TEST(DiskHealthReader, SensorValuesOutsideTheRangeAreNone)
{
    // The kernel gives thousandths of a degree, and the reader rounds to the nearest whole one:
    // 45499 becomes 45 and 45500 becomes 46. A reading of 130 °C is refused as implausible.
    struct Case {
        const char* name;
        QByteArray value;
        std::optional<int> celsius;
    } cases[] = {
        {"normal", "45499\n", 45}, {"rounded up", "45500\n", 46}, {"zero", "0\n", std::nullopt},
        {"too hot", "130000\n", std::nullopt}, {"no number", "n/a\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestFolder root;
        root.write("sys/class/nvme/nvme0/hwmon1/temp1_input", c.value);
        EXPECT_EQ(DiskHealthReader::sensorCelsius(root.path(), "nvme0"), c.celsius);
    }
}

TEST(DiskHealthReader, JoinRules)
{
    const DiskHealthReader::BasicDisk a{"disk4", "Media", "NVMe", true, true, 10, "Verified"};
    const DiskHealthReader::BasicDisk b{"disk5", "Other", "USB", false, false, 0, "Not Supported"};
    // Entries are matched by disk name. The entry's model wins over the basic one, a missing model
    // keeps "Other", and disk9 is dropped because no basic disk has that name.
    QMap<QString, DiskHealthReader::NVMeEntry> nvme;
    nvme.insert("disk4", {NVMeHealthLog(), QString("Model X"), QString("SERIAL")});
    nvme.insert("disk5", {NVMeHealthLog(), std::nullopt, QString("SERIAL")});
    nvme.insert("disk9", {NVMeHealthLog(), QString("Ignored"), QString("Z")});
    const QList<DiskInfo> joined = DiskHealthReader::join({a, b}, nvme);
    ASSERT_EQ(joined.size(), 2);
    EXPECT_EQ(joined[0].model, "Model X");
    EXPECT_EQ(joined[1].model, "Other");
    EXPECT_EQ(joined[0].key, joined[1].key); // same serial, same key
    EXPECT_TRUE(joined[1].nvme);
}

TEST(DiskHealthReader, AnonymousKeys)
{
    EXPECT_EQ(DiskHealthReader::anonymousKey(""), "e3b0c44298fc1c14");
    // The key is the first 16 hex digits of the SHA-256 digest, here that of "abc". Its length
    // stays the same for text outside ASCII.
    EXPECT_EQ(DiskHealthReader::anonymousKey("abc"), "ba7816bf8f01cfea");
    EXPECT_EQ(DiskHealthReader::anonymousKey(QString::fromUtf8("диск")).size(), 16);
}

TEST(DiskHealthReader, CapturedVirtualMachine)
{
    // A virtual disk has neither model nor serial here, so its name stands in for the model and
    // appears twice in the key.
    const DiskHealthReader reader(fixture("vm"), std::make_shared<FakeLogs>(), std::make_shared<FakeSmart>());
    const QList<DiskInfo> disks = reader.readAll();
    ASSERT_EQ(disks.size(), 1);
    EXPECT_EQ(disks[0].bsdName, "vda");
    EXPECT_EQ(disks[0].model, "vda");
    EXPECT_EQ(disks[0].protocolName, "Virtio");
    EXPECT_TRUE(disks[0].isInternal);
    EXPECT_FALSE(disks[0].isSolidState);
    EXPECT_EQ(disks[0].sizeBytes, 536870912LL * 512);
    EXPECT_EQ(disks[0].key, DiskHealthReader::anonymousKey("vdavda"));
}

TEST(DiskHealthReader, ThisMachine)
{
    // The values below describe a virtual machine whose single disk is vda; without that disk the
    // test is skipped.
    if (!QFileInfo(QStringLiteral("/sys/block/vda")).exists())
        GTEST_SKIP() << "this machine has no vda";
    // The default reader uses the real system and the real sources instead of the fakes.
    const QList<DiskInfo> disks = DiskHealthReader().readAll();
    ASSERT_EQ(disks.size(), 1);
    const DiskInfo& vda = disks[0];
    EXPECT_EQ(vda.bsdName, "vda");
    EXPECT_EQ(vda.model, "vda");
    EXPECT_EQ(vda.protocolName, "Virtio");
    EXPECT_TRUE(vda.isInternal);
    EXPECT_FALSE(vda.isSolidState);
    EXPECT_EQ(vda.smartStatus, "Not Supported");
    EXPECT_FALSE(vda.nvme);
    EXPECT_EQ(vda.key, DiskHealthReader::anonymousKey("vdavda"));
    const QList<HealthFinding> findings = DiskHealthAssessment::evaluate(vda, std::nullopt, std::nullopt,
                                                                         QDateTime::currentDateTimeUtc());
    ASSERT_EQ(findings.size(), 1);
    EXPECT_EQ(findings[0].title, "No health data from this disk");
}

TEST(NVMeAdminLogSource, RealControllerWhereOneCanBeOpened)
{
    const QString device = QStringLiteral("/dev/nvme0");
    // Tries the device first, so that a machine without a controller, or a user without rights,
    // skips the test instead of failing it. The log source is given just the name and does its own
    // opening.
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || !QFileInfo::exists(QStringLiteral("/sys/class/nvme/nvme0")))
        GTEST_SKIP() << "no NVMe controller this test may open";
    ::close(fd);
    const auto page = NVMeAdminLogSource().healthLog(QStringLiteral("nvme0"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->size(), 512);
    EXPECT_TRUE(NVMeHealthLog::fromBytes(*page));
}

TEST(NVMeAdminLogSource, RefusesNamesOutsideSysfs)
{
    const NVMeAdminLogSource source(fixture("laptop"));
    // A name that climbs out of the folder is refused, and one that is not listed has no log.
    EXPECT_EQ(source.healthLog(QStringLiteral("../nvme0")), std::nullopt);
    EXPECT_EQ(source.healthLog(QStringLiteral("nvme7")), std::nullopt);
    // Listed, but the fixture tree has no device node.
    EXPECT_EQ(source.healthLog(QStringLiteral("nvme0")), std::nullopt);
}

// The device node of a controller refuses an ordinary user: the log "needs
// administrator rights", which root (whose open succeeds) never hears.
TEST(NVMeAdminLogSource, ARefusedNodeNeedsAdministratorRights)
{
    test::TestFolder folder;
    folder.mkdir("root/sys/class/nvme/nvme0");
    // A plain file takes the place of the device node. It can be opened, or refused through its
    // permissions, but it cannot answer a request for a log.
    const QString node = folder.write("root/dev/nvme0", "not a device");
    ASSERT_TRUE(QFile::setPermissions(node, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const NVMeAdminLogSource source(folder.file("root"));
    EXPECT_FALSE(source.needsAdministrator("nvme7")); // not listed: missing, not refused
    // An ordinary user owns the file just written and can't be refused by it, so the rest of the
    // test needs root.
    if (!test::isRoot()) {
        EXPECT_FALSE(source.needsAdministrator("nvme0")); // the owner opens it
        GTEST_SKIP() << "the refusal needs a second user";
    }
    EXPECT_FALSE(source.needsAdministrator("nvme0")); // opens, but is no controller
    // The second user must be able to get through these folders, so that the refusal comes from
    // the node's own permissions and not from the path to it.
    test::openForOthers(folder.file("root/dev"));
    test::openForOthers(folder.file("root/sys/class/nvme/nvme0"));
    // Both answers are folded into one number, 0 when the rights are reported missing and no log
    // comes back.
    EXPECT_EQ(test::runAsUnprivileged([&] {
                  return source.needsAdministrator("nvme0") && !source.healthLog("nvme0") ? 0 : 1;
              }),
              0);
}
