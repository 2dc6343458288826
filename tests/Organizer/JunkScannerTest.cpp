/*
 * Runs the junk scanner against throwaway home folders with files of known allocated size, then
 * compares the report with the expected rows. The helpers write whole blocks, set modification
 * times and turn a report into one text line per item, so that one comparison covers path, kind,
 * title, confidence, size and order. The tests go through the Mac and the freedesktop layouts,
 * device backups, unreadable folders, disk usage and cancellation. Modification times have to be
 * set after a folder's contents are written, since adding an entry changes the folder's own time.
 */
#include "Organizer/JunkScanner.h"

#include "Store/ToolError.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace velmora;

namespace {

// The unit of the expected sizes: 12 blocks are 49152 bytes.
constexpr qint64 kBlock = 4096;

// {"Device Name": "Мария’s iPhone", "Last Backup Date": 2024-03-05 12:00 UTC,
//  "Product Type": "iPhone15,2"}, binary, written by Python's plistlib.
const char kBinaryBackupInfo[] =
    "\x62\x70\x6c\x69\x73\x74\x30\x30\xd3\x01\x02\x03\x04\x05\x06\x5b\x44\x65\x76\x69\x63\x65\x20\x4e\x61\x6d\x65\x5f\x10\x10\x4c\x61"
    "\x73\x74\x20\x42\x61\x63\x6b\x75\x70\x20\x44\x61\x74\x65\x5c\x50\x72\x6f\x64\x75\x63\x74\x20\x54\x79\x70\x65\x6e\x04\x1c\x04\x30"
    "\x04\x40\x04\x38\x04\x4f\x20\x19\x00\x73\x00\x20\x00\x69\x00\x50\x00\x68\x00\x6f\x00\x6e\x00\x65\x33\x41\xc5\xcb\xa0\x60\x00\x00"
    "\x00\x5a\x69\x50\x68\x6f\x6e\x65\x31\x35\x2c\x32\x08\x0f\x1b\x2e\x3b\x58\x61\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00"
    "\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x6c";

// {"Device Name": "Office iPad"}, binary, without a backup date.
const char kBinaryBackupInfoWithoutDate[] =
    "\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x5b\x44\x65\x76\x69\x63\x65\x20\x4e\x61\x6d\x65\x5b\x4f\x66\x66\x69\x63\x65\x20\x69"
    "\x50\x61\x64\x08\x0b\x17\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x23";

// The same kind of information as text XML, so both encodings of a property list are covered. Noon
// UTC keeps the calendar day the same in nearly every time zone.
const char kXmlBackupInfo[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Device Name</key>
	<string>Work iPhone</string>
	<key>Last Backup Date</key>
	<date>2023-11-20T12:00:00Z</date>
</dict>
</plist>
)";

// Bytes allocated for one file, as the file system reports them.
qint64 blocksOf(const QString& path)
{
    // lstat looks at a link itself and not at its target. A failure gives -1, which no real size
    // can equal.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // st_blocks counts units of 512 bytes whatever the block size of the file system is, so one
    // 4096-byte block shows up as 8.
    return qint64(info.st_blocks) * 512;
}

// Returns void because the fatal ASSERT macros need that; a failure ends this helper but not the
// calling test.
void setModified(const QString& path, const QDateTime& when)
{
    // Access and modification time get the same whole second with no nanoseconds, so a time read
    // back later can equal the QDateTime that was set.
    const struct timespec times[2] = {{time_t(when.toSecsSinceEpoch()), 0}, {time_t(when.toSecsSinceEpoch()), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

QDateTime utc(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), Qt::UTC);
}

std::string confidenceName(CleanupConfidence confidence)
{
    return confidence == CleanupConfidence::high ? "high" : confidence == CleanupConfidence::medium ? "medium" : "low";
}

// One line per item: path under home | kind | title | confidence | size.
std::vector<std::string> rows(const JunkReport& report, const QString& home)
{
    std::vector<std::string> out;
    for (const JunkItem& item : report.items) {
        // The prefix is cut by length alone, so each path has to start with `home`. The cut works
        // on a copy, because remove() changes the string in place and the item is const.
        out.push_back(QString(item.path).remove(0, home.size()).toStdString() + " | " + toRaw(item.kind).toStdString()
                      + " | " + item.title.toStdString() + " | " + confidenceName(item.confidence) + " | "
                      + std::to_string(item.sizeBytes));
    }
    return out;
}

// GoogleTest prints std::string values as readable text when a comparison fails, which is why
// lists are converted before they are compared.
std::vector<std::string> toStd(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& text : list)
        out.push_back(text.toStdString());
    return out;
}

// Writes `blocks` whole blocks of data, so that the allocated size is known.
QString writeBlocks(const test::TestFolder& folder, const QString& relative, qint64 blocks)
{
    const QString path = folder.write(relative, QByteArray(blocks * kBlock, 'x'));
    // A non-fatal check, since ASSERT cannot be used in a function that returns a value. On a file
    // system with other block sizes the expected numbers of the tests would not hold.
    EXPECT_EQ(blocksOf(path), blocks * kBlock) << "the test folder needs a file system with 4 KiB blocks";
    return path;
}

// Handed to the scanner as the program's own name; a cache folder of this name must stay out of
// the report.
const QString kOwnID = QStringLiteral("local.velmora.Quenfold");

// `count` empty files f0, f1, … in the folder `relative` (made if missing).
void writeEmptyFiles(const test::TestFolder& folder, const QString& relative, int first, int count)
{
    // `first` lets a later call add to an earlier one without touching its files: (0, 1999) makes
    // f0 to f1998, and (1999, 1) then adds f1999 as the 2000th. Empty files hold no data blocks,
    // so they raise the entry count but not the measured size.
    const QByteArray dir = QFile::encodeName(folder.mkdir(relative));
    for (int i = first; i < first + count; ++i) {
        const QByteArray path = dir + "/f" + QByteArray::number(i);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
}

// Makes US English the default locale for as long as the object lives, because backup titles
// contain formatted dates such as "Mar 5, 2024". It must exist before the scan runs.
class EnglishDates {
public:
    // The member initializer saves the old default before the body replaces it; the destructor
    // puts it back, also when a failed ASSERT leaves the test early.
    EnglishDates() : m_saved(QLocale()) { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishDates() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

} // namespace

// Nearly every location gets a different number of blocks, so the order by size is fixed. The one
// intended tie is between SomeApp and the log folder, with 3 blocks each.
TEST(JunkScanner, MeasuresEveryMacLocationWithItsKindTitleAndConfidence)
{
    test::TestFolder folder;
    const QString h = QStringLiteral("home/");
    writeBlocks(folder, h + "Library/Caches/Google/data", 12);
    writeBlocks(folder, h + "Library/Caches/com.google.Chrome/Cache/x", 11);
    writeBlocks(folder, h + "Library/Caches/Homebrew/downloads/y", 10);
    writeBlocks(folder, h + "Library/Caches/SomeApp/z", 3);
    // This entry and the next four hold 20 blocks each, more than any expected item. If one were
    // not left out, it would appear at the top of the report.
    writeBlocks(folder, h + "Library/Caches/com.apple.Safari/a", 20);
    writeBlocks(folder, h + "Library/Caches/CloudKit/a", 20);
    writeBlocks(folder, h + "Library/Caches/FamilyCircle/a", 20);
    writeBlocks(folder, h + "Library/Caches/" + kOwnID + "/a", 20);
    writeBlocks(folder, h + "Library/Caches/.DS_Store", 20);
    // Measures 0 bytes, below the minimum of 1, so it shows up in the progress but not among the
    // items.
    folder.mkdir(h + "Library/Caches/empty");
    writeBlocks(folder, h + "Library/Logs/com.example.tool/log", 3);
    writeBlocks(folder, h + "Library/Developer/Xcode/iOS DeviceSupport/17.2 (21C62)/symbols", 5);
    writeBlocks(folder, h + "Library/Developer/Xcode/Archives/2024-01-15/App.xcarchive", 4);
    writeBlocks(folder, h + "Library/Developer/Xcode/DerivedData/App-abc/Build", 9);
    writeBlocks(folder, h + "Library/Developer/CoreSimulator/Caches/dyld", 8);
    writeBlocks(folder, h + ".npm/_cacache/index", 7);
    writeBlocks(folder, h + ".gradle/caches/modules", 6);
    writeBlocks(folder, h + ".Trash/old.iso", 2);
    // Set only now, because writing the log file has changed the folder's modification time.
    setModified(folder.file(h + "Library/Logs/com.example.tool"), utc(2024, 2, 1));
    setModified(folder.file(h + ".gradle/caches"), utc(2023, 9, 9));

    // A minimum of 1 byte lets every item that takes any room into the report.
    const JunkScanner scanner(folder.home(), 1, kOwnID, JunkLocations::macOS());
    QStringList progress;
    const JunkReport report = scanner.scan({}, nullptr, [&](const QString& path) { progress.append(path); });

    const std::vector<std::string> expected = {
        "/Library/Caches/Google | browserCache | Google | high | 49152",
        "/Library/Caches/com.google.Chrome | browserCache | google Chrome | high | 45056",
        "/Library/Caches/Homebrew | packageManagerCache | Homebrew | high | 40960",
        "/Library/Developer/Xcode/DerivedData | developerCache | Xcode DerivedData | high | 36864",
        "/Library/Developer/CoreSimulator/Caches | developerCache | iOS Simulator caches | high | 32768",
        "/.npm/_cacache | packageManagerCache | npm cache | high | 28672",
        "/.gradle/caches | packageManagerCache | Gradle caches | medium | 24576",
        "/Library/Developer/Xcode/iOS DeviceSupport/17.2 (21C62) | developerCache | Device support: 17.2 (21C62) | medium | 20480",
        "/Library/Developer/Xcode/Archives/2024-01-15 | xcodeArchive | Archives from 2024-01-15 | low | 16384",
        // Equal sizes keep the scan order: the Caches folder comes before the Logs folder.
        "/Library/Caches/SomeApp | appCache | SomeApp | medium | 12288",
        "/Library/Logs/com.example.tool | logs | example tool | medium | 12288",
    };
    // The titles also show the name clean-up at work: com.google.Chrome becomes "google Chrome",
    // while names without dots stay as they are.
    EXPECT_EQ(rows(report, folder.home()), expected);
    EXPECT_TRUE(report.inaccessible.isEmpty());
    EXPECT_EQ(report.trashBytes, 2 * kBlock);
    // The items add up to 78 blocks, 78 * 4096 = 319488. The two blocks in the Trash are reported
    // separately and not included.
    EXPECT_EQ(report.totalBytes(), 319488);

    // Fatal, because the lines below index into the list up to position 10.
    ASSERT_EQ(report.items.size(), 11);
    EXPECT_EQ(report.items[0].detail, QStringLiteral("Web page cache. The browser rebuilds it as you browse; logins and "
                                                     "bookmarks are not stored here."));
    EXPECT_EQ(report.items[2].detail,
              QStringLiteral("Downloaded packages kept for reuse; they are downloaded again when needed."));
    EXPECT_EQ(report.items[9].detail, QStringLiteral("App cache. Apps recreate caches, but some keep offline content "
                                                     "here (e.g. downloaded music), so quit the app first."));
    // Gradle has a text of its own, while the Homebrew folder at position 2 gets the general text
    // for package caches.
    EXPECT_EQ(report.items[6].detail, QStringLiteral("Gradle build caches; rebuilt on the next build."));
    EXPECT_EQ(report.items[6].lastModified, utc(2023, 9, 9));
    EXPECT_EQ(report.items[10].lastModified, utc(2024, 2, 1));

    // Progress names every visible entry before it is measured (also the
    // ones then left out by name or size), then each single location.
    const QString home = folder.home();
    // Within a container the names come in case-sensitive order, capitals first: SomeApp stands
    // before com.apple.Safari. The hidden .DS_Store is missing, and so is the Trash.
    const QStringList expectedProgress = {
        home + "/Library/Caches/CloudKit",
        home + "/Library/Caches/FamilyCircle",
        home + "/Library/Caches/Google",
        home + "/Library/Caches/Homebrew",
        home + "/Library/Caches/SomeApp",
        home + "/Library/Caches/com.apple.Safari",
        home + "/Library/Caches/com.google.Chrome",
        home + "/Library/Caches/empty",
        home + "/Library/Caches/" + kOwnID,
        home + "/Library/Logs/com.example.tool",
        home + "/Library/Developer/Xcode/iOS DeviceSupport/17.2 (21C62)",
        home + "/Library/Developer/Xcode/Archives/2024-01-15",
        home + "/Library/Developer/Xcode/DerivedData",
        home + "/Library/Developer/CoreSimulator/Caches",
        home + "/.npm/_cacache",
        home + "/.gradle/caches",
    };
    EXPECT_EQ(toStd(progress), toStd(expectedProgress));

    // These are the containers and the single locations, not the entries found in them. The device
    // backup folder is listed although this test never creates it; the Trash is not listed.
    EXPECT_EQ(toStd(scanner.allowedLocations()),
              toStd({home + "/Library/Caches", home + "/Library/Logs", home + "/Library/Application Support/MobileSync/Backup",
                     home + "/Library/Developer/Xcode/iOS DeviceSupport", home + "/Library/Developer/Xcode/Archives",
                     home + "/Library/Developer/Xcode/DerivedData", home + "/Library/Developer/CoreSimulator/Caches",
                     home + "/.npm/_cacache", home + "/.gradle/caches"}));
}

// The minimum is compared with the allocated size, not with the file length, and a size equal to
// the minimum is still reported.
TEST(JunkScanner, ReportsOnlyItemsOfAtLeastTheMinimumSize)
{
    test::TestFolder folder;
    const QString below = folder.write("home/Library/Caches/Below/data", QByteArray(999'999, 'x'));
    const QString exact = folder.write("home/Library/Caches/Exact/data", QByteArray(1'000'000, 'x'));
    // Sizes are what the disk allocates: whole blocks, so a cache of 999,999
    // bytes takes as much room as one of 1,000,000 and both are reported.
    EXPECT_EQ(JunkScanner::allocatedSize(folder.file("home/Library/Caches/Below")), blocksOf(below));
    // With 4 KiB blocks both files need 245 blocks, or 1,003,520 bytes, as 244 blocks hold only
    // 999,424.
    const qint64 allocated = blocksOf(exact);
    ASSERT_GE(allocated, JunkScanner::defaultMinimumBytes);

    struct Case {
        const char* name;
        qint64 minimum;
        int items;
    };
    const Case cases[] = {
        {"the default minimum", JunkScanner::defaultMinimumBytes, 2},
        {"a minimum of exactly the allocated size", allocated, 2},
        {"a minimum one byte above it", allocated + 1, 0},
    };
    // Both folders take the same room, so they pass or fail together: the count goes from 2
    // straight to 0 once the minimum is one byte higher.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JunkReport report = JunkScanner(folder.home(), c.minimum, kOwnID, JunkLocations::macOS()).scan();
        EXPECT_EQ(report.items.size(), c.items);
    }
}

// Covers where a backup's name and date come from: the property list if it can be read, otherwise
// "Unknown device" and the folder's modification time.
TEST(JunkScanner, NamesDeviceBackupsFromTheirPropertyLists)
{
    test::TestFolder folder;
    EnglishDates english;
    const QString backups = QStringLiteral("home/Library/Application Support/MobileSync/Backup/");
    struct Backup {
        const char* folder;
        QByteArray info; // empty: no Info.plist at all
        qint64 blocks;
        QDateTime folderModified;
    };
    // The arrays hold zero bytes, so their length comes from sizeof, less one for the literal's
    // closing NUL. That byte must go, because a binary property list is read from a trailer at its
    // very end. Cutting the data to 100 bytes loses the trailer, which makes the damaged case.
    const Backup layout[] = {
        {"a-xml", kXmlBackupInfo, 5, utc(2020, 1, 1)},
        {"b-binary", QByteArray(kBinaryBackupInfo, sizeof kBinaryBackupInfo - 1), 6, utc(2020, 1, 1)},
        {"c-no-date", QByteArray(kBinaryBackupInfoWithoutDate, sizeof kBinaryBackupInfoWithoutDate - 1), 4,
         utc(2023, 7, 1)},
        {"d-damaged", QByteArray(kBinaryBackupInfo, 100), 3, utc(2022, 2, 2)},
        {"e-missing", QByteArray(), 2, utc(2021, 1, 10)},
    };
    for (const Backup& b : layout) {
        writeBlocks(folder, backups + b.folder + "/Manifest.db", b.blocks);
        if (!b.info.isEmpty())
            folder.write(backups + b.folder + "/Info.plist", b.info);
        // Has to come last in the loop, since creating Manifest.db and Info.plist changes the
        // folder's time.
        setModified(folder.file(backups + b.folder), b.folderModified);
    }

    const JunkReport report = JunkScanner(folder.home(), 1, kOwnID, JunkLocations::macOS()).scan();
    // Sizes include the block of each Info.plist.
    const std::vector<std::string> expected = {
        "/Library/Application Support/MobileSync/Backup/b-binary | iosBackup | Мария’s iPhone — Mar 5, 2024 | low | 28672",
        "/Library/Application Support/MobileSync/Backup/a-xml | iosBackup | Work iPhone — Nov 20, 2023 | low | 24576",
        "/Library/Application Support/MobileSync/Backup/c-no-date | iosBackup | Office iPad — Jul 1, 2023 | low | 20480",
        "/Library/Application Support/MobileSync/Backup/d-damaged | iosBackup | Unknown device — Feb 2, 2022 | low | 16384",
        "/Library/Application Support/MobileSync/Backup/e-missing | iosBackup | Unknown device — Jan 10, 2021 | low | 8192",
    };
    // For b-binary, 6 blocks of data and 1 for Info.plist make 7 * 4096 = 28672; e-missing has no
    // list and stays at 2 blocks. The first two rows show the dates from their lists, not the
    // folder time of 2020.
    EXPECT_EQ(rows(report, folder.home()), expected);

    ASSERT_EQ(report.items.size(), 5);
    EXPECT_EQ(report.items[0].detail, QString::fromUtf8("Local backup of Мария’s iPhone from Mar 5, 2024. Delete only "
                                                        "if you have a newer backup (or use iCloud Backup)."));
    EXPECT_EQ(report.items[0].lastModified, utc(2024, 3, 5));
    // This list names the device but has no date, so the name comes from the list and the date
    // from the folder.
    EXPECT_EQ(report.items[2].lastModified, utc(2023, 7, 1));
    EXPECT_EQ(report.items[4].lastModified, utc(2021, 1, 10));
}

// The same scanner with the other table of locations: the caches lie in ~/.cache, and folder names
// such as google-chrome or pip decide the kind.
TEST(JunkScanner, MeasuresTheFreedesktopHomeLayout)
{
    test::TestFolder folder;
    writeBlocks(folder, "home/.cache/google-chrome/Default/Cache/data", 9);
    writeBlocks(folder, "home/.cache/mozilla/firefox/profile/cache2/entries", 8);
    writeBlocks(folder, "home/.cache/pip/http/x", 7);
    writeBlocks(folder, "home/.cache/yarn/v6/y", 6);
    writeBlocks(folder, "home/.cache/Homebrew/downloads/z", 5);
    writeBlocks(folder, "home/.cache/fontconfig/cache-9", 2);
    // Left out because its top folder has the name given to the scanner below, even though the
    // files lie one level deeper. The hidden folder after it is left out as well.
    writeBlocks(folder, "home/.cache/Velmora/Quenfold/thumbs", 20);
    writeBlocks(folder, "home/.cache/.hidden/x", 20);
    writeBlocks(folder, "home/.npm/_cacache/index-v5", 4);
    writeBlocks(folder, "home/.gradle/caches/modules-2", 3);
    writeBlocks(folder, "home/.local/share/Trash/files/old.iso", 10);
    writeBlocks(folder, "home/.local/share/Trash/info/old.iso.trashinfo", 1);
    writeBlocks(folder, "home/Library/Caches/Google/data", 30); // not a place of this layout

    const JunkScanner scanner(folder.home(), 1, QStringLiteral("Velmora"), JunkLocations::freedesktop());
    const JunkReport report = scanner.scan();
    const std::vector<std::string> expected = {
        "/.cache/google-chrome | browserCache | google-chrome | high | 36864",
        "/.cache/mozilla | browserCache | mozilla | high | 32768",
        "/.cache/pip | packageManagerCache | pip | high | 28672",
        "/.cache/yarn | packageManagerCache | yarn | high | 24576",
        "/.cache/Homebrew | packageManagerCache | Homebrew | high | 20480",
        "/.npm/_cacache | packageManagerCache | npm cache | high | 16384",
        "/.gradle/caches | packageManagerCache | Gradle caches | medium | 12288",
        "/.cache/fontconfig | appCache | fontconfig | medium | 8192",
    };
    EXPECT_EQ(rows(report, folder.home()), expected);
    // Both parts of the Trash count: 10 blocks under files and 1 under info.
    EXPECT_EQ(report.trashBytes, 11 * kBlock);
    EXPECT_EQ(toStd(scanner.allowedLocations()), toStd({folder.home() + "/.cache", folder.home() + "/.npm/_cacache",
                                                        folder.home() + "/.gradle/caches"}));
}

// The scanner enters a container that is a link, but the item keeps the path under the home folder
// instead of the one on the other disk.
TEST(JunkScanner, ListsAContainerThatIsALinkUnderItsOwnPath)
{
    test::TestFolder folder;
    writeBlocks(folder, "disk2/cache/chromium/data", 2);
    ASSERT_TRUE(QFile::link(folder.file("disk2/cache"), folder.file("home/.cache")));
    const JunkReport report = JunkScanner(folder.home(), 1, kOwnID, JunkLocations::freedesktop()).scan();
    EXPECT_EQ(rows(report, folder.home()),
              std::vector<std::string>{"/.cache/chromium | browserCache | chromium | high | 8192"});
}

// Equality with an empty report also covers the list of inaccessible places: a folder that does
// not exist is not an error, unlike one that cannot be read.
TEST(JunkScanner, MissingLocationsGiveNeitherItemsNorMessages)
{
    test::TestFolder folder;
    for (const JunkLocations* locations : {&JunkLocations::macOS(), &JunkLocations::freedesktop()}) {
        const JunkReport report = JunkScanner(folder.home(), 1, kOwnID, *locations).scan();
        EXPECT_EQ(report, JunkReport());
    }
}

TEST(JunkScanner, ReportsContainersThatCannotBeListedAndMeasuresTheRest)
{
    test::TestFolder folder;
    writeBlocks(folder, "home/Library/Caches/Google/data", 3);
    writeBlocks(folder, "home/Library/Application Support/MobileSync/Backup/abc/Manifest.db", 3);
    writeBlocks(folder, "home/Library/Logs/tool/log", 2);
    writeBlocks(folder, "home/.npm/_cacache/index", 1);
    test::openForOthers(folder.home() + "/Library/Logs/tool/log");
    test::openForOthers(folder.home() + "/.npm/_cacache/index");
    const QString caches = folder.home() + "/Library/Caches";
    const QString backups = folder.home() + "/Library/Application Support/MobileSync/Backup";
    // Mode 0700 leaves both containers to their owner, so the unprivileged scan below can reach
    // them but not list them.
    ASSERT_EQ(::chmod(QFile::encodeName(caches).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(backups).constData(), 0700), 0);
    const QString home = folder.home();

    // The returned number tells which check failed: 10 for the messages, 11 for the items.
    const int status = test::runAsUnprivileged([&] {
        const JunkReport report = JunkScanner(home, 1, kOwnID, JunkLocations::macOS()).scan();
        const QStringList messages = {
            caches + " could not be read: Permission denied by the system: " + caches,
            "iPhone/iPad backups (" + backups + ") need read access to be measured.",
        };
        // The messages must come in scan order, caches before backups. Only the backups get a text
        // that asks for read access.
        if (report.inaccessible != messages)
            return 10;
        // The logs with 2 blocks come before the npm cache with 1, which shows that the scan went
        // on after both failures.
        if (report.items.size() != 2 || report.items[0].path != home + "/Library/Logs/tool"
            || report.items[1].path != home + "/.npm/_cacache")
            return 11;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST(JunkScanner, AllocatedSizeCountsBlocksOnDisk)
{
    test::TestFolder folder;
    // A sparse file: 10 MiB long, one block written.
    const QString sparse = folder.file("tree/sparse.img");
    QDir().mkpath(folder.file("tree"));
    {
        // The inner block closes the file at its end, so buffered data is written out before the
        // blocks are counted.
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Resizing sets the length without writing data; the block written in the middle leaves
        // holes on both sides of it.
        ASSERT_TRUE(file.resize(10 * 1024 * 1024));
        ASSERT_TRUE(file.seek(5 * 1024 * 1024));
        file.write(QByteArray(kBlock, 'x'));
    }
    const qint64 sparseBlocks = blocksOf(sparse);
    // Makes sure the file really is sparse here; otherwise the test could not tell allocated size
    // from length.
    ASSERT_LT(sparseBlocks, 10 * 1024 * 1024);
    // Two names of one file inside the tree, and one of a file outside it.
    const QString linked = writeBlocks(folder, "tree/linked.bin", 2);
    folder.mkdir("tree/sub");
    // A second name for the same file must not count its 2 blocks again.
    ASSERT_EQ(::link(QFile::encodeName(linked).constData(), QFile::encodeName(folder.file("tree/sub/linked-again.bin")).constData()), 0);
    const QString outside = writeBlocks(folder, "outside.bin", 3);
    // Counts in full with 3 blocks, although its other name lies outside the measured tree.
    ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(folder.file("tree/from-outside.bin")).constData()), 0);
    // Hidden files count; links add nothing, however large their target.
    writeBlocks(folder, "tree/.hidden/.cache", 1);
    const QString big = writeBlocks(folder, "big.bin", 50);
    // QFile::link makes a symbolic link. Following it would add 50 blocks to the tree.
    ASSERT_TRUE(QFile::link(big, folder.file("tree/link-to-big")));

    struct Case {
        const char* name;
        QString path;
        qint64 expected;
    };
    // The tree is the sparse file plus 2 + 3 + 1 blocks, with nothing added for the folders
    // themselves; the empty folder gives 0 for the same reason. A missing path also gives 0 and
    // not an error.
    const Case cases[] = {
        {"sparse file", sparse, sparseBlocks},
        {"tree", folder.file("tree"), sparseBlocks + 2 * kBlock + 3 * kBlock + kBlock},
        {"link itself", folder.file("tree/link-to-big"), blocksOf(folder.file("tree/link-to-big"))},
        {"missing path", folder.file("nothing"), 0},
        {"empty folder", folder.mkdir("empty"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JunkScanner::allocatedSize(c.path), c.expected);
    }
}

// A folder that cannot be read is skipped silently: the result is the 1 block of the open part,
// without the 5 of the closed one and without an error.
TEST(JunkScanner, AllocatedSizeSkipsWhatItCannotRead)
{
    test::TestFolder folder;
    writeBlocks(folder, "tree/open/a", 1);
    writeBlocks(folder, "tree/closed/b", 5);
    const QString tree = folder.file("tree");
    test::openForOthers(folder.file("tree/open/a"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder.file("tree/closed")).constData(), 0700), 0);
    const int status = test::runAsUnprivileged([&] { return JunkScanner::allocatedSize(tree) == kBlock ? 0 : 1; });
    EXPECT_EQ(status, 0);
}

// Stop is requested before the first call, so only the number of entries decides whether the
// measurement notices it.
TEST(JunkScanner, MeasuringChecksForCancellationEveryTwoThousandEntries)
{
    test::TestFolder folder;
    writeEmptyFiles(folder, "tree", 0, 1999);
    std::stop_source stop;
    stop.request_stop();
    // With 1999 entries the check is not reached, and the call returns normally; the size is 0
    // because the files are empty.
    EXPECT_EQ(JunkScanner::allocatedSize(folder.file("tree"), stop.get_token()), 0);

    // The 2000th entry makes the same call throw.
    writeEmptyFiles(folder, "tree", 1999, 1);
    try {
        JunkScanner::allocatedSize(folder.file("tree"), stop.get_token());
        // Reached only if nothing was thrown, so a measurement that ignores the stop request fails
        // the test.
        ADD_FAILURE() << "the measurement was not cancelled";
    } catch (const ToolError& error) {
        EXPECT_EQ(error, ToolError::cancelled());
    }
}

// XDG_DATA_HOME replaces ~/.local/share as the parent of the Trash in the freedesktop layout.
TEST(JunkScanner, MeasuresTheTrashWhereXdgDataHomePoints)
{
    test::TestFolder folder;
    // The data folder lies outside the home folder; the Trash under the home
    // folder's usual spelling is another folder and is not measured.
    qputenv("XDG_DATA_HOME", folder.mkdir(QStringLiteral("elsewhere/data")).toLocal8Bit());
    writeBlocks(folder, "elsewhere/data/Trash/files/old.iso", 6);
    writeBlocks(folder, "elsewhere/data/Trash/info/old.iso.trashinfo", 1);
    writeBlocks(folder, "home/.local/share/Trash/files/stale.iso", 20);

    const JunkLocations& layout = JunkLocations::freedesktop();
    EXPECT_EQ(layout.trashPath(folder.home()), folder.path() + QStringLiteral("/elsewhere/data/Trash"));
    const JunkScanner scanner(folder.home(), 1, QStringLiteral("Velmora"), layout);
    // 6 + 1 blocks from the folder the variable names; the 20 blocks of stale.iso would show if
    // the home folder were measured instead.
    EXPECT_EQ(scanner.scan().trashBytes, 7 * kBlock);
    // The Mac layout keeps its Trash in the home folder.
    EXPECT_EQ(JunkLocations::macOS().trashPath(folder.home()), folder.home() + QStringLiteral("/.Trash"));
}

// Cancelling while the Trash is measured does not throw out of scan(), whereas cancelling at a
// reported location does.
TEST(JunkScanner, CancellationEndsTheScanButOnlyZeroesTheTrash)
{
    test::TestFolder folder;
    // 2000 entries are enough for the measurement to reach its cancellation check.
    writeEmptyFiles(folder, "home/.Trash", 0, 2000);
    std::stop_source stop;
    stop.request_stop();
    const JunkScanner scanner(folder.home(), 1, kOwnID, JunkLocations::macOS());
    EXPECT_EQ(scanner.scan(stop.get_token()), JunkReport());

    // One file is far below 2000 entries, so the error must come from a check that the scan makes
    // apart from the one while measuring.
    writeBlocks(folder, "home/Library/Logs/tool/log", 1);
    try {
        scanner.scan(stop.get_token());
        ADD_FAILURE() << "the scan was not cancelled";
    } catch (const ToolError& error) {
        EXPECT_EQ(error, ToolError::cancelled());
    }
}

// If the first part is a known domain and at least two others follow, it is dropped and the rest
// is joined with spaces. "com.foo" is too short and "de" is not known, so both names keep their
// dots. The match is case-sensitive, and the empty part in "com..foo.bar" vanishes.
TEST(JunkScanner, PrettyNameDropsAWellKnownLeadingDomain)
{
    const std::pair<const char*, const char*> cases[] = {
        {"org.mozilla.firefox", "mozilla firefox"},
        {"com.google.Chrome", "google Chrome"},
        {"com.foo", "com.foo"},
        {"Com.foo.bar", "Com.foo.bar"},
        {"com..foo.bar", "foo bar"},
        {"company.thebrowser.Browser", "thebrowser Browser"},
        {"de.foo.bar", "de.foo.bar"},
        {"Google", "Google"},
        {"", ""},
    };
    for (const auto& [name, pretty] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(JunkScanner::prettyName(QString::fromUtf8(name)), QString::fromUtf8(pretty));
    }
}
