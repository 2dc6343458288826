#include "Store/PropertyListFile.h"

#include "Platform/PropertyList.h"
#include "Store/ToolError.h"
#include "Support/TestEnv.h"

#include <QFile>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {

const QByteArray kInfoPlist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<plist version=\"1.0\"><dict><key>Product Version</key><string>17.3</string></dict></plist>\n";

} // namespace

TEST(PropertyListFile, ReadsFilesAndReportsFileErrors)
{
    test::TestFolder folder;
    const QString plist = folder.write("Info.plist", kInfoPlist);
    EXPECT_EQ(PropertyListFile::read(plist).toMap()["Product Version"].toString(), QStringLiteral("17.3"));

    const QString missing = folder.file("missing.plist");
    try {
        PropertyListFile::read(missing);
        ADD_FAILURE() << "a missing file was read";
    } catch (const ToolError& error) {
        EXPECT_EQ(error, ToolError::notFound(missing));
    }

    try {
        PropertyListFile::read(folder.path());
        ADD_FAILURE() << "a folder was read";
    } catch (const ToolError& error) {
        EXPECT_EQ(error, ToolError::isADirectory(folder.path()));
    }

    // A sparse file: its size is refused before anything is read.
    const QString huge = folder.write("huge.plist", kInfoPlist);
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), PropertyListFile::maxFileBytes + 1), 0);
    try {
        PropertyListFile::read(huge);
        ADD_FAILURE() << "an oversized file was read";
    } catch (const ToolError& error) {
        EXPECT_EQ(error, ToolError::fileTooLarge(huge, PropertyListFile::maxFileBytes + 1, PropertyListFile::maxFileBytes));
    }

    const QString pipe = folder.file("fifo.plist");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    try {
        PropertyListFile::read(pipe);
        ADD_FAILURE() << "a FIFO was read";
    } catch (const PropertyListError& error) {
        EXPECT_EQ(error.reason(), QStringLiteral("not a regular file"));
        EXPECT_STREQ(error.what(), "Damaged property list: not a regular file");
    }

    const QString closed = folder.write("closed.plist", kInfoPlist);
    QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    test::openForOthers(folder.path());
    const int status = test::runAsUnprivileged([&] {
        try {
            PropertyListFile::read(closed);
        } catch (const ToolError& error) {
            return error == ToolError::permissionDenied(closed) ? 0 : 2;
        } catch (...) {
            return 3;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
}
