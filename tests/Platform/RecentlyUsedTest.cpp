/*
 * Checks how RecentlyUsed finds the time a local file was last used from the bookmarks in an XBEL
 * file. Each test writes its own file into a TestFolder, builds the object from its path and asks
 * lastUsed() or count(). The last part of the first test goes through recentlyUsedLookup(), which
 * returns a callable that reads the file later.
 */
#include "Platform/RecentlyUsed.h"

#include "Support/TestEnv.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

} // namespace

TEST(RecentlyUsed, NewestVisitOrChangeForTheExactLocalPath)
{
    TestFolder folder;
    const QString home = folder.home();
    // arg() fills the lowest-numbered marker alone, which is %1. The %20 in the escaped name also
    // looks like a marker and survives for that reason; a second arg() call would replace it.
    const QString xbel = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks">
  <bookmark href="file://%1/Videos/film.mp4" added="2024-01-01T10:00:00.000001Z"
            modified="2024-02-01T10:00:00Z" visited="2024-03-05T08:30:00.5Z"/>
  <bookmark href="file://%1/Videos/film.mp4" added="2024-01-01T10:00:00Z"
            modified="2024-04-01T10:00:00Z" visited="2023-01-01T00:00:00Z"/>
  <bookmark href="file://%1/Docs/a%20b%C3%A9.txt" added="2024-01-01T10:00:00Z"
            modified="2024-05-01T00:00:00Z" visited="-1"/>
  <bookmark href="file://%1/only-added.txt" added="2024-01-01T10:00:00Z"/>
  <bookmark href="https://example.org/film.mp4" modified="2024-06-01T00:00:00Z"/>
</xbel>
)")
                             .arg(home);
    // The file has to lie where defaultPath() looks, which the assertion below confirms before
    // anything is read.
    folder.write("home/.local/share/recently-used.xbel", xbel.toUtf8());
    ASSERT_EQ(RecentlyUsed::defaultPath(), home + "/.local/share/recently-used.xbel");

    const RecentlyUsed recent(RecentlyUsed::defaultPath());
    struct Case {
        const char* name;
        QString path;
        std::optional<QDateTime> expected;
    };
    // For film.mp4 the first entry offers March 5 as its newest time and the second April 1, so
    // the second wins although its visit is older. The visit "-1" is passed over and the change
    // time counts. An added time by itself gives no result.
    const Case cases[] = {
        {"newest of all entries of the path", home + "/Videos/film.mp4", utc("2024-04-01T10:00:00Z")},
        {"escaped URI, unparsable visit", home + "/Docs/a bé.txt", utc("2024-05-01T00:00:00Z")},
        {"only an added time", home + "/only-added.txt", std::nullopt},
        {"a prefix of a listed path", home + "/Videos/film", std::nullopt},
        {"not listed", home + "/other.txt", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recent.lastUsed(c.path), c.expected);
    }

    // The lookup reads the file on its first call only.
    const auto lookup = recentlyUsedLookup();
    // Emptied after the lookup was made but before its first call: finding nothing shows that
    // making it read nothing.
    folder.write("home/.local/share/recently-used.xbel", "<xbel version=\"1.0\"></xbel>");
    EXPECT_EQ(lookup(home + "/Videos/film.mp4"), std::nullopt);
}

TEST(RecentlyUsed, MissingOrBrokenFilesGiveWhatCouldBeRead)
{
    TestFolder folder;
    EXPECT_EQ(RecentlyUsed(folder.file("none.xbel")).count(), 0);
    // The text breaks off inside the second bookmark; the complete first one must still count.
    const QString broken = folder.write(
        "broken.xbel", "<xbel><bookmark href=\"file:///x/a\" modified=\"2024-01-01T00:00:00Z\"/><bookmark href=");
    const RecentlyUsed recent(broken);
    EXPECT_EQ(recent.count(), 1);
    EXPECT_EQ(recent.lastUsed("/x/a"), utc("2024-01-01T00:00:00Z"));
}
