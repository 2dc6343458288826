/*
 * Runs the program's stored-file writers against folders that are, or turn into, symbolic links,
 * and checks where the bytes land. Each table entry pairs a folder with a writer, and both tests
 * loop over the entries in a fresh test folder. One test swaps the store's folder with a link from
 * a second thread during the writes; the other points the XDG base folders at links before the
 * first write. Folders are looked up through functions, so a path must be asked for only after the
 * environment it depends on is in place.
 */
#include "Files/SettingsStore.h"
#include "Platform/AutostartEntry.h"
#include "Platform/PlatformError.h"
#include "Platform/UserDefaults.h"
#include "Store/DataFolder.h"
#include "Store/DiagnosticsLog.h"
#include "Store/JsonFileStore.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

using namespace velmora;

namespace {

// One of the program's stored files: the folder it lives in, its name, and
// its store, opened once, as a function that writes it once per round.
struct StoredFile {
    const char* name;
    std::function<QString()> folder;
    QString fileName;
    // Opening is separate from writing so that one store object can serve every round; the round
    // number goes into the contents, so successive writes differ.
    std::function<std::function<void(int)>(DiagnosticsLog&)> open;
};

// The program's stored files whose every step, the rename included, goes
// through the folder's descriptor (the settings file is put in place by Qt's
// own rename).
QList<StoredFile> storedFiles()
{
    // Three nested steps: the file name gives an opener, the opener gives a writer, and the writer
    // builds its path anew on each call. Round 7 writes "[7]". Only the pointer to the name is
    // captured, so names must be string literals or live as long.
    const auto jsonFile = [](const char* fileName) {
        return [fileName](DiagnosticsLog&) {
            return [fileName](int round) {
                JsonFileStore::write(DataFolder::path() + u'/' + QLatin1String(fileName),
                                     QByteArray("[") + QByteArray::number(round) + "]");
            };
        };
    };
    return {
        {"savings ledger", [] { return DataFolder::path(); }, QStringLiteral("savings.json"), jsonFile("savings.json")},
        {"health history", [] { return DataFolder::path(); }, QStringLiteral("health-history.json"),
         jsonFile("health-history.json")},
        {"open at login", [] { return AutostartEntry::defaultConfigHome() + QStringLiteral("/autostart"); },
         QString::fromLatin1(AutostartEntry::defaultFileName),
         [](DiagnosticsLog&) {
             return [](int round) {
                 AutostartEntry(AutostartEntry::defaultConfigHome())
                     .enable(QStringLiteral("/usr/bin/quenfold-%1").arg(round), QStringLiteral("Quenfold"));
             };
         }},
    };
}

StoredFile settingsFile()
{
    return StoredFile{"settings", [] { return DataFolder::folderOf(UserDefaults::defaultPath()); },
                      QStringLiteral("Quenfold.json"), [](DiagnosticsLog& log) {
                          // Shared ownership keeps the store alive inside the returned writer, and
                          // keeps that writer copyable, as std::function requires.
                          auto store = std::make_shared<SettingsStore>(UserDefaults::defaultPath(), log);
                          return [store](int round) {
                              AppSettings settings;
                              settings.authorizedDirectories = {QStringLiteral("/srv/%1").arg(round)};
                              store->save(settings);
                          };
                      }};
}

// Contents alone would miss a file replaced by an identical one; the inode number tells the two
// apart.
struct Identity {
    QByteArray bytes;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

Identity identityOf(const QString& path)
{
    // lstat does not follow a link in the last place of the path, so a link put where the file was
    // shows up as another inode.
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return Identity{test::contents(path), info.st_ino};
}

// Hidden and system entries are included so that leftover dot files and broken links count too;
// sorting by name makes two listings comparable.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(StoreFolders, AStoresFolderSwappedForALinkWhileItWritesNeverChangesAFileOutside)
{
    for (const StoredFile& stored : storedFiles()) {
        SCOPED_TRACE(stored.name);
        test::TestFolder folder;
        DiagnosticsLog log(50, LogLevel::debug, false);
        const std::function<void(int)> write = stored.open(log);
        // The exchange below needs both names to exist, so this first write creates the store's
        // folder before the thread starts.
        write(0);
        const QString storeFolder = stored.folder();
        // Files of the same names in a folder of the user's elsewhere.
        const QString outside = folder.mkdir(QStringLiteral("outside"));
        const QString theirs = folder.write(QStringLiteral("outside/") + stored.fileName, "the user's own");
        const Identity before = identityOf(theirs);
        const QStringList outsideBefore = entriesOf(outside);
        const QByteArray link = QFile::encodeName(storeFolder + QStringLiteral(".flip"));
        ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), link.constData()), 0);

        // Swaps the store's folder and the link, back and forth, between
        // any two steps of the writes.
        const QByteArray real = QFile::encodeName(storeFolder);
        std::atomic<bool> done = false;
        std::atomic<int> flips = 0;
        std::thread flipper([&] {
            while (!done) {
                // The exchange is atomic: the store's path always names either the real folder or
                // the link, and is never absent.
                if (::renameat2(AT_FDCWD, real.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE) == 0)
                    ++flips;
            }
            // An odd count leaves the link at the store's path: after 7 swaps an eighth puts the
            // real folder back, after 8 nothing is needed.
            if (flips % 2 != 0)
                ::renameat2(AT_FDCWD, real.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE);
        });
        int written = 0;
        for (int round = 1; round <= 300; ++round) {
            // A write that meets the link may fail with a PlatformError; that is accepted, as long
            // as nothing outside changes.
            try {
                write(round);
                ++written;
            } catch (const PlatformError&) {
            }
        }
        done = true;
        flipper.join();

        // Without at least one swap and one successful write, the checks below would prove
        // nothing.
        EXPECT_GT(flips, 0);
        EXPECT_GT(written, 0);
        EXPECT_TRUE(QFileInfo(storeFolder).isDir() && !QFileInfo(storeFolder).isSymLink());
        EXPECT_EQ(identityOf(theirs), before);
        EXPECT_EQ(entriesOf(outside), outsideBefore);
    }
}

TEST(StoreFolders, ABaseFolderThatIsALinkIsFollowed)
{
    for (const StoredFile& stored : storedFiles() + QList<StoredFile>{settingsFile()}) {
        SCOPED_TRACE(stored.name);
        test::TestFolder folder;
        DiagnosticsLog log(50, LogLevel::debug, false);
        // The user keeps the data and configuration folders on another disk.
        const QString data = folder.mkdir(QStringLiteral("disk/share"));
        const QString config = folder.mkdir(QStringLiteral("disk/config"));
        test::makeLink(data, folder.file(QStringLiteral("share")));
        test::makeLink(config, folder.file(QStringLiteral("config")));
        const QByteArray savedData = qgetenv("XDG_DATA_HOME");
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.file(QStringLiteral("share"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.file(QStringLiteral("config"))));
        // The second write covers replacing an existing file. A failure here is not fatal, so the
        // environment is still restored below.
        EXPECT_NO_THROW({
            const std::function<void(int)> write = stored.open(log);
            write(1);
            write(2);
        });
        const QString path = stored.folder() + u'/' + stored.fileName;
        EXPECT_TRUE(QFileInfo(path).isFile());
        // The canonical path has its links resolved, so this prefix shows that the file landed in
        // the link's target.
        EXPECT_TRUE(QFileInfo(path).canonicalFilePath().startsWith(folder.file(QStringLiteral("disk/"))));
        qputenv("XDG_DATA_HOME", savedData);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }
}
