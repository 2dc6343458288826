/*
 * Tests when a small read of a HEIC file may use the thumbnail stored in it. The test writes its
 * own files, one with a thumbnail and one without, and tells from the size of the returned image
 * which of the two pictures was read.
 */
#include "Platform/HeifImage.h"

#include "Support/TestEnv.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestFolder;

namespace {

QImage stripes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x / 40) % 2 ? qRgb(200, 60, 40) : qRgb(30, 90, 160));
    }
    return image;
}

} // namespace

TEST(HeifImage, ReadSmallTakesAStoredThumbnailOnlyWhenItIsLargeEnough)
{
    // The input files are made by the encoder, so without one there is nothing to read.
    if (!HeifImage::canWrite())
        GTEST_SKIP() << "this libheif has no HEVC encoder";
    TestFolder folder;
    const QString withThumbnail = folder.file("camera.heic");
    // The last argument asks for a thumbnail with a longer side of 160, so 640 by 480 becomes 160
    // by 120.
    ASSERT_TRUE(HeifImage::write(stripes(640, 480), withThumbnail, 70, 160));
    const QString plain = folder.file("plain.heic");
    ASSERT_TRUE(HeifImage::write(stripes(640, 480), plain, 70));

    const struct {
        const char* file;
        int minPixelSize;
        QSize expected;
    } cases[] = {
        {"camera.heic", 64, QSize(160, 120)},  // the thumbnail, not the full image
        {"camera.heic", 160, QSize(160, 120)}, // exactly large enough
        {"camera.heic", 161, QSize(640, 480)}, // too small: the full image
        {"plain.heic", 64, QSize(640, 480)},   // no thumbnail stored by default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " min " + std::to_string(c.minPixelSize));
        const std::optional<QImage> image = HeifImage::readSmall(folder.file(QString::fromLatin1(c.file)), c.minPixelSize);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), c.expected);
    }
    // The stored thumbnail changes neither the full read nor the headers.
    EXPECT_EQ(HeifImage::read(withThumbnail).value_or(QImage()).size(), QSize(640, 480));
    EXPECT_EQ(HeifImage::pixelSize(withThumbnail), QSize(640, 480));
}
