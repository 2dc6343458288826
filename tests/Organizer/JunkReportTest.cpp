/*
 * Checks how cleanup items are decoded, grouped and summed, with reports built in memory and no
 * file system. Two helpers build items and reduce a group to its paths, so a test can compare the
 * order at a glance.
 */
#include "Organizer/JunkReport.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The path also fills the second text field, and the confidence is fixed, because these tests look
// only at path, kind and size.
JunkItem item(const QString& path, JunkKind kind, qint64 size)
{
    return JunkItem{path, kind, path, size, CleanupConfidence::medium, QString(), std::nullopt};
}

QStringList paths(const QList<JunkItem>& items)
{
    QStringList out;
    for (const JunkItem& it : items)
        out.append(it.path);
    return out;
}

} // namespace

TEST(JunkKind, DecodesOnlyExactRawValues)
{
    EXPECT_EQ(fromRaw<JunkKind>(QStringLiteral("iosBackup")), JunkKind::iosBackup);
    EXPECT_EQ(fromRaw<JunkKind>(QStringLiteral("xcodeArchive")), JunkKind::xcodeArchive);
    // Decoding is case-sensitive: a capital first letter already gives no kind.
    EXPECT_EQ(fromRaw<JunkKind>(QStringLiteral("IosBackup")), std::nullopt);
    EXPECT_EQ(fromRaw<JunkKind>(QString()), std::nullopt);
    for (JunkKind kind : allCases<JunkKind>())
        EXPECT_EQ(fromRaw<JunkKind>(toRaw(kind)), kind);
    // A new kind must raise this count.
    EXPECT_EQ(allCases<JunkKind>().size(), 7);
    EXPECT_EQ(title(JunkKind::packageManagerCache), QStringLiteral("Package manager caches (npm, pip, Yarn, …)"));
    EXPECT_EQ(title(JunkKind::iosBackup), QStringLiteral("iPhone & iPad backups"));
}

TEST(JunkReport, GroupsByKindInKindOrderLargestFirstAndStable)
{
    JunkReport report;
    report.items = {item("logA", JunkKind::logs, 5), item("app1", JunkKind::appCache, 10),
                    item("web", JunkKind::browserCache, 3), item("app2", JunkKind::appCache, 20),
                    item("app3", JunkKind::appCache, 10), item("logB", JunkKind::logs, 5)};
    report.trashBytes = 1000;

    // Groups follow the order of the kinds, not their sizes: the browser cache with 3 bytes comes
    // before the app caches with 40.
    const QList<JunkGroup> groups = report.byKind();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].kind, JunkKind::browserCache);
    EXPECT_EQ(paths(groups[0].items), QStringList({"web"}));
    EXPECT_EQ(groups[1].kind, JunkKind::appCache);
    EXPECT_EQ(paths(groups[1].items), QStringList({"app2", "app1", "app3"}));
    EXPECT_EQ(groups[2].kind, JunkKind::logs);
    EXPECT_EQ(paths(groups[2].items), QStringList({"logA", "logB"}));
    EXPECT_EQ(report.totalBytes(), 53); // the Trash is not counted
    // The same groups as indexes into the items.
    const QList<JunkGroupIndexes> indexes = report.indexesByKind();
    ASSERT_EQ(indexes.size(), 3);
    EXPECT_EQ(indexes[1].kind, JunkKind::appCache);
    // Positions in report.items: app2 (20 bytes) is at 3; app1 and app3 tie at 10 and keep their
    // input order, 1 before 4.
    EXPECT_EQ(indexes[1].items, (QList<qsizetype>{3, 1, 4}));
}

TEST(JunkReport, EmptyReportHasNoGroupsAndKeepsItsTrashSize)
{
    JunkReport report;
    report.trashBytes = 4096;
    EXPECT_EQ(report.totalBytes(), 0);
    EXPECT_TRUE(report.byKind().isEmpty());
    EXPECT_EQ(report.trashBytes, 4096);
}
