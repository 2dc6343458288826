/*
 * Tests showing a file in the file manager over a private bus: with a fake file manager present it
 * must receive the exact URI, and without one the callback must be given the parent folder
 * instead.
 */
#include "Platform/FileManagerReveal.h"

#include "Support/PrivateBus.h"
#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

TEST(FileManagerReveal, HandsTheExactUriToTheFileManager)
{
    TestFolder folder;
    PrivateBus bus(folder.path(), "DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(bus.address().isEmpty());
    FakeFileManager fileManager(bus.address());
    const QString path = folder.write(QStringLiteral("My Files/report 1 #2.txt"));

    QStringList opened;
    FileManagerReveal::reveal(path, [&](const QString& folderPath) { opened.append(folderPath); });
    ASSERT_TRUE(waitFor([&] { return !fileManager.shown().isEmpty(); }));
    // Slashes are kept and the rest is percent-encoded: a space becomes %20 and # becomes %23. A
    // bare # would start a fragment and cut the file name short.
    const QString expected = QStringLiteral("file://") + QString::fromUtf8(QUrl::toPercentEncoding(path, "/"));
    EXPECT_EQ(fileManager.shown(), (QList<QStringList>{{expected}}));
    // Checks the expected text itself, so that a slip in building it cannot hide behind the
    // comparisons.
    EXPECT_TRUE(expected.contains(QStringLiteral("My%20Files/report%201%20%232.txt")));
    EXPECT_EQ(FileManagerReveal::fileUri(path), expected);
    EXPECT_TRUE(opened.isEmpty());
}

TEST(FileManagerReveal, WithoutAFileManagerOpensTheParentFolder)
{
    TestFolder folder;
    PrivateBus bus(folder.path(), "DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(bus.address().isEmpty());
    const QString path = folder.write(QStringLiteral("docs/a.txt"));
    QStringList opened;
    FileManagerReveal::reveal(path, [&](const QString& folderPath) { opened.append(folderPath); });
    // The fallback may run only after the bus call has failed, so the result is waited for.
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{folder.file(QStringLiteral("docs"))});
}
