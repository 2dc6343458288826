/*
 * Pins how pathExtension and deletingPathExtension split the same path, so that both agree on
 * where the extension of the last component starts.
 */
#include "Files/ScannedFile.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(PathExtension, LastExtensionOfTheLastComponent)
{
    struct Case {
        QString path;
        QString extension;
        QString without;
    };
    // A dot counts with text on both sides of it in the last component, so ".profile" and "name."
    // have no extension.
    const Case cases[] = {
        {"/a/b/report.pdf", "pdf", "/a/b/report"},
        {"/a/b/x.tar.gz", "gz", "/a/b/x.tar"},
        {"movie.MP4.PART", "PART", "movie.MP4"},
        {"/a/b.d/file", "", "/a/b.d/file"},
        {"/a/.profile", "", "/a/.profile"},
        {"/a/.config.json", "json", "/a/.config"},
        {"/a/name.", "", "/a/name."},
        {"/a/b/folder.app/", "app", "/a/b/folder"},
        {"/", "", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(pathExtension(c.path), c.extension);
        EXPECT_EQ(deletingPathExtension(c.path), c.without);
    }
}
