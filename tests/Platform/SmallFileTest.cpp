/*
 * Checks that small files are read only when they are regular files within a byte limit, and that
 * readers built for particular files treat other things in their place as absent. The first test
 * drives the read by path and the read relative to an open folder through one table; the second
 * puts a hazard where each reader looks for its file. Reads run through `promptly`, on a worker
 * thread, because opening a FIFO without a writer or reading /dev/zero to its end would otherwise
 * never return.
 */
#include "Platform/SmallFile.h"

#include "Cleaning/StartupManager.h"
#include "Platform/AutostartEntry.h"
#include "Platform/DesktopEntry.h"
#include "Platform/NetworkManagerConfig.h"
#include "Platform/RecentlyUsed.h"
#include "Platform/UniqueFd.h"
#include "Platform/UserFolders.h"
#include "Support/TestEnv.h"
#include "System/NetworkInfo.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFuture>
#include <QThread>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace velmora;

namespace {

// A hang guard only: every case answers at once.
constexpr int kAnswerMs = 30'000;

// A fatal assertion leaves only this helper, so after a failure here the calling test still goes
// on.
void makeFifo(const QString& path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

// `bytes` followed by zeros up to `size` bytes (a sparse file: cheap at any size).
void writeSized(const test::TestFolder& folder, const QString& relative, const QByteArray& bytes, qint64 size)
{
    QFile file(folder.write(relative, bytes));
    ASSERT_TRUE(file.resize(size));
}

// Runs `read` on a worker so that a reader that blocks fails the test instead
// of hanging it; a reader blocked on a FIFO at `fifo` is released.
template <typename Read>
auto promptly(Read read, const QString& fifo = {})
{
    QFuture<decltype(read())> future = QtConcurrent::run(read);
    QDeadlineTimer deadline(kAnswerMs);
    while (!future.isFinished() && !deadline.hasExpired())
        QThread::msleep(1);
    EXPECT_TRUE(future.isFinished()) << "the read blocked";
    // A reader stuck in open() on a FIFO waits for a writer; this open supplies one, and closing
    // it at the end of the block gives the reader its end of file. The test has already failed by
    // then; this only lets the worker finish.
    if (!future.isFinished() && !fifo.isEmpty()) {
        const UniqueFd writer(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC));
    }
    // result() waits for the worker, so the caller's locals that `read` refers to outlive it.
    return future.result();
}

} // namespace

TEST(SmallFile, ReadsOnlyARegularFileWithinTheLimit)
{
    test::TestFolder folder;
    folder.write("plain", "hello\n");
    folder.write("empty");
    writeSized(folder, "at-limit", "a", 100);
    writeSized(folder, "over-limit", "a", 101);
    makeFifo(folder.file("fifo"));
    test::makeLink(folder.file("plain"), folder.file("link-to-plain"));
    test::makeLink(QStringLiteral("/dev/zero"), folder.file("link-to-zero"));
    test::makeLink(QStringLiteral("/dev/null"), folder.file("link-to-null"));
    folder.mkdir("folder");

    // An absent value means refused, which differs from the present but empty text of an empty
    // file. With limit 100 the 100-byte file is read whole, and the 101-byte one is refused rather
    // than cut short. Links count as what they point to.
    struct Case {
        const char* name;
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        {"plain", QByteArray("hello\n")},
        {"empty", QByteArray("")},
        {"at-limit", QByteArray("a") + QByteArray(99, '\0')},
        {"over-limit", std::nullopt},
        {"fifo", std::nullopt},
        {"link-to-plain", QByteArray("hello\n")},
        {"link-to-zero", std::nullopt},
        {"link-to-null", std::nullopt},
        {"folder", std::nullopt},
        {"missing", std::nullopt},
    };
    // readAt() looks the table's bare names up in this folder, so both readers meet the same
    // files.
    const UniqueFd dir(::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(dir.isOpen());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.file(QString::fromLatin1(c.name));
        EXPECT_EQ(promptly([&] { return SmallFile::read(path, 100); }, path), c.expected);
        EXPECT_EQ(promptly([&] { return SmallFile::readAt(dir.get(), c.name, 100); }, path), c.expected);
    }
    EXPECT_EQ(SmallFile::read(folder.file("over-limit")), QByteArray("a") + QByteArray(100, '\0'))
        << "the default limit is far above";

    // A FIFO that a writer holds open is refused too, its data left unread.
    const QString fifo = folder.file("fifo");
    // The reading end comes first: a non-blocking open for writing fails on a FIFO that has no
    // reader.
    const UniqueFd reader(::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const UniqueFd writer(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(writer.isOpen());
    ASSERT_EQ(::write(writer.get(), "data", 4), 4);
    // With both ends open and four bytes waiting, a plain read would return data at once, so the
    // absent value has to come from a check of the file's kind.
    EXPECT_EQ(promptly([&] { return SmallFile::read(fifo); }), std::nullopt);
}

// Every small file the program takes from the user's and the system's
// folders, with a FIFO, a link to /dev/zero or a file over its reader's limit
// in its place: each is treated as absent, at once.
TEST(SmallFile, EveryReaderTreatsWhatIsNoSmallRegularFileAsAbsent)
{
    struct Reader {
        const char* name;
        const char* relative; // the file, in the test's folder
        QByteArray text;      // what the reader takes when it is a plain file
        // Used only to build the oversized file, so it must match the limit the reader itself
        // applies. For the unit file it is 1 << 20, and the padded file has 1048577 bytes.
        qint64 limit;
        // Whether the reader took the file's text, for the folder at `base`.
        std::function<bool(const QString& base)> took;
    };
    const auto home = [](const QString& base) { return base + QStringLiteral("/home"); };
    const Reader readers[] = {
        {"user-dirs.dirs", "home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Работен плот\"\n",
         SmallFile::defaultLimit,
         [&](const QString& base) {
             // Compares with the folder named in the text, where $HOME stands for the test's home;
             // a desktop folder from another source counts as not taken.
             return UserFolders::read(home(base), home(base) + QStringLiteral("/.config")).desktop
                 == home(base) + QStringLiteral("/Работен плот");
         }},
        {"NetworkManager.conf", "root/etc/NetworkManager/NetworkManager.conf", "[connectivity]\nuri=http://a.example/\n",
         SmallFile::defaultLimit,
         [](const QString& base) {
             return NetworkManagerConfig(base + QStringLiteral("/root")).value("connectivity", "uri").has_value();
         }},
        {"a NetworkManager snippet", "root/etc/NetworkManager/conf.d/90-check.conf",
         "[connectivity]\nuri=http://a.example/\n", SmallFile::defaultLimit,
         [](const QString& base) {
             return NetworkManagerConfig(base + QStringLiteral("/root")).value("connectivity", "uri").has_value();
         }},
        {"resolv.conf", "root/etc/resolv.conf", "nameserver 192.0.2.1\n", SmallFile::defaultLimit,
         [](const QString& base) { return !NetworkInfo::dnsServers(base + QStringLiteral("/root")).isEmpty(); }},
        {"a desktop entry", "applications/editor.desktop", "[Desktop Entry]\nName=Editor\n", DesktopEntry::maximumBytes,
         [](const QString& base) {
             return DesktopEntry::read(base + QStringLiteral("/applications/editor.desktop")).has_value();
         }},
        {"the program's autostart entry", "home/.config/autostart/quenfold.desktop",
         "[Desktop Entry]\nType=Application\n", DesktopEntry::maximumBytes,
         [&](const QString& base) {
             return AutostartEntry(home(base) + QStringLiteral("/.config")).status()
                 == AutostartEntry::Status::enabled;
         }},
        {"a unit file", "units/backup.service", "[Unit]\nDescription=Backup\n", 1 << 20,
         [](const QString& base) {
             return !StartupManager::unitDescription(base + QStringLiteral("/units/backup.service")).isEmpty();
         }},
        {"recently-used.xbel", "home/.local/share/recently-used.xbel",
         "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"><bookmark href=\"file:///home/a.txt\" "
         "visited=\"2024-05-01T10:00:00Z\"/></xbel>\n",
         RecentlyUsed::maximumBytes,
         [&](const QString& base) {
             return RecentlyUsed(home(base) + QStringLiteral("/.local/share/recently-used.xbel")).count() == 1;
         }},
    };
    enum class Hazard { none, fifo, linkToZero, overLimit };
    // Eight readers times four hazards give 32 cases, with a new folder for each so that no
    // earlier file, link or FIFO is in the way.
    for (const Reader& reader : readers) {
        for (const Hazard hazard : {Hazard::none, Hazard::fifo, Hazard::linkToZero, Hazard::overLimit}) {
            SCOPED_TRACE(std::string(reader.name) + " / hazard " + std::to_string(int(hazard)));
            test::TestFolder folder;
            const QString relative = QString::fromLatin1(reader.relative);
            const QString path = folder.file(relative);
            // Drops the file name, so "home/.config/user-dirs.dirs" makes "home/.config"; the FIFO
            // and the link need their folder to exist.
            folder.mkdir(relative.section(u'/', 0, -2));
            switch (hazard) {
            case Hazard::none: folder.write(relative, reader.text); break;
            case Hazard::fifo: makeFifo(path); break;
            case Hazard::linkToZero: test::makeLink(QStringLiteral("/dev/zero"), path); break;
            // The same text, padded past the reader's limit.
            case Hazard::overLimit: writeSized(folder, relative, reader.text, reader.limit + 1); break;
            }
            const QString base = folder.path();
            // The case without a hazard is the control: a reader that looked in the wrong place
            // would pass the other three by finding nothing.
            EXPECT_EQ(promptly([&] { return reader.took(base); }, path), hazard == Hazard::none);
        }
    }
}
