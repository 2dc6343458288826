/*
 * Checks that a scanned file's record gives back what it was built from, whichever constructor or
 * setter filled it. Paths, names, parents and dates are read back and compared with the input,
 * then records made by different routes are compared and hashed against each other. Equality and
 * hash must agree, since records are kept in a QSet. The last two tests cover the sum of sizes in
 * a scan result and the fraction of a scan's progress.
 */
#include "Files/ScannedFile.h"
#include "Platform/NativeName.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The parent is empty unless a test gives one, which leaves a record whose parent does not fit its
// path.
ScannedFile fileAt(const QString& path, qint64 size = 0, bool isPackage = false, const QString& parent = QString())
{
    return ScannedFile(path, size, FileCategory::documents, std::nullopt, std::nullopt, QStringLiteral("/a"), parent,
                       isPackage);
}

} // namespace

// A record keeps its folder's text and its name apart where the path allows
// it, and the whole path where it does not; either way it gives back what it
// was made from.
TEST(ScannedFile, GivesBackThePathTheNameAndTheParentItWasMadeFrom)
{
    struct Case {
        const char* name;
        QString path;
        QString parent;
        QString expectedName;
    };
    // The bytes E9 and FF do not form valid UTF-8 here, so the name depends on NativeName to
    // survive as a QString. The prefix "/a/" is three characters long, hence mid(3) for the name.
    const QString escaped = NativeName::decode(std::string_view("/a/caf\xe9-\xff.txt"));
    // The parent is independent input and need not be the path's folder. "/a/b" is a text prefix
    // of "/a/bc/report.pdf" but not its folder, and the name must still be "report.pdf" while the
    // parent comes back as given.
    const Case cases[] = {
        {"plain file", "/a/b/report.pdf", "/a/b", "report.pdf"},
        {"file in the file system root", "/notes.txt", "/", "notes.txt"},
        {"parent ending in a slash", "/a/b/x.txt", "/a/b/", "x.txt"},
        {"non-ASCII name", QStringLiteral("/a/Снимки/плаж 🌊.jpg"), QStringLiteral("/a/Снимки"),
         QStringLiteral("плаж 🌊.jpg")},
        {"name that is not UTF-8", escaped, "/a", escaped.mid(3)},
        {"trailing slash", "/a/b/folder/", "/a/b", "folder"},
        {"parent that is not the path's folder", "/a/b/report.pdf", "/x", "report.pdf"},
        {"parent that is only a text prefix", "/a/bc/report.pdf", "/a/b", "report.pdf"},
        {"name two levels down", "/a/b/c/report.pdf", "/a/b", "report.pdf"},
        {"no parent", "/a/b/report.pdf", "", "report.pdf"},
        {"root", "/", "/", "/"},
        {"relative name", "notes.txt", "", "notes.txt"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScannedFile file = fileAt(c.path, 0, false, c.parent);
        EXPECT_EQ(file.path(), c.path);
        EXPECT_EQ(file.id(), c.path);
        EXPECT_EQ(file.name(), c.expectedName);
        EXPECT_EQ(file.name(), lastPathComponent(c.path));
        EXPECT_EQ(file.parentPath(), c.parent);
        // Encoding back to file system bytes shows that the path still names the same file, also
        // for a name that is not UTF-8.
        EXPECT_EQ(NativeName::encode(file.path()), NativeName::encode(c.path));
    }
}

TEST(ScannedFile, TheScannersFormEqualsTheWholePathForm)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    struct Case {
        const char* name;
        QString parent;
        QString fileName;
        QString path;
    };
    // Joining puts exactly one slash between folder and name: "/" and "x.jpg" give "/x.jpg", not
    // "//x.jpg". An empty parent gives "/x.jpg" as well, yet is returned as empty.
    const Case cases[] = {
        {"plain", "/r/Trip", "x.jpg", "/r/Trip/x.jpg"},
        {"in the file system root", "/", "x.jpg", "/x.jpg"},
        {"non-ASCII", QStringLiteral("/r/Пътуване"), QStringLiteral("снимка.jpg"), QStringLiteral("/r/Пътуване/снимка.jpg")},
        {"no parent", "", "x.jpg", "/x.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScannedFile scanned
            = ScannedFile::inFolder(c.parent, c.fileName, 10, FileCategory::images, std::nullopt, when, "/r", false);
        const ScannedFile made(c.path, 10, FileCategory::images, std::nullopt, when, "/r", c.parent, false);
        EXPECT_EQ(scanned.path(), c.path);
        EXPECT_EQ(scanned.name(), c.fileName);
        EXPECT_EQ(scanned.parentPath(), c.parent);
        // A record built from folder and name must be interchangeable with one built from the
        // whole path, or a set could hold the same file twice.
        EXPECT_EQ(scanned, made);
        EXPECT_EQ(qHash(scanned), qHash(made));
        EXPECT_FALSE(scanned.created().has_value());
        EXPECT_EQ(scanned.modified(), when);
    }
}

// Dates come back from the record as the instants they were, in UTC, and
// records compare and hash by those instants.
TEST(ScannedFile, DatesSurviveTheRecordAndCompareByTheirInstant)
{
    struct Case {
        const char* name;
        std::optional<QDateTime> date;
    };
    // An absent date and an invalid one are separate states and must stay so. The last two rows
    // name one instant: 12:00 at an offset of 7200 seconds is 10:00 in UTC.
    const Case cases[] = {
        {"absent", std::nullopt},
        {"invalid", QDateTime()},
        {"with milliseconds", QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC)},
        {"the epoch", QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)},
        {"before 1970", QDateTime(QDate(1969, 7, 20), QTime(20, 17, 40, 5), Qt::UTC)},
        {"long before 1970", QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC)},
        {"far future", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)},
        {"very far future", QDateTime(QDate(200000, 1, 1), QTime(0, 0), Qt::UTC)},
        {"other time zone", QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::OffsetFromUTC, 7200)},
        {"same instant in UTC", QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC)},
    };
    const auto made = [](const std::optional<QDateTime>& created, const std::optional<QDateTime>& modified) {
        return ScannedFile(QStringLiteral("/r/x.jpg"), 10, FileCategory::images, created, modified,
                           QStringLiteral("/r"), QStringLiteral("/r"), false);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScannedFile whole = made(c.date, c.date);
        const ScannedFile scanned = ScannedFile::inFolder(QStringLiteral("/r"), QStringLiteral("x.jpg"), 10,
                                                          FileCategory::images, c.date, c.date, QStringLiteral("/r"),
                                                          false);
        // The third route starts without dates and fills them through the setters; it must end
        // equal to the two constructed records.
        ScannedFile set = made(std::nullopt, std::nullopt);
        set.setCreated(c.date);
        set.setModified(c.date);
        for (const ScannedFile& file : {whole, scanned, set}) {
            // QDateTime compares instants, so this holds even when the date went in with an
            // offset. That it comes back in UTC is checked separately below.
            EXPECT_EQ(file.created(), c.date);
            EXPECT_EQ(file.modified(), c.date);
            EXPECT_EQ(file.created().has_value(), c.date.has_value());
            if (c.date && c.date->isValid()) {
                EXPECT_EQ(file.created()->toMSecsSinceEpoch(), c.date->toMSecsSinceEpoch());
                EXPECT_EQ(file.created()->timeSpec(), Qt::UTC);
            } else if (c.date) {
                // An invalid date comes back as a value that is present but invalid, not as an
                // absent one.
                EXPECT_FALSE(file.created()->isValid());
            }
            EXPECT_EQ(file, whole);
            EXPECT_EQ(qHash(file), qHash(whole));
        }
        // Against every other case: equal exactly when the dates are, each
        // date on its own.
        for (const Case& other : cases) {
            SCOPED_TRACE(other.name);
            const bool same = c.date == other.date;
            // Just one of the two dates is exchanged in each of these lines, so a comparison that
            // overlooked either date would be caught.
            EXPECT_EQ(made(other.date, c.date) == whole, same);
            EXPECT_EQ(made(c.date, other.date) == whole, same);
            if (same) {
                EXPECT_EQ(qHash(made(other.date, other.date)), qHash(whole));
            }
        }
    }
}

TEST(ScannedFile, NameStaysIntactWhenTheRecordGoes)
{
    // The path is joined at run time so that its text is not static literal data, which would
    // outlive the record in any case.
    ScannedFile file = fileAt(QStringLiteral("/a/b/") + QStringLiteral("report.pdf"), 0, false, QStringLiteral("/a/b"));
    QString name = file.name();
    // Overwriting the record drops its text. The name taken before must not point into it, and
    // appending below must work on the name's own storage.
    file = ScannedFile();
    EXPECT_EQ(name, QStringLiteral("report.pdf"));
    name.append(QStringLiteral(".bak"));
    EXPECT_EQ(name, QStringLiteral("report.pdf.bak"));
    EXPECT_EQ(file.path(), QString());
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
    noCreation.setCreated(std::nullopt);
    ScannedFile package = base;
    package.isPackage = true;
    ScannedFile bigger = base;
    bigger.sizeBytes = 11;
    // Five records go in and four remain: base and same are equal, while each of the other three
    // differs from base in one field.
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
    // Without a positive total there is nothing to divide by, so the fraction is absent. 7 of 4
    // would be 1.75 and is capped at 1.0.
    const Case cases[] = {
        {"no units", 0, 0, std::nullopt},
        {"negative total", 1, -3, std::nullopt},
        {"half", 2, 4, 0.5},
        {"more done than planned", 7, 4, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        EXPECT_EQ((ScanProgress{0, {}, 0, c.completed, c.total}.fraction()), c.expected);
    }
}
