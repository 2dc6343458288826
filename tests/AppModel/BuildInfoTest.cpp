#include "AppModel/BuildInfo.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmora::app;

TEST(BuildInfo, TheVersionIsTheProjectsAndTheCommitAShortHash)
{
    // The version is the project's own, as the build file declares it.
    QFile cmake(qEnvironmentVariable("QUENFOLD_SOURCE_DIR") + QStringLiteral("/CMakeLists.txt"));
    ASSERT_TRUE(cmake.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch declared = QRegularExpression(QStringLiteral("project\\(Quenfold VERSION ([0-9.]+)"))
                                                 .match(QString::fromUtf8(cmake.readAll()));
    ASSERT_TRUE(declared.hasMatch());
    EXPECT_EQ(BuildInfo::version(), declared.captured(1));
    // A checkout gives a short hash; a source tarball has none.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9a-f]{7,})?$")).match(BuildInfo::commit()).hasMatch())
        << BuildInfo::commit().toStdString();
    if (QFile::exists(qEnvironmentVariable("QUENFOLD_SOURCE_DIR") + QStringLiteral("/.git"))) {
        EXPECT_FALSE(BuildInfo::commit().isEmpty());
    }
}
