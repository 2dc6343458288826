#include "Files/ScannedFile.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

ScannedFile fileAt(const QString& path, qint64 size = 0, bool isPackage = false)
{
    return ScannedFile(path, size, FileCategory::documents, std::nullopt, std::nullopt, QStringLiteral("/a"),
                       lastPathComponent(path), isPackage);
}

} // namespace

TEST(ScannedFile, NameIsTheLastComponentOfThePath)
{
    struct Case {
        const char* name;
        QString path;
        QString expected;
    };
    const Case cases[] = {
        {"plain file", "/a/b/report.pdf", "report.pdf"},
        {"trailing slash", "/a/b/folder/", "folder"},
        {"root", "/", "/"},
        {"relative name", "notes.txt", "notes.txt"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileAt(c.path).name, c.expected);
    }
}

TEST(ScannedFile, NameStaysIntactWhenThePathChangesOrGoes)
{
    ScannedFile file = fileAt(QStringLiteral("/a/b/") + QStringLiteral("report.pdf"));
    QString name = file.name;
    file.path.replace(u'r', u'X');
    file.path.append(QStringLiteral("more"));
    EXPECT_EQ(name, QStringLiteral("report.pdf"));
    EXPECT_EQ(file.path, QStringLiteral("/a/b/XepoXt.pdfmore"));
    file = ScannedFile();
    EXPECT_EQ(name, QStringLiteral("report.pdf"));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(name.utf16())), QStringLiteral("report.pdf")); // still NUL-terminated
    name.append(QStringLiteral(".bak"));
    EXPECT_EQ(name, QStringLiteral("report.pdf.bak"));
}

TEST(ScannedFile, EqualFilesHashAlikeAndAnyFieldTellsThemApart)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    const ScannedFile base(QStringLiteral("/r/x.jpg"), 10, FileCategory::images, when, when, QStringLiteral("/r"),
                           QStringLiteral("/r"), false);
    const ScannedFile same(QStringLiteral("/r/x.jpg"), 10, FileCategory::images, when, when, QStringLiteral("/r"),
                           QStringLiteral("/r"), false);
    EXPECT_EQ(base, same);
    EXPECT_EQ(qHash(base), qHash(same));
    EXPECT_EQ(base.id(), QStringLiteral("/r/x.jpg"));

    ScannedFile noCreation = base;
    noCreation.created.reset();
    ScannedFile package = base;
    package.isPackage = true;
    ScannedFile bigger = base;
    bigger.sizeBytes = 11;
    const QSet<ScannedFile> all = {base, same, noCreation, package, bigger};
    EXPECT_EQ(all.size(), 4);
}

TEST(ScanResult, TotalBytesCountsFilesOnly)
{
    ScanResult result;
    result.files = {fileAt(QStringLiteral("/a/App.app"), 0, true), fileAt(QStringLiteral("/a/x.txt"), 10)};
    EXPECT_EQ(result.totalBytes(), 10);
    EXPECT_EQ(ScanResult().totalBytes(), 0);
}

TEST(ScanProgress, FractionIsAbsentWithoutUnitsAndCappedAtOne)
{
    struct Case {
        const char* name;
        qint64 completed;
        qint64 total;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"no units", 0, 0, std::nullopt},
        {"negative total", 1, -3, std::nullopt},
        {"half", 2, 4, 0.5},
        {"more done than planned", 7, 4, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((ScanProgress{0, {}, 0, c.completed, c.total}.fraction()), c.expected);
    }
}
