/*
 * Checks that trashing moves an item into files/ of a Trash folder and records its origin and date
 * in a matching .trashinfo file under info/. Items on the home's file system go to the Trash in
 * the data folder, those on another volume to one at its top. Helpers work from the path that
 * trash() returns to the info file that belongs to it, so the tests compare what was recorded as
 * well as where the item went. Failures arrive as exceptions and are mapped to tool errors for
 * comparison.
 */
#include "Platform/MountInfo.h"
#include "Platform/PlatformError.h"
#include "Platform/SystemTrash.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/FailureReason.h"
#include "Store/FileErrorMapper.h"
#include "Support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {

// Looks at the path itself, not at a link's target, and keeps the permission bits with setuid,
// setgid and sticky. A path that cannot be examined gives 0, which no expected mode equals.
unsigned modeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

QString readText(const QString& path)
{
    return QString::fromUtf8(test::contents(path));
}

// Info files record the path with links resolved, so expected paths have to be resolved too; one
// that cannot be is used as it stands.
QString canonical(const QString& path)
{
    return DirectoryAuthorizer::realPath(path).value_or(path);
}

// Encodes the file name's bytes, not its characters, and leaves slashes alone: "ü" becomes %C3%BC
// and a blank %20.
QByteArray encodedPath(const QString& path)
{
    return QFile::encodeName(path).toPercentEncoding("/");
}

// The info file of an item in files/ of a Trash folder.
QString infoFileOf(const QString& trashed)
{
    // For files/a.txt this gives files/../info/a.txt.trashinfo, which needs files/ to exist.
    const QFileInfo item(trashed);
    return item.dir().absolutePath() + QStringLiteral("/../info/") + item.fileName() + QStringLiteral(".trashinfo");
}

// "Path=" of an info file, checking the layout of the file on the way.
QString recordedPath(const QString& trashed)
{
    // Three lines that end in a newline split into four parts, the last one empty. A wrong layout
    // comes back as text in angle brackets, which matches no expected path and shows the contents
    // in the failure.
    const QStringList lines = readText(infoFileOf(trashed)).split(u'\n');
    if (lines.size() != 4 || lines[0] != QStringLiteral("[Trash Info]") || !lines[1].startsWith(QStringLiteral("Path="))
        || !lines[2].startsWith(QStringLiteral("DeletionDate=")) || !lines[3].isEmpty())
        return QStringLiteral("<bad info file: ") + lines.join(u'|') + u'>';
    const QDateTime date = QDateTime::fromString(lines[2].mid(13), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (!date.isValid())
        return QStringLiteral("<bad date: ") + lines[2] + u'>';
    return lines[1].mid(5);
}

// Success returns an error of its own, "no error", so a test that expects a failure does not pass
// when the item was moved after all.
ToolError mappedTrashError(const QString& path)
{
    try {
        SystemTrash().trash(path);
    } catch (const std::exception& error) {
        return FileErrorMapper::map(error, path);
    }
    return ToolError::invalidArguments(QStringLiteral("no error"));
}

} // namespace

TEST(SystemTrash, MovesItemsIntoTheHomeTrash)
{
    test::TestFolder folder;
    const QString trash = folder.home() + QStringLiteral("/.local/share/Trash");
    const QString file = folder.write(QStringLiteral("home/Documents/my report ü.txt"), "report");
    const QString dir = folder.mkdir(QStringLiteral("home/Documents/Folder"));
    folder.write(QStringLiteral("home/Documents/Folder/inner.txt"), "inner");
    const QString link = folder.file(QStringLiteral("home/Documents/link"));
    ASSERT_TRUE(QFile::link(file, link));
    const QString documents = canonical(folder.file(QStringLiteral("home/Documents")));

    struct Case {
        const char* name;
        QString path;
        QString trashedName;
    };
    // The link goes first so that its target is still there when it moves.
    const Case cases[] = {
        {"symbolic link itself", link, "link"},
        {"file with blanks and accents", file, "my report ü.txt"},
        {"folder with contents", dir, "Folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> trashed = SystemTrash().trash(c.path);
        ASSERT_TRUE(trashed.has_value());
        EXPECT_EQ(*trashed, trash + QStringLiteral("/files/") + c.trashedName);
        EXPECT_FALSE(QFileInfo::exists(c.path) || QFileInfo(c.path).isSymLink());
        EXPECT_EQ(recordedPath(*trashed), QString::fromLatin1(encodedPath(documents + u'/' + c.trashedName)));
    }
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/files/link")).isSymLink());
    EXPECT_EQ(readText(trash + QStringLiteral("/files/my report ü.txt")), QStringLiteral("report"));
    EXPECT_EQ(readText(trash + QStringLiteral("/files/Folder/inner.txt")), QStringLiteral("inner"));
    // The name is spelled out here, so the encoding is checked against fixed text and not just
    // against the helper.
    EXPECT_EQ(recordedPath(trash + QStringLiteral("/files/my report ü.txt")),
              QString::fromLatin1(encodedPath(documents)) + QStringLiteral("/my%20report%20%C3%BC.txt"));
}

TEST(SystemTrash, CreatesAMissingDataFolderPrivately)
{
    test::TestFolder folder;
    const QString dataHome = folder.home() + QStringLiteral("/.local/share");
    ASSERT_FALSE(QFileInfo::exists(dataHome));
    const QString file = folder.write(QStringLiteral("home/a.txt"), "a");
    // An empty working folder would show whatever was made through a relative path. The old one is
    // set again right after the call, since the setting holds for the whole process.
    const QString work = folder.mkdir(QStringLiteral("work"));
    const QString saved = QDir::currentPath();
    QDir::setCurrent(work);

    const std::optional<QString> trashed = SystemTrash().trash(file);
    QDir::setCurrent(saved);
    EXPECT_EQ(trashed, dataHome + QStringLiteral("/Trash/files/a.txt"));
    for (const QString& sub : {QString(), QStringLiteral("/files"), QStringLiteral("/info")}) {
        SCOPED_TRACE(sub.toStdString());
        EXPECT_EQ(modeOf(dataHome + QStringLiteral("/Trash") + sub), 0700u);
    }
    // Nothing lands in the working folder.
    EXPECT_TRUE(QDir(work).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST(SystemTrash, NumbersNamesAlreadyInTheTrash)
{
    test::TestFolder folder;
    const QString files = folder.home() + QStringLiteral("/.local/share/Trash/files/");
    // An item left in files/ without its info file still holds its name.
    folder.write(QStringLiteral("home/.local/share/Trash/files/orphan.txt"), "old");
    // `times` files of one name go in turn, and `lastName` is what the last is called: a.txt, then
    // a.2.txt, then a.3.txt. The number goes before the last extension only, and the leading dot
    // of .profile starts none.
    struct Case {
        const char* name;
        QString fileName;
        int times;
        QString lastName;
    };
    const Case cases[] = {
        {"with an extension", "a.txt", 3, "a.3.txt"},
        {"without an extension", "notes", 2, "notes.2"},
        {"hidden file", ".profile", 2, ".profile.2"},
        {"archive", "photos.tar.gz", 2, "photos.tar.2.gz"},
        {"orphan in files/", "orphan.txt", 1, "orphan.2.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<QString> trashed;
        for (int i = 0; i < c.times; ++i) {
            // The round's number is the content, so after three rounds the last file has to hold
            // 2.
            const QString path = folder.write(QStringLiteral("home/Documents/") + c.fileName, QByteArray::number(i));
            trashed = SystemTrash().trash(path);
        }
        EXPECT_EQ(trashed, files + c.lastName);
        EXPECT_EQ(readText(files + c.lastName), QString::number(c.times - 1));
        // Only the name in files/ is numbered; the recorded path keeps the one the item had.
        EXPECT_TRUE(recordedPath(files + c.lastName).endsWith(u'/' + QString::fromLatin1(encodedPath(c.fileName))));
    }
    EXPECT_EQ(readText(files + QStringLiteral("orphan.txt")), QStringLiteral("old"));
}

TEST(SystemTrash, LongNamesStillFitWithTheirInfoFile)
{
    test::TestFolder folder;
    // The name has 249 bytes, and .trashinfo would make it 259, over the usual limit of 255.
    // Cutting four letters before the extension leaves 245, and 255 with the suffix.
    const QString name = QString(245, u'n') + QStringLiteral(".txt");
    const QString path = folder.write(QStringLiteral("home/") + name, "long");
    const std::optional<QString> trashed = SystemTrash().trash(path);
    ASSERT_TRUE(trashed.has_value());
    const QString trashedName = QFileInfo(*trashed).fileName();
    EXPECT_EQ(trashedName, QString(241, u'n') + QStringLiteral(".txt"));
    EXPECT_EQ(readText(*trashed), QStringLiteral("long"));
    EXPECT_TRUE(recordedPath(*trashed).endsWith(name));
}

TEST(SystemTrash, MissingPathIsNotFound)
{
    test::TestFolder folder;
    const QString missing = folder.file(QStringLiteral("home/none.txt"));
    EXPECT_EQ(mappedTrashError(missing), ToolError::notFound(missing));
    EXPECT_EQ(mappedTrashError(QString()), ToolError::notFound(QString()));
    // The missing item is noticed before a Trash is made.
    EXPECT_FALSE(QFileInfo::exists(folder.home() + QStringLiteral("/.local/share/Trash")));
}

TEST(SystemTrash, FailedMoveLeavesNoInfoFile)
{
    test::TestFolder folder;
    // The data folder itself cannot move into the Trash inside it.
    const QString dataHome = folder.mkdir(QStringLiteral("home/data"));
    folder.write(QStringLiteral("home/data/keep.txt"), "keep");
    // Puts the Trash at home/data/Trash, inside the folder to be moved. Renaming a folder into
    // itself fails with EINVAL.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    EXPECT_EQ(mappedTrashError(dataHome), ToolError::ioError(reasonText(reasonOfErrno(EINVAL))));
    EXPECT_EQ(readText(dataHome + QStringLiteral("/keep.txt")), QStringLiteral("keep"));
    // The info folder must hold nothing afterwards, or the Trash would list an item that never
    // arrived.
    EXPECT_TRUE(QDir(dataHome + QStringLiteral("/Trash/info")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(SystemTrash, UnwritableTrashIsPermissionDenied)
{
    test::TestFolder folder;
    const QString file = folder.write(QStringLiteral("home/Documents/a.txt"), "a");
    test::openForOthers(file);
    // The home belongs to root and the Trash inside it cannot be made by another user.
    const int status = test::runAsUnprivileged([&file] {
        return mappedTrashError(file) == ToolError::permissionDenied(file) ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(QFileInfo::exists(file));
}

// Everything on /dev/shm runs in one test, so that no two tests change its
// shared Trash folders at once.
TEST(SystemTrash, OtherFileSystemUsesTheVolumesTrash)
{
    test::TestFolder folder;
    const QString shm = QStringLiteral("/dev/shm");
    const QList<MountEntry> mounts = MountInfo::readSelf();
    // The volume's Trash comes into play only when /dev/shm is mounted by itself and the home lies
    // elsewhere.
    if (MountInfo::mountPointOf(mounts, shm) != shm
        || MountInfo::mountPointOf(mounts, canonical(folder.home())) == shm)
        GTEST_SKIP() << "/dev/shm is not a file system of its own here";

    const QString uid = QString::number(::geteuid());
    const QString ownTrash = shm + QStringLiteral("/.Trash-") + uid;
    const QString sharedTrash = shm + QStringLiteral("/.Trash");
    // Noted before anything is created, since the cleanup deletes only what was not there. A link
    // without a target counts as existing too.
    const bool ownExisted = QFileInfo::exists(ownTrash) || QFileInfo(ownTrash).isSymLink();
    const bool sharedExisted = QFileInfo::exists(sharedTrash) || QFileInfo(sharedTrash).isSymLink();
    const QString work = QStringLiteral("quenfold-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    ASSERT_TRUE(QDir(shm).mkdir(work));
    QStringList trashed;
    // Runs on the way out of the test, also after a failed assertion or one of the early returns
    // below. It is declared after `trashed`, which it refers to, and so is destroyed first.
    struct Cleanup {
        std::function<void()> run;
        ~Cleanup() { run(); }
    } cleanup{[&] {
        for (const QString& item : trashed) {
            QFile::remove(item);
            QFile::remove(infoFileOf(item));
        }
        QDir(shm + u'/' + work).removeRecursively();
        if (!ownExisted) {
            // remove() takes away a link but not a folder, so a link planted here is gone before
            // the recursive removal could go through it to its target.
            QFile::remove(ownTrash);
            QDir(ownTrash).removeRecursively();
        }
        if (!sharedExisted) {
            QFile::remove(sharedTrash);
            QDir(sharedTrash).removeRecursively();
        }
    }};
    const auto makeFile = [&](const QString& name) {
        QFile file(shm + u'/' + work + u'/' + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(name.toUtf8());
        return file.fileName();
    };
    const auto trashNew = [&](const QString& name) -> QString {
        const std::optional<QString> result = SystemTrash().trash(makeFile(name));
        if (!result)
            return QStringLiteral("<no result>");
        trashed.append(*result);
        return *result;
    };

    // No administrator's Trash: the user's own .Trash-$uid, with relative paths.
    const QString first = trashNew(QStringLiteral("x.txt"));
    EXPECT_EQ(first, ownTrash + QStringLiteral("/files/x.txt"));
    // Relative to the top of the volume: the recorded path starts with the work folder's name,
    // without /dev/shm/.
    EXPECT_EQ(recordedPath(first), work + QStringLiteral("/x.txt"));
    EXPECT_EQ(readText(first), QStringLiteral("x.txt"));
    if (!ownExisted) {
        EXPECT_EQ(modeOf(ownTrash), 0700u);
    }

    // An administrator's Trash that is already there is left alone.
    if (sharedExisted)
        return;
    // A sticky administrator's Trash is used through a folder of the user's own.
    ASSERT_EQ(::mkdir(QFile::encodeName(sharedTrash).constData(), 0777), 0);
    // The umask can take bits from the mode given to mkdir(), so chmod() sets all of them.
    ASSERT_EQ(::chmod(QFile::encodeName(sharedTrash).constData(), 01777), 0);
    const QString second = trashNew(QStringLiteral("y.txt"));
    EXPECT_EQ(second, sharedTrash + u'/' + uid + QStringLiteral("/files/y.txt"));
    EXPECT_EQ(recordedPath(second), work + QStringLiteral("/y.txt"));
    EXPECT_EQ(modeOf(sharedTrash + u'/' + uid), 0700u);

    // Without the sticky bit it is not trusted.
    ASSERT_EQ(::chmod(QFile::encodeName(sharedTrash).constData(), 0777), 0);
    // Only the sticky bit has changed since y.txt, so it alone decides between the two Trash
    // folders.
    EXPECT_EQ(trashNew(QStringLiteral("z.txt")), ownTrash + QStringLiteral("/files/z.txt"));

    // Nor is a link, even to a sticky folder.
    QDir(sharedTrash).removeRecursively();
    // The target has the mode that was accepted for y.txt, so the link is the only reason to turn
    // it down.
    const QString realShared = shm + u'/' + work + QStringLiteral("/real-trash");
    ASSERT_EQ(::mkdir(QFile::encodeName(realShared).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(realShared).constData(), 01777), 0);
    ASSERT_TRUE(QFile::link(realShared, sharedTrash));
    EXPECT_EQ(trashNew(QStringLiteral("w.txt")), ownTrash + QStringLiteral("/files/w.txt"));
    QFile::remove(sharedTrash);

    if (ownExisted)
        return;
    // A link planted in place of .Trash-$uid is never followed.
    for (const QString& item : std::as_const(trashed))
        QFile::remove(infoFileOf(item));
    // The real folder has to go before a link can take its name. What it held goes too, so the
    // list is emptied.
    QDir(ownTrash).removeRecursively();
    trashed.clear();
    const QString elsewhere = folder.mkdir(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QFile::link(elsewhere, ownTrash));
    const QString victim = makeFile(QStringLiteral("v.txt"));
    // The refusal is final: no other Trash takes the file, it stays where it was, and the link's
    // target gets nothing.
    EXPECT_EQ(mappedTrashError(victim), ToolError::permissionDenied(victim));
    EXPECT_TRUE(QFileInfo::exists(victim));
    EXPECT_TRUE(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}
