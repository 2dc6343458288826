/*
 * Checks that FolderTrash moves exactly the item that was identified, even when links, other files
 * or mounts take over part of its path. The tests build a Place, take an item's identity, and call
 * trash() with the root, the path and that identity, some of them altering the tree before or
 * during the call. An empty result means the item went to the Trash, and a Refusal tells why it
 * stayed. The contents "mine" and "outside" then show which file was moved and which was left.
 */
#include "Organizer/FolderTrash.h"

#include "Platform/SystemTrash.h"
#include "Store/Localization.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/mount.h>

using namespace velmora;
using namespace velmora::test;

namespace {

QString canonical(const QString& path)
{
    return QDir(path).canonicalPath();
}

// Every entry below `folder`, relative to it, sorted.
QStringList tree(const QString& folder)
{
    // A folder that does not exist gives an empty list, so a Trash that was never created compares
    // equal to an empty one.
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // The cut drops the folder's path and one slash, so `folder` must be given without a trailing
    // slash. For "/a/b", the entry "/a/b/sub/item" becomes "sub/item".
    while (it.hasNext())
        found.append(it.next().mid(folder.size() + 1));
    found.sort();
    return found;
}

// Puts a bind mount of `source` on `target`; false when this process may not mount.
bool bindMount(const QString& source, const QString& target)
{
    return ::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), nullptr, MS_BIND,
                   nullptr)
           == 0;
}

// MNT_DETACH takes the mount out of the tree at once, even if something still holds a file open
// below it.
void unmount(const QString& target)
{
    ::umount2(QFile::encodeName(target).constData(), MNT_DETACH);
}

// One test's tree: a root with its own sub/item, a folder outside the root with entries of the
// same names, and the Trash below the test's home. `folder` is declared first because the paths
// after it are made from it; being first, it is also destroyed last.
struct Place {
    TestFolder folder;
    QString root = canonical(folder.mkdir(QStringLiteral("home/root")));
    QString outside = canonical(folder.mkdir(QStringLiteral("outside")));
    QString trashFiles = folder.home() + QStringLiteral("/.local/share/Trash/files");
    FolderTrash trash{std::make_shared<SystemTrash>()};

    Place()
    {
        folder.write(QStringLiteral("outside/item"), "outside");
        folder.write(QStringLiteral("outside/sub/item"), "outside");
        folder.write(QStringLiteral("home/root/sub/item"), "mine");
    }
    QString path(const QString& relative) const { return root + u'/' + relative; }
};

} // namespace

// The plain case that the refusals are measured against: with nothing changed, the same call
// empties the place in the root and the file turns up in the Trash with its contents.
TEST(FolderTrashTest, AnItemGoesFromItsFolderBelowTheRoot)
{
    Place place;
    const QString item = place.path(QStringLiteral("sub/item"));
    const auto identity = FolderTrash::identityOf(item);
    ASSERT_TRUE(identity);
    EXPECT_EQ(place.trash.trash(place.root, item, {identity, false}), std::nullopt);
    EXPECT_FALSE(QFile::exists(item));
    EXPECT_EQ(contents(place.trashFiles + QStringLiteral("/item")), QByteArray("mine"));
}

TEST(FolderTrashTest, WhatChangedAfterTheChecksIsRefusedWithItsReasonAndNothingOutsideIsTouched)
{
    using Refusal = FolderTrash::Refusal;
    struct Row {
        const char* name;
        std::function<void(const Place&)> change; // after the identity was taken
        Refusal refusal;
        const char* reason;
    };
    // The original stays beside the link under the name ".real", so the path still leads to
    // something, only elsewhere. A failed assertion in here leaves just the lambda, not the test.
    const auto swapForLink = [](const QString& path, const QString& target) {
        ASSERT_EQ(::rename(QFile::encodeName(path).constData(), QFile::encodeName(path + QStringLiteral(".real")).constData()), 0);
        makeLink(target, path);
    };
    const Row rows[] = {
        {"the folder on the way became a link", [&](const Place& p) { swapForLink(p.path(QStringLiteral("sub")), p.outside); },
         Refusal::symbolicLink, "symbolic links are left alone"},
        {"the item became a link", [&](const Place& p) { swapForLink(p.path(QStringLiteral("sub/item")), p.outside + QStringLiteral("/item")); },
         Refusal::symbolicLink, "symbolic links are left alone"},
        {"the folder on the way became a file",
         [](const Place& p) {
             // The folder has to go with its contents before a file can be created under the same
             // name.
             QDir(p.path(QStringLiteral("sub"))).removeRecursively();
             QFile file(p.path(QStringLiteral("sub")));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         Refusal::otherFile, "another file stands there now"},
        {"another file took the item's name",
         [](const Place& p) {
             // Written first, so that it cannot get the inode of the file it replaces.
             const QString other = p.folder.write(QStringLiteral("home/root/other"), "other");
             // rename replaces the item in one step, so the path goes on existing and only the
             // identity can tell the two files apart.
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(p.path(QStringLiteral("sub/item"))).constData()), 0);
         },
         Refusal::otherFile, "another file stands there now"},
        {"the item is gone", [](const Place& p) { ASSERT_TRUE(QFile::remove(p.path(QStringLiteral("sub/item")))); },
         Refusal::gone, "no longer exists"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new tree, since the change of the row before has spoilt its own.
        Place place;
        const QString item = place.path(QStringLiteral("sub/item"));
        // Taken before the change: this is the identity of the original item, which the later call
        // has to hold against whatever stands at the path by then.
        const auto identity = FolderTrash::identityOf(item);
        row.change(place);
        EXPECT_EQ(place.trash.trash(place.root, item, {identity, false}), row.refusal);
        EXPECT_EQ(FolderTrash::reasonText(row.refusal), L(row.reason));
        EXPECT_EQ(tree(place.outside), (QStringList{QStringLiteral("item"), QStringLiteral("sub"), QStringLiteral("sub/item")}));
        EXPECT_EQ(contents(place.outside + QStringLiteral("/item")), QByteArray("outside"));
        EXPECT_EQ(tree(place.trashFiles), QStringList());
    }
}

TEST(FolderTrashTest, AFolderSwappedForALinkRightBeforeTheMoveLeadsNowhere)
{
    Place place;
    const QString item = place.path(QStringLiteral("sub/item"));
    // The folder is opened before the hook runs: the move takes the checked
    // file from the folder that was opened, never the outside one.
    const auto result = place.trash.trash(place.root, item, {FolderTrash::identityOf(item), false}, [&] {
        // Renaming a folder does not disturb a descriptor already open on it, so the item can
        // still be reached there although its path now leads through the link to the outside item.
        ASSERT_EQ(::rename(QFile::encodeName(place.path(QStringLiteral("sub"))).constData(),
                           QFile::encodeName(place.path(QStringLiteral("sub.real"))).constData()),
                  0);
        makeLink(place.outside, place.path(QStringLiteral("sub")));
    });
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(contents(place.outside + QStringLiteral("/item")), QByteArray("outside"));
    // "mine" proves that the file came from the renamed folder; following the path again would
    // have brought "outside" here.
    EXPECT_EQ(contents(place.trashFiles + QStringLiteral("/item")), QByteArray("mine"));
}

// The flag is true here, unlike in the other tests: it says that the item was a link when it was
// listed, so a link at that path is expected and is moved as such.
TEST(FolderTrashTest, ALinkListedAsALinkGoesItselfNeverItsTarget)
{
    Place place;
    const QString link = place.path(QStringLiteral("sub/link"));
    makeLink(place.outside + QStringLiteral("/item"), link);
    EXPECT_EQ(place.trash.trash(place.root, link, {FolderTrash::identityOf(link), true}), std::nullopt);
    EXPECT_EQ(contents(place.outside + QStringLiteral("/item")), QByteArray("outside"));
    EXPECT_TRUE(QFileInfo(place.trashFiles + QStringLiteral("/link")).isSymLink());
}

// Source and target lie in the same test folder, so a bind mount normally shows the same device
// number on both sides, and comparing devices would not reveal it.
TEST(FolderTrashTest, ABindMountOnTheWayOrOnTheItemIsRefused)
{
    if (!isRoot())
        GTEST_SKIP() << "a bind mount needs root";
    struct Row {
        const char* name;
        const char* mountedOn;
        const char* item;
    };
    const Row rows[] = {
        {"on a folder on the way", "sub", "sub/item"},
        {"on the item itself", "sub/item", "sub/item"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Place place;
        const QString target = place.path(QString::fromLatin1(row.mountedOn));
        // The kernel mounts a folder only on a folder and a file only on a file. outside/sub has
        // an item of its own, so "sub/item" still exists once the mount covers "sub".
        const QString source = QFileInfo(target).isDir() ? place.outside + QStringLiteral("/sub") : place.outside + QStringLiteral("/item");
        ASSERT_TRUE(bindMount(source, target));
        const QString item = place.path(QString::fromLatin1(row.item));
        // The identity is taken with the mount already in place, so it belongs to what the path
        // shows now, and the refusal must come from the mount itself and not from a changed file.
        EXPECT_EQ(place.trash.trash(place.root, item, {FolderTrash::identityOf(item), false}), FolderTrash::Refusal::mountPoint);
        // The mount hides the root's own file, so it has to go before the last check can read
        // "mine" at the item's path.
        unmount(target);
        EXPECT_EQ(tree(place.outside), (QStringList{QStringLiteral("item"), QStringLiteral("sub"), QStringLiteral("sub/item")}));
        EXPECT_EQ(tree(place.trashFiles), QStringList());
        EXPECT_EQ(contents(item), QByteArray("mine"));
    }
}
