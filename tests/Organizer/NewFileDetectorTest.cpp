/*
 * Checks how the detector decides which files of a folder to report as new. Each detector gets a
 * baseline of known names, then listings that pair names with modification times, plus an explicit
 * current time, so nothing waits on a real clock. State carries over between calls: a reported
 * name becomes known, a name missing from a later listing is forgotten, and a skipped name stays
 * unknown so that it can be reported later. The last test reads a real folder.
 */
#include "Organizer/NewFileDetector.h"

#include "Support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velmora {
namespace {

const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
const QString folder = QStringLiteral("/home/u/Downloads");

// A negative age gives a time after now: -10 yields now plus 10,000 ms, which the future case
// below needs.
QDateTime secondsAgo(double seconds)
{
    return now.addMSecs(qint64(-seconds * 1000));
}

NewFileDetector::Listing settled(const QStringList& names)
{
    NewFileDetector::Listing listing;
    for (const QString& name : names)
        listing.insert(name, secondsAgo(60));
    return listing;
}

TEST(NewFileDetectorTest, KnownNamesAreNotNewAndStayKnown)
{
    NewFileDetector detector;
    detector.setBaseline(folder, {QStringLiteral("a.pdf"), QStringLiteral("gone.txt")});
    // One call does both jobs: a.pdf is known and so not reported, while gone.txt is absent from
    // the listing and drops out of the known names.
    EXPECT_TRUE(detector.newFiles(folder, settled({QStringLiteral("a.pdf")}), now).isEmpty());
    EXPECT_EQ(detector.known(folder), QSet<QString>{QStringLiteral("a.pdf")});
}

TEST(NewFileDetectorTest, WhatCountsAsNew)
{
    struct Case {
        const char* name;
        QString file;
        double ageSeconds;
        bool isNew;
    };
    // The first two cases place the settling limit above 3 and at most 5 seconds. The 60-second
    // age of the later ones shows that those files are skipped for their names, not for being too
    // recent.
    const Case cases[] = {
        {"settled", QStringLiteral("report.pdf"), 5.0, true},
        {"not settled", QStringLiteral("report.pdf"), 3.0, false},
        {"modified in the future", QStringLiteral("report.pdf"), -10.0, false},
        {"hidden", QStringLiteral(".report.pdf"), 60, false},
        {"part", QStringLiteral("setup.dmg.part"), 60, false},
        {"crdownload in capitals", QStringLiteral("Movie.CRDOWNLOAD"), 60, false},
        {"tmp", QStringLiteral("Archive.tar.tmp"), 60, false},
        {"TMP", QStringLiteral("notes.TMP"), 60, false},
        {"partial", QStringLiteral("x.partial"), 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewFileDetector detector;
        detector.setBaseline(folder, {});
        const QStringList found = detector.newFiles(folder, NewFileDetector::Listing{{c.file, secondsAgo(c.ageSeconds)}}, now);
        EXPECT_EQ(found, c.isNew ? QStringList{c.file} : QStringList{});
        // Names that were passed over are looked at again next time.
        EXPECT_EQ(detector.known(folder).contains(c.file), c.isNew);
    }
}

TEST(NewFileDetectorTest, ReportsOnceSortedAndAgainAfterDisappearing)
{
    NewFileDetector detector;
    detector.setBaseline(folder, {});
    const auto listing = settled({QStringLiteral("b.txt"), QStringLiteral("A.txt"), QStringLiteral("a.txt")});
    EXPECT_EQ(detector.newFiles(folder, listing, now),
              (QStringList{QStringLiteral("A.txt"), QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_TRUE(detector.newFiles(folder, listing, now).isEmpty());

    // Gone at one look, back at the next: new again.
    EXPECT_TRUE(detector.newFiles(folder, settled({QStringLiteral("a.txt")}), now).isEmpty());
    // a.txt was in the middle listing and so stayed known; just the two names missing from it are
    // reported again.
    EXPECT_EQ(detector.newFiles(folder, listing, now), (QStringList{QStringLiteral("A.txt"), QStringLiteral("b.txt")}));
}

TEST(NewFileDetectorTest, NotYetSettledFileIsReportedOnceItSettles)
{
    NewFileDetector detector;
    detector.setBaseline(folder, {});
    // The listing stays the same while the clock moves 2 seconds on, making the file 3 + 2 = 5
    // seconds old. hasUnsettled takes no time, so its answer flips because the file has become
    // known in between.
    const NewFileDetector::Listing listing{{QStringLiteral("report.pdf"), secondsAgo(3)}};
    EXPECT_TRUE(detector.newFiles(folder, listing, now).isEmpty());
    EXPECT_TRUE(detector.hasUnsettled(folder, listing));
    EXPECT_EQ(detector.newFiles(folder, listing, now.addSecs(2)), QStringList{QStringLiteral("report.pdf")});
    EXPECT_FALSE(detector.hasUnsettled(folder, listing));
    // Partial downloads never keep checks going.
    EXPECT_FALSE(detector.hasUnsettled(folder, {{QStringLiteral("x.crdownload"), now}}));
}

TEST(NewFileDetectorTest, FailedListingKeepsWhatWasKnown)
{
    NewFileDetector detector;
    detector.setBaseline(folder, {QStringLiteral("old.pdf")});
    // The folder could not be read for a moment …
    EXPECT_TRUE(detector.newFiles(folder, std::nullopt, now).isEmpty());
    EXPECT_EQ(detector.known(folder), QSet<QString>{QStringLiteral("old.pdf")});
    // … so the old file is not announced as new once it can be read again.
    EXPECT_EQ(detector.newFiles(folder, settled({QStringLiteral("old.pdf"), QStringLiteral("new.pdf")}), now),
              QStringList{QStringLiteral("new.pdf")});
    // A folder that really is empty forgets its names.
    EXPECT_TRUE(detector.newFiles(folder, NewFileDetector::Listing{}, now).isEmpty());
    EXPECT_TRUE(detector.known(folder).isEmpty());
}

TEST(NewFileDetectorTest, LooseFilesListsOnlyVisibleRegularFiles)
{
    test::TestFolder test;
    const QString dir = test.mkdir(QStringLiteral("home/Downloads"));
    test.write(QStringLiteral("home/Downloads/a.pdf"), "a");
    test.write(QStringLiteral("home/Downloads/.hidden"), "h");
    test.write(QStringLiteral("home/Downloads/Sub/inner.txt"), "i");
    test.mkdir(QStringLiteral("home/Downloads/Tool.app/Contents"));
    test::makeLink(dir + QStringLiteral("/a.pdf"), dir + QStringLiteral("/link.pdf"));

    const auto listing = NewFileDetector::looseFiles(dir);
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(listing->keys(), QList<QString>{QStringLiteral("a.pdf")});
    EXPECT_EQ(listing->value(QStringLiteral("a.pdf")), QFileInfo(dir + QStringLiteral("/a.pdf")).lastModified().toUTC());

    // An unreadable folder gives no value, which differs from an empty listing: newFiles keeps the
    // known names for the first and clears them for the second.
    EXPECT_FALSE(NewFileDetector::looseFiles(dir + QStringLiteral("/missing")).has_value());
    // Root can read a folder whatever its mode bits say, so the expectation would not hold there.
    // The mode is restored afterwards so that the folder can be opened again.
    if (!test::isRoot()) {
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0), 0);
        EXPECT_FALSE(NewFileDetector::looseFiles(dir).has_value());
        ::chmod(QFile::encodeName(dir).constData(), 0755);
    }
}

} // namespace
} // namespace velmora
