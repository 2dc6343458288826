/*
 * Draws pictures with known hashes, colours and sizes, saves them in a temporary folder and checks
 * which ones are offered as copies and which one each is said to resemble. Images are hashed,
 * those without detail drop out, and the rest group when few hash bits differ and their colours
 * agree. Within a group the picture with the most pixels stays, then the larger file, then the
 * earlier one. Copies recognised by name are tested separately, and the last test runs both passes
 * through the whole analyzer on real hard links.
 */
#include "Organizer/SimilarityAnalyzer.h"

#include "Files/PauseGate.h"
#include "Organizer/AnalyzerFixtures.h"
#include "Organizer/CleanupAnalyzer.h"
#include "Platform/HeifImage.h"
#include "Store/ToolError.h"
#include "Support/TestEnv.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <future>
#include <random>
#include <thread>

#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// A hash with as many steps down as up, spread over every row.
constexpr quint64 kDetailedHash = 0x0f0f33335555ccccull;

// A 9 × 8 grey picture whose difference hash is exactly `hash`: each row
// steps down where the bit is 1 and up where it is 0.
QImage pictureWithHash(quint64 hash)
{
    // Nine columns give eight neighbour pairs a row, so 8 rows make 64 bits.
    QImage image(9, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        // Eight steps of 10 from 128 stay between 48 and 208, so no value leaves the 0 to 255
        // range and every step keeps its direction.
        int grey = 128;
        image.setPixel(0, y, qRgb(grey, grey, grey));
        for (int x = 0; x < 8; ++x) {
            // Bit 63 belongs to the leftmost pair of the top row and bit 0 to the rightmost pair
            // of the bottom row. For y = 1, x = 2 the shift is 63 - 10 = 53.
            const bool brighterLeft = (hash >> (63 - (y * 8 + x))) & 1u;
            grey += brighterLeft ? -10 : 10;
            image.setPixel(x + 1, y, qRgb(grey, grey, grey));
        }
    }
    return image;
}

// A photo-like test picture: a gradient sky, a dark hill and a bright sun.
QImage scene(int width, int height)
{
    // Every shape is placed by fractions of the width and height, so scene(800, 600) and
    // scene(200, 150) show the same picture at two resolutions.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(230, 230, 250));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 80, 30));
    painter.drawEllipse(QRectF(-0.3 * width, 0.55 * height, 1.2 * width, 0.9 * height));
    painter.setBrush(QColor(255, 230, 80));
    painter.drawEllipse(QRectF(0.65 * width, 0.1 * height, 0.2 * width, 0.2 * width));
    painter.setBrush(QColor(120, 40, 20));
    painter.drawRect(QRectF(0.1 * width, 0.35 * height, 0.15 * width, 0.3 * height));
    return image;
}

// A detailed photo-like picture drawn from `seed`: a sky lit from one side
// and shapes in colours and places of their own, each lit along a diagonal.
QImage photo(quint32 seed, int width, int height)
{
    // The generator is local and seeded, so calling again with the same seed and size repeats the
    // picture. The hard link test relies on this to draw a smaller copy of its original.
    std::mt19937 random(seed);
    // Each call makes a new distribution but advances the one shared generator, so adding or
    // removing a draw changes everything drawn after it.
    const auto unit = [&] { return std::uniform_real_distribution<double>(0.0, 1.0)(random); };
    const auto colour = [&] { return QColor::fromHsvF(unit(), 0.3 + 0.6 * unit(), 0.2 + 0.8 * unit()); };
    const auto lit = [&](const QRectF& box) {
        QLinearGradient light(box.topLeft(), box.bottomRight());
        light.setColorAt(0, colour());
        light.setColorAt(1, colour());
        return light;
    };
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(image.rect(), lit(QRectF(image.rect())));
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        // The left edge lies between -0.1 and 0.9 of the width and the box is 0.1 to 0.4 wide, so
        // shapes may run off the picture. At 1600 pixels that is a start from -160 to 1440 and a
        // width of 160 to 640.
        const QRectF box(width * (unit() - 0.1), height * (unit() - 0.1), width * (0.1 + 0.3 * unit()),
                         height * (0.1 + 0.3 * unit()));
        painter.setBrush(lit(box));
        if (i % 2)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    }
    return image;
}

// `layout` (its brightness) in the colour `tint`: each pixel the tint at the
// layout's brightness there, as a web design is recoloured.
QImage tinted(const QImage& layout, QColor tint)
{
    // One byte per pixel after the conversion, so the input row is read as plain brightness
    // values. The output is a 32-bit format, which is what allows its rows to be written as QRgb.
    QImage grey = layout.convertToFormat(QImage::Format_Grayscale8);
    QImage out(grey.size(), QImage::Format_RGB32);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < grey.width(); ++x)
            row[x] = qRgb(tint.red() * in[x] / 255, tint.green() * in[x] / 255, tint.blue() * in[x] / 255);
    }
    return out;
}

// A 9 × 8 grid of the tint `tint` over grey steps across each row.
QImage grid(QColor tint)
{
    // The grey values run from 60 to 219 and wrap at 160, so a row has steps both ways. The top
    // row starts 60, 97, 134, 171, 208 and then falls to 85, which keeps the grid from being a
    // plain ramp.
    QImage layout(9, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 9; ++x) {
            const int grey = 60 + ((x * 37 + y * 53) % 160);
            layout.setPixel(x, y, qRgb(grey, grey, grey));
        }
    }
    return tinted(layout, tint);
}

// One colour everywhere, so no neighbouring pixels differ and the hash has nothing to tell such
// pictures apart by.
QImage flat(QColor colour)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Runs from left to right when sideways, otherwise from top to bottom. Sideways, brightness
// changes in the same direction along a whole row, so the hash bits come out nearly all alike;
// from top to bottom the pixels within a row are equal.
QImage gradient(QColor from, QColor to, bool sideways)
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, sideways ? 640 : 0, sideways ? 0 : 480);
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    painter.fillRect(image.rect(), fill);
    return image;
}

// Reduces candidates to pairs of offered name and kept name, checking on the way that each is a
// similar image of low confidence. The pairs are sorted, so an expected list must be sorted too,
// and a test that cares about the order of the result has to read the candidates itself.
QList<std::pair<QString, QString>> pairsOf(const QList<CleanupCandidate>& candidates)
{
    QList<std::pair<QString, QString>> pairs;
    for (const CleanupCandidate& candidate : candidates) {
        EXPECT_EQ(candidate.reason, CleanupReason::similarImage);
        EXPECT_EQ(candidate.confidence, CleanupConfidence::low);
        pairs.append({candidate.file.name(), lastPathComponent(candidate.relatedTo.value_or(QString()))});
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// A JPEG with an EXIF orientation tag (APP1 segment after the start marker).
QByteArray withOrientation(const QByteArray& jpeg, quint16 orientation)
{
    // Big-endian TIFF header, whose last four bytes say that the first directory starts at offset
    // 8. The lengths are passed explicitly because the literals contain zero bytes, at which a
    // plain C string would end.
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                               // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);              // Orientation, SHORT, count 1
    // A SHORT fills the first two bytes of the four-byte value field, and the two zeros after it
    // pad the rest. Orientation 6 is stored as 00 06 00 00.
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xff);
    tiff += QByteArray("\0\0", 2);
    tiff += QByteArray("\0\0\0\0", 4);                             // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // The JPEG segment length counts its own two bytes but not the marker. The TIFF part is 26
    // bytes and the payload 32, so 34 is written.
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

// A copy marker must stand at the end of the stem, just before the last extension, and something
// must remain in front of it. So "archive (2).tar.gz" gives nothing, because its stem ends in
// ".tar", and "photocopy.jpg" gives nothing, because no space parts the word from the name. Letter
// case, non-ASCII digits and a no-break space before the marker make no difference.
TEST(SimilarityAnalyzer, OriginalNamesOfCopies)
{
    struct Case {
        QString copy;
        std::optional<QString> original;
    };
    const Case cases[] = {
        {"Report - Copy (3).pdf", "Report.pdf"},
        {"Report - Copy.pdf", "Report.pdf"},
        {"Report copy 2.docx", "Report.docx"},
        {"photo (2).jpg", "photo.jpg"},
        {"scan(1).png", "scan.png"},
        {"IMG COPY.JPG", "IMG.JPG"},
        {"Отчет копие.txt", "Отчет.txt"},
        {"Отчет КОПИЕ 2.txt", "Отчет.txt"},
        {"写真 (3).jpg", "写真.jpg"},
        {"scan(٣).png", "scan.png"},
        {"notes copy", "notes"},
        {"archive (2).tar.gz", std::nullopt},
        {"photo.jpg", std::nullopt},
        {"copy.txt", std::nullopt},
        {"(2).jpg", std::nullopt},
        // The stem is only spaces: none, although "   (2)" would match pattern 5.
        {"    (2).txt", std::nullopt},
        {"a\u00a0 copy.txt", "a.txt"},
        {"photocopy.jpg", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy.toStdString());
        EXPECT_EQ(SimilarityAnalyzer::originalName(c.copy), c.original);
    }
}

// The name alone is not enough: the source has to be in the list and in the same folder. "Report
// copy.docx" lies in /h/Other while Report.docx lies in /h, so it is not offered. The candidates
// come in input order, which the indexed checks below depend on.
TEST(SimilarityAnalyzer, NumberedCopiesNeedTheirSourceInTheSameFolder)
{
    const QList<ScannedFile> files{
        scanned("/h/Pictures/photo (2).jpg", 10),
        scanned("/h/Pictures/photo.jpg", 12),
        scanned("/h/Other/Report copy.docx", 10),
        scanned("/h/Report.docx", 10),
        scanned("/h/Apps/Tool (2).app", 0, std::nullopt, std::nullopt, true),
        scanned("/h/Apps/Tool.app", 0, std::nullopt, std::nullopt, true),
        scanned("/h/Apps/Tool copy.zip", 10),
        scanned("/h/Apps/Tool.zip", 10),
        scanned("/h/Apps/Game (2).app", 10),
        scanned("/h/Apps/Game.app", 0, std::nullopt, std::nullopt, true),
    };
    const QList<CleanupCandidate> result = SimilarityAnalyzer::numberedCopies(files);
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result[0].file.path(), "/h/Pictures/photo (2).jpg");
    EXPECT_EQ(result[0].relatedTo, "/h/Pictures/photo.jpg");
    EXPECT_EQ(result[0].duplicateOf, std::nullopt);
    EXPECT_EQ(result[0].reason, CleanupReason::numberedCopy);
    EXPECT_EQ(result[0].confidence, CleanupConfidence::low);
    EXPECT_EQ(result[0].detail, "Looks like a copy of photo.jpg in the same folder (the contents are not identical — "
                                "compare before deleting).");
    EXPECT_EQ(result[1].file.path(), "/h/Apps/Tool copy.zip");
    // A package is never the copy, but can be the source.
    EXPECT_EQ(result[2].file.path(), "/h/Apps/Game (2).app");
    EXPECT_EQ(result[2].relatedTo, "/h/Apps/Game.app");
}

// Compares whole hashes, since a mirrored or reversed bit order would still give correct distances
// between pictures. The single bits 63 and 1 pin the two ends, and 0x8040201008040201 sets one
// pair per row, moving one place to the right with each row, which would expose swapped rows and
// columns.
TEST(SimilarityAnalyzer, DifferenceHashBitOrder)
{
    const quint64 hashes[] = {0, ~quint64(0), quint64(1) << 63, 1, 0x8040201008040201ull, 0x0123456789abcdefull};
    for (quint64 hash : hashes) {
        SCOPED_TRACE(hash);
        EXPECT_EQ(SimilarityAnalyzer::differenceHash(pictureWithHash(hash)), hash);
    }
    EXPECT_EQ(SimilarityAnalyzer::differenceHash(QImage()), std::nullopt);
    // Transparent pixels count as black: a white dot right of clear ones.
    QImage clear(9, 8, QImage::Format_ARGB32);
    // Equal neighbours give a 0 bit. The white dot in the last column is a step up, which is 0 as
    // well, so the hash stays 0. The second dot at the top left makes the first pair step down and
    // sets bit 63.
    clear.fill(Qt::transparent);
    clear.setPixel(8, 0, qRgba(255, 255, 255, 255));
    EXPECT_EQ(SimilarityAnalyzer::differenceHash(clear), 0u);
    clear.setPixel(0, 0, qRgba(255, 255, 255, 255));
    EXPECT_EQ(SimilarityAnalyzer::differenceHash(clear), quint64(1) << 63);
}

// Grouping follows chains: a and c differ by 10 bits but meet through b, which is 5 from each. At
// 6 bits d misses a, and it is 11 from b and 16 from c, so it stays alone, as does e, the inverse
// of a.
TEST(SimilarityAnalyzer, GroupsWithinFiveBitsTransitivelyButNotSix)
{
    TestFolder folder;
    const quint64 base = 0x5a5a5a5a5a5a5a5aull;
    struct Picture {
        QString name;
        quint64 hash;
    };
    const Picture pictures[] = {
        {"a.png", base},
        {"b.png", base ^ 0x1full},                // 5 bits from a
        {"c.png", base ^ 0x1full ^ 0x3e0ull},     // 5 bits from b, 10 from a
        {"d.png", base ^ 0x3full << 32},          // 6 bits from a, far from b and c
        {"e.png", ~base},
    };
    QList<ScannedFile> files;
    for (const Picture& picture : pictures) {
        const QString path = folder.file(picture.name);
        ASSERT_TRUE(pictureWithHash(picture.hash).save(path, "PNG"));
        files.append(scanned(path, QFileInfo(path).size()));
    }
    // Shifting binds tighter than ^, so d flips the six bits 32 to 37. This guards the case that
    // has to fall just outside the limit.
    ASSERT_EQ(std::popcount(pictures[0].hash ^ pictures[3].hash), 6);

    QList<std::pair<int, int>> reports;
    const QList<CleanupCandidate> result = SimilarityAnalyzer::similarImages(
        files, 4000, 5, {}, nullptr, [&](int done, int total) { reports.append({done, total}); });
    // Equal pixels everywhere: the larger file stays, on equal sizes the earlier.
    const qint64 sizes[] = {files[0].sizeBytes, files[1].sizeBytes, files[2].sizeBytes};
    // max_element returns the first of equal maxima, which matches the rule that the earlier file
    // wins a tie. The expected pairs are built in name order, so they already have the order that
    // pairsOf gives.
    const int kept = int(std::max_element(std::begin(sizes), std::end(sizes)) - std::begin(sizes));
    QList<std::pair<QString, QString>> expected;
    for (int i = 0; i < 3; ++i) {
        if (i != kept)
            expected.append({pictures[i].name, pictures[kept].name});
    }
    EXPECT_EQ(pairsOf(result), expected);
    for (const CleanupCandidate& candidate : result)
        EXPECT_EQ(candidate.detail, QStringLiteral("Looks like the same picture as %1 (kept: %2).")
                                        .arg(pictures[kept].name, folder.file(pictures[kept].name)));
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.first(), std::make_pair(1, 5));
    EXPECT_EQ(reports.last(), std::make_pair(5, 5));

    // One bit less and the links of 5 bits break, so not even a and b group.
    const QList<CleanupCandidate> strict = SimilarityAnalyzer::similarImages(files, 4000, 4);
    EXPECT_TRUE(strict.isEmpty());
}

// The extension decides, not the contents: picture.txt holds a valid PNG and is still left out,
// while first.PNG is accepted despite its capitals. Empty files and packages are left out too.
TEST(SimilarityAnalyzer, SelectsImagesByExtensionSizeAndCap)
{
    TestFolder folder;
    QList<ScannedFile> files;
    for (const char* name : {"first.PNG", "second.png", "third.png"}) {
        const QString path = folder.file(name);
        ASSERT_TRUE(pictureWithHash(kDetailedHash).save(path, "PNG"));
        files.append(scanned(path, QFileInfo(path).size()));
    }
    const QString named = folder.file("picture.txt");
    ASSERT_TRUE(pictureWithHash(kDetailedHash).save(named, "PNG"));
    // Each prepend goes to the front, so the three unsuitable entries end up at indices 0 to 2,
    // ahead of the real images. If they used up the cap of 2, no image would be left to compare.
    files.prepend(scanned(named, QFileInfo(named).size()));
    files.prepend(scanned(folder.file("empty.png"), 0));
    files.prepend(scanned(folder.file("Album.png"), 0, std::nullopt, std::nullopt, true));

    QList<std::pair<int, int>> reports;
    const QList<CleanupCandidate> capped = SimilarityAnalyzer::similarImages(
        files, 2, 5, {}, nullptr, [&](int done, int total) { reports.append({done, total}); });
    // The cap admits first.PNG and second.png and leaves third.png out, so one pair remains. Both
    // files have the same pixels and size, so the earlier one is kept.
    ASSERT_EQ(capped.size(), 1);
    EXPECT_EQ(capped[0].file.name(), "second.png");
    EXPECT_EQ(capped[0].relatedTo, folder.file("first.PNG"));
    EXPECT_EQ(reports.last(), std::make_pair(2, 2));

    reports.clear();
    // With nothing to hash, the progress callback is not called at all, so a caller cannot count
    // on a final report.
    EXPECT_TRUE(SimilarityAnalyzer::similarImages({files[0], files[1], files[2]}, 4000, 5, {}, nullptr,
                                                  [&](int done, int total) { reports.append({done, total}); })
                    .isEmpty());
    EXPECT_TRUE(reports.isEmpty());
}

// Compares an upright picture with a turned JPEG of it, once with the orientation tag and once
// without. The untagged file shows that the turn really changes the hash, without which the tagged
// check would prove little.
TEST(SimilarityAnalyzer, OrientationIsAppliedBeforeHashing)
{
    TestFolder folder;
    const QImage upright = scene(480, 320);
    const QString uprightPath = folder.file("upright.png");
    ASSERT_TRUE(upright.save(uprightPath, "PNG"));
    // Stored turned a quarter to the left, tagged "rotate 90° clockwise to view".
    QByteArray jpeg;
    {
        // The inner block destroys the buffer, and so closes it, before the bytes are used.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(upright.transformed(QTransform().rotate(-90)).save(&buffer, "JPEG", 95));
    }
    const QString tagged = folder.write("tagged.jpg", withOrientation(jpeg, 6));
    const QString untagged = folder.write("untagged.jpg", jpeg);

    const quint64 reference = SimilarityAnalyzer::differenceHash(uprightPath).value();
    // Two bits of leeway allow for JPEG losses, well below the more than 10 bits that separate the
    // untagged picture.
    EXPECT_LE(std::popcount(reference ^ SimilarityAnalyzer::differenceHash(tagged).value()), 2);
    EXPECT_GT(std::popcount(reference ^ SimilarityAnalyzer::differenceHash(untagged).value()), 10);
    EXPECT_EQ(SimilarityAnalyzer::pixelCount(tagged), 480 * 320);
}

// Puts the better picture at a disadvantage in input order, so that pixel count has to decide:
// 480000 for the JPEG against 30000 for the HEIC. The detail text mentions the lower resolution
// because the offered file has fewer pixels than the kept one.
TEST(SimilarityAnalyzer, KeepsTheLargerJpegOverALowerResolutionHeic)
{
    // Writing HEIC needs an encoder that a libheif installation may lack, so the test is skipped
    // there and not failed.
    if (!HeifImage::canWrite())
        GTEST_SKIP() << "this libheif has no HEVC encoder";
    TestFolder folder;
    const QString jpeg = folder.file("IMG_1.jpg");
    ASSERT_TRUE(scene(800, 600).save(jpeg, "JPEG", 90));
    const QString heic = folder.file("IMG_1.heic");
    ASSERT_TRUE(HeifImage::write(scene(200, 150), heic, 70));
    EXPECT_EQ(SimilarityAnalyzer::pixelCount(heic), 200 * 150);
    EXPECT_EQ(SimilarityAnalyzer::pixelCount(jpeg), 800 * 600);
    ASSERT_TRUE(SimilarityAnalyzer::differenceHash(heic).has_value());

    // HEIC first in input order, and the smaller file: pixels decide.
    const QList<CleanupCandidate> result = SimilarityAnalyzer::similarImages(
        {scanned(heic, QFileInfo(heic).size()), scanned(jpeg, QFileInfo(jpeg).size())}, 4000, 5);
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0].file.path(), heic);
    EXPECT_EQ(result[0].relatedTo, jpeg);
    EXPECT_EQ(result[0].detail,
              QStringLiteral("Looks like the same picture as IMG_1.jpg in a lower resolution (kept: %1).").arg(jpeg));
}

// Hashing from the small stored image must not change which pictures group, so the two hashes may
// differ by no more than the distance the analyzer groups at.
TEST(SimilarityAnalyzer, HashesAHeicByItsStoredThumbnailLikeByItsFullImage)
{
    if (!HeifImage::canWrite())
        GTEST_SKIP() << "this libheif has no HEVC encoder";
    TestFolder folder;
    // The same picture with a stored thumbnail, as cameras write it, and
    // without one, which the pass decodes whole.
    const QString camera = folder.file("camera.heic");
    ASSERT_TRUE(HeifImage::write(scene(1600, 1200), camera, 70, 320));
    const QString plain = folder.file("plain.heic");
    ASSERT_TRUE(HeifImage::write(scene(1600, 1200), plain, 70));
    // Confirms that a thumbnail is really there to be read: the long side of 1600 becomes 320 and
    // 1200 becomes 240. A failed read turns into a null image and fails the size check where
    // value() would throw.
    ASSERT_EQ(HeifImage::readSmall(camera, SimilarityAnalyzer::kThumbnailMaxPixelSize).value_or(QImage()).size(),
              QSize(320, 240));

    const quint64 fromThumbnail = SimilarityAnalyzer::differenceHash(camera).value();
    const quint64 fromFullImage = SimilarityAnalyzer::differenceHash(plain).value();
    EXPECT_LE(std::popcount(fromThumbnail ^ fromFullImage), CleanupAnalyzer::kMaxImageDistance);
    // The count comes from the full image. Counting the thumbnail's 76800 pixels would make a
    // camera file lose to a much smaller copy.
    EXPECT_EQ(SimilarityAnalyzer::pixelCount(camera), 1600 * 1200);
}

// Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a pass
// that simply opened it would hang this test. The sizes given to the pass are not zero, so the
// files are not left out merely for being empty.
TEST(SimilarityAnalyzer, UnreadableImagesAndFifosAreSkipped)
{
    TestFolder folder;
    const QString fifo = folder.file("pipe.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString broken = folder.write("broken.png", "not a picture");
    EXPECT_EQ(SimilarityAnalyzer::differenceHash(fifo), std::nullopt);
    EXPECT_EQ(SimilarityAnalyzer::differenceHash(broken), std::nullopt);
    EXPECT_EQ(SimilarityAnalyzer::pixelCount(broken), 0);
    EXPECT_TRUE(SimilarityAnalyzer::similarImages({scanned(fifo, 10), scanned(broken, 13)}, 4000, 5).isEmpty());
}

// The stop is requested before the pass begins, and even a single image must then end in an
// exception. An empty list would look like a finished pass that found nothing.
TEST(SimilarityAnalyzer, CancellationEndsThePass)
{
    TestFolder folder;
    const QString path = folder.file("a.png");
    ASSERT_TRUE(pictureWithHash(1).save(path, "PNG"));
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(SimilarityAnalyzer::similarImages({scanned(path, 10)}, 4000, 5, source.get_token()), ToolError);
}

// Pausing and resuming must leave the groups, their order and the progress reports unchanged, and
// a stop must end the pass whether it is running or waiting at the gate.
TEST(SimilarityAnalyzer, GroupsAndOrderHoldThroughAPauseAndACancelStopsThePass)
{
    TestFolder folder;
    const quint64 near = 0x0f0f33335555ccccull;
    // 56 bits away from near, so the two families cannot meet. The inverse of near in e.png is
    // still 8 bits from this value, beyond the limit of 5, and stays alone.
    const quint64 far = 0xf0f0cccc0f0f3333ull;
    struct Picture {
        const char* name;
        quint64 hash;
        int scale; // whole multiples keep the hash and set the pixel count
    };
    const Picture pictures[] = {
        {"a.png", near, 1},     {"b.png", far, 2},       {"broken.png", 0, 0}, {"c.png", near ^ 1, 2},
        {"d.png", far ^ 3, 1},  {"e.png", ~near, 1},     {"f.png", near ^ 7, 3},
    };
    QList<ScannedFile> files;
    for (const Picture& picture : pictures) {
        const QString path = folder.file(picture.name);
        // A scale of 0 marks the file that is not an image. It joins no group but counts as one of
        // the seven in the progress reports.
        if (picture.scale == 0)
            folder.write(picture.name, "not a picture");
        else
            ASSERT_TRUE(pictureWithHash(picture.hash)
                            .scaled(9 * picture.scale, 8 * picture.scale, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            .save(path, "PNG"));
        files.append(scanned(path, QFileInfo(path).size()));
    }
    // Groups in the order of their first member, members in input order.
    const QList<std::pair<QString, QString>> expected{{"a.png", "f.png"}, {"c.png", "f.png"}, {"d.png", "b.png"}};
    // Unlike pairsOf this does not sort, because here the order of the candidates is itself under
    // test.
    const auto inOrder = [](const QList<CleanupCandidate>& candidates) {
        QList<std::pair<QString, QString>> pairs;
        for (const CleanupCandidate& candidate : candidates)
            pairs.append({candidate.file.name(), lastPathComponent(candidate.relatedTo.value_or(QString()))});
        return pairs;
    };

    // The moment of resuming depends on thread timing, so the round is repeated to meet more than
    // one interleaving.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        PauseGate gate;
        std::thread resumer;
        QList<std::pair<int, int>> reports;
        const QList<CleanupCandidate> result =
            SimilarityAnalyzer::similarImages(files, 4000, 5, {}, &gate, [&](int done, int total) {
                // The list has no lock, so this relies on the pass not calling back from two
                // threads at once.
                reports.append({done, total});
                if (done == 1) { // the first report always comes; later ones are throttled
                    gate.pause();
                    // The thread is started after the pause, so its resume cannot come first and
                    // leave the gate shut for good.
                    resumer = std::thread([&] { gate.resume(); });
                }
            });
        // Joining comes before the gate goes out of scope, since the thread holds a reference to
        // it. It also needs the report with done == 1 to have come, because joining a thread that
        // was never started throws.
        resumer.join();
        EXPECT_EQ(inOrder(result), expected);
        EXPECT_EQ(result[0].detail,
                  QStringLiteral("Looks like the same picture as f.png in a lower resolution (kept: %1).")
                      .arg(folder.file("f.png")));
        ASSERT_FALSE(reports.isEmpty());
        EXPECT_EQ(reports.first(), std::make_pair(1, 7));
        EXPECT_EQ(reports.last(), std::make_pair(7, 7));
        // Pairs compare by their first number and the total is constant, so this says that the
        // done count never goes backwards.
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    }

    // Cancelled in the middle, running or paused: no partial list.
    for (const bool pauseFirst : {false, true}) {
        SCOPED_TRACE(pauseFirst);
        PauseGate gate;
        std::stop_source source;
        int lastDone = 0;
        try {
            SimilarityAnalyzer::similarImages(files, 4000, 5, source.get_token(), &gate, [&](int done, int) {
                lastDone = done;
                if (done == 1) {
                    // Nothing resumes the gate in this part, so in the paused case the stop
                    // request itself has to wake the pass, or the test would hang.
                    if (pauseFirst)
                        gate.pause();
                    source.request_stop();
                }
            });
            ADD_FAILURE() << "the pass was not cancelled";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.kind(), ToolError::Kind::cancelled);
        }
        // No further report may follow the one that asked for the stop.
        EXPECT_EQ(lastDone, 1);
    }
}

// Flat placeholders and gradients hash to (nearly) all zeros or all ones
// whatever they show: they take no part, however many there are. Near-copies
// of a detailed picture (smaller, recompressed, edited) are still found.
TEST(SimilarityAnalyzer, PicturesWithoutDetailTakeNoPartAndNearCopiesAreStillFound)
{
    TestFolder folder;
    struct Picture {
        QString name;
        QImage image;
        const char* format;
        int quality;
        bool detailed;
    };
    const QImage original = photo(1, 1600, 1200);
    // QImage shares its pixels until one copy is written to, so painting on this one leaves the
    // original as it was.
    QImage edited = original;
    {
        QPainter painter(&edited);
        // The caption is small on the scale of the hash: a ninth of 1600 is about 178 pixels and
        // an eighth of 1200 is 150, so a 9 × 8 grid over the picture has it in two cells of the
        // bottom row.
        painter.fillRect(QRectF(1250, 1080, 300, 90), QColor(250, 250, 250));
        painter.setPen(Qt::black);
        painter.setFont(QFont(QStringLiteral("Sans"), 40));
        painter.drawText(QRectF(1250, 1080, 300, 90), Qt::AlignCenter, QStringLiteral("2026"));
    }
    QList<Picture> pictures{
        {"IMG_1001.png", original, "PNG", -1, true},
        {"IMG_1001 small.jpg", original.scaled(400, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "JPEG", 80, true},
        {"IMG_1001 sent.jpg", original, "JPEG", 30, true},
        {"IMG_1001 edited.jpg", edited, "JPEG", 90, true},
        {"IMG_2002.jpg", photo(2, 1600, 1200), "JPEG", 90, true},
        {"IMG_3003.jpg", photo(3, 1200, 1600), "JPEG", 90, true},
    };
    const QColor colours[] = {Qt::white, Qt::black, QColor(200, 40, 40), QColor(40, 90, 200), QColor(128, 128, 128)};
    int n = 0;
    for (const QColor& colour : colours) {
        pictures.append({QStringLiteral("placeholder_%1.png").arg(n), flat(colour), "PNG", -1, false});
        pictures.append({QStringLiteral("placeholder_%1.jpg").arg(n), flat(colour.darker(150)), "JPEG", 70, false});
        // Moving two places round the five colours never lands on the same one, so each gradient
        // has two different ends: white goes with red, and the last grey with black.
        const QColor other = colours[(n + 2) % int(std::size(colours))];
        pictures.append({QStringLiteral("screen_%1.png").arg(n), gradient(colour, other, false), "PNG", -1, false});
        pictures.append({QStringLiteral("screen_%1.jpg").arg(n), gradient(other, colour, false), "JPEG", 80, false});
        pictures.append({QStringLiteral("banner_%1.png").arg(n), gradient(colour, other, true), "PNG", -1, false});
        ++n;
    }
    QList<ScannedFile> files;
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.name.toStdString());
        const QString path = folder.file(picture.name);
        ASSERT_TRUE(picture.image.save(path, picture.format, picture.quality));
        files.append(scanned(path, QFileInfo(path).size()));
        const std::optional<SimilarityAnalyzer::ImageHash> hash = SimilarityAnalyzer::imageHash(path);
        ASSERT_TRUE(hash.has_value());
        // A picture without detail still gets a hash. It is this flag that keeps it out of the
        // groups, so it is checked per file before the pass runs.
        EXPECT_EQ(hash->hasDetail, picture.detailed);
    }

    const QList<CleanupCandidate> result = SimilarityAnalyzer::similarImages(files, 4000, CleanupAnalyzer::kMaxImageDistance);
    // The PNG, the sent JPEG and the edited JPEG have equal pixel counts, so file size decides
    // between them. The small copy loses already by its 400 × 300 pixels. Neither the other two
    // photos nor any of the 25 plain pictures may appear.
    EXPECT_EQ(pairsOf(result), (QList<std::pair<QString, QString>>{{"IMG_1001 edited.jpg", "IMG_1001.png"},
                                                                   {"IMG_1001 sent.jpg", "IMG_1001.png"},
                                                                   {"IMG_1001 small.jpg", "IMG_1001.png"}}));
}

// The colour check on the hash's own grid: brightness changes and a few
// changed cells keep a picture; other colours, or more changed cells, make
// another one.
TEST(SimilarityAnalyzer, ColoursAgreeCellByCellWithinTheirTolerance)
{
    const QImage base = grid(QColor(0, 200, 200));
    const auto withCells = [&](int cells, QColor colour) {
        QImage changed = base;
        for (int i = 0; i < cells; ++i)
            changed.setPixel(8 - i % 9, 7 - i / 9, colour.rgb());
        return changed;
    };
    const auto brighter = [&](int shift) {
        QImage out = base;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 9; ++x) {
                const QRgb p = base.pixel(x, y);
                // Clamping keeps a channel from wrapping round. The base has no red, so darkening
                // by 40 leaves red at 0, while its darkest green of 47 drops to 7.
                out.setPixel(x, y, qRgb(std::clamp(qRed(p) + shift, 0, 255), std::clamp(qGreen(p) + shift, 0, 255),
                                        std::clamp(qBlue(p) + shift, 0, 255)));
            }
        }
        return out;
    };
    struct Case {
        const char* name;
        QImage other;
        bool agree;
    };
    const Case cases[] = {
        {"the same grid", base, true},
        {"brighter by 25 levels", brighter(25), true},
        {"darker by 40 levels", brighter(-40), true},
        {"a tint a little warmer", grid(QColor(20, 200, 190)), true},
        {"four cells turned white (a caption)", withCells(SimilarityAnalyzer::kMaxTintedCells, Qt::white), true},
        {"five cells turned white", withCells(SimilarityAnalyzer::kMaxTintedCells + 1, Qt::white), false},
        {"pink", grid(QColor(255, 105, 180)), false},
        {"green", grid(QColor(60, 220, 60)), false},
        {"blue", grid(QColor(70, 130, 255)), false},
        {"grey", grid(QColor(180, 180, 180)), false},
    };
    const SimilarityAnalyzer::ImageHash reference = SimilarityAnalyzer::imageHash(base).value();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SimilarityAnalyzer::ImageHash other = SimilarityAnalyzer::imageHash(c.other).value();
        // Checked both ways round, because whether two pictures group must not depend on which one
        // comes first.
        EXPECT_EQ(SimilarityAnalyzer::coloursAgree(reference, other), c.agree);
        EXPECT_EQ(SimilarityAnalyzer::coloursAgree(other, reference), c.agree);
    }
}

// One web design in four colours hashes alike (the hash sees brightness
// only) but shows four pictures; copies of one colour (smaller, recompressed,
// sent through a messenger) and a burst shot of a photo still group.
TEST(SimilarityAnalyzer, ColourVariantsOfOneDesignStayApartWhileCopiesGroup)
{
    TestFolder folder;
    const QImage layout = photo(5, 1200, 900);
    // The tints use one layout, so light and dark fall in the same places and only the colour
    // tells the designs apart.
    const QImage cyan = tinted(layout, QColor(0, 255, 255));
    const QImage pink = tinted(layout, QColor(255, 105, 180));
    const auto smaller = [](const QImage& image, int width) {
        return image.scaledToWidth(width, Qt::SmoothTransformation);
    };
    const QImage shot = photo(6, 1600, 1200);
    QImage nextShot = shot;
    {
        // The next frame of a burst: one thing has moved a little.
        QPainter painter(&nextShot);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 60, 40));
        // The disc lies 20 pixels further right than in the first shot, about a ninth of a column
        // when 1600 pixels are divided into nine, so the hashes should hardly move.
        painter.drawEllipse(QRectF(700, 500, 120, 120));
    }
    QImage firstShot = shot;
    {
        QPainter painter(&firstShot);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 60, 40));
        painter.drawEllipse(QRectF(680, 500, 120, 120));
    }
    struct Picture {
        QString name;
        QImage image;
        const char* format;
        int quality;
    };
    // Cyan is the largest design at 1200 pixels wide. If colour were ignored, the others at 800
    // would be offered as lower-resolution copies of it, which is the mistake this list would
    // reveal.
    const Picture pictures[] = {
        {"design-cyan.png", cyan, "PNG", -1},
        {"design-pink.png", smaller(pink, 800), "PNG", -1},
        {"design-green.png", smaller(tinted(layout, QColor(60, 220, 60)), 800), "PNG", -1},
        {"design-blue.png", smaller(tinted(layout, QColor(70, 130, 255)), 800), "PNG", -1},
        {"design-cyan small.jpg", smaller(cyan, 400), "JPEG", 80},
        {"design-cyan recompressed.jpg", cyan, "JPEG", 30},
        {"IMG-20260612-WA0003.jpg", smaller(cyan, 1024), "JPEG", 60},
        {"design-pink small.jpg", smaller(pink, 400), "JPEG", 75},
        {"IMG_4001.jpg", firstShot, "JPEG", 90},
        {"IMG_4002.jpg", nextShot, "JPEG", 90},
    };
    QList<ScannedFile> files;
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.name.toStdString());
        const QString path = folder.file(picture.name);
        ASSERT_TRUE(picture.image.save(path, picture.format, picture.quality));
        files.append(scanned(path, QFileInfo(path).size()));
    }
    // What the colour check decides: by their hashes alone the four designs
    // would be one picture.
    const SimilarityAnalyzer::ImageHash reference = SimilarityAnalyzer::imageHash(files[0].path()).value();
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(files[i].name().toStdString());
        const SimilarityAnalyzer::ImageHash variant = SimilarityAnalyzer::imageHash(files[i].path()).value();
        // Without detail a variant would drop out for that reason, and the result below would say
        // nothing about colour.
        EXPECT_TRUE(variant.hasDetail);
        EXPECT_LE(std::popcount(reference.bits ^ variant.bits), CleanupAnalyzer::kMaxImageDistance);
        EXPECT_FALSE(SimilarityAnalyzer::coloursAgree(reference, variant));
    }

    const QList<CleanupCandidate> result =
        SimilarityAnalyzer::similarImages(files, 4000, CleanupAnalyzer::kMaxImageDistance);
    // Of the two burst shots (equal pixels) the larger file stays.
    QList<std::pair<QString, QString>> expected{{"IMG-20260612-WA0003.jpg", "design-cyan.png"},
                                                {"design-cyan recompressed.jpg", "design-cyan.png"},
                                                {"design-cyan small.jpg", "design-cyan.png"},
                                                {"design-pink small.jpg", "design-pink.png"}};
    // The encoded sizes are not known beforehand, so the expectation is taken from the files. On
    // equal sizes the second branch applies: IMG_4001.jpg comes first in the input and stays.
    expected.append(files[9].sizeBytes > files[8].sizeBytes ? std::pair{QStringLiteral("IMG_4001.jpg"), QStringLiteral("IMG_4002.jpg")}
                                                            : std::pair{QStringLiteral("IMG_4002.jpg"), QStringLiteral("IMG_4001.jpg")});
    // The burst pair was appended last but sorts before the design names, so the list has to be
    // put into the order that pairsOf returns.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pairsOf(result), expected);
}

// Another name of a file (a hard link) is that file: offered neither as a
// numbered copy nor as a similar photo of it, nor counted as space to free.
TEST(SimilarityAnalyzer, HardLinksAreNeverOfferedAsCopiesOfTheirOwnFile)
{
    TestFolder folder;
    const auto link = [&](const QString& target, const char* name) {
        const QString path = folder.file(QStringLiteral("home/Pictures/") + QString::fromUtf8(name));
        // EXPECT and not ASSERT, because ASSERT leaves its function with a plain return, which a
        // lambda that returns a path cannot do.
        EXPECT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
        return path;
    };
    const QString original = folder.file("home/Pictures/IMG_1001.jpg");
    // The folder has to exist before anything is saved or linked in it.
    folder.mkdir("home/Pictures");
    ASSERT_TRUE(photo(1, 1600, 1200).save(original, "JPEG", 90));
    const QString numberedLink = link(original, "IMG_1001 (2).jpg");
    const QString otherLink = link(original, "holiday.jpg");
    // A separate file with the same picture at 800 × 600. It shows that the image still takes part
    // in the search although its other names are not offered.
    const QString smaller = folder.file("home/Pictures/IMG_1001 small.jpg");
    ASSERT_TRUE(photo(1, 1600, 1200).scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(smaller, "JPEG", 80));
    const QString notes = folder.write("home/Pictures/notes.txt", "first draft");
    const QString notesLink = link(notes, "notes copy.txt");
    // The text differs from that of notes.txt, so this is no exact duplicate and is left for the
    // numbered copy rule.
    const QString notesCopy = folder.write("home/Pictures/notes (2).txt", "second draft");

    QList<ScannedFile> files;
    for (const QString& path : {original, numberedLink, otherLink, smaller, notes, notesLink, notesCopy})
        files.append(scanned(path, QFileInfo(path).size()));

    // The numbered copy that is another file is still offered.
    const QList<CleanupCandidate> copies = SimilarityAnalyzer::numberedCopies(files);
    // "IMG_1001 (2).jpg" and "notes copy.txt" have the right names and a source beside them, but
    // each is its own source under another name.
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].file.path(), notesCopy);
    EXPECT_EQ(copies[0].relatedTo, notes);
    EXPECT_EQ(pairsOf(SimilarityAnalyzer::similarImages(files, 4000, CleanupAnalyzer::kMaxImageDistance)),
              (QList<std::pair<QString, QString>>{{"IMG_1001 small.jpg", "IMG_1001.jpg"}}));

    // The whole analysis: the exact-duplicate pass offers no hard link either.
    const CleanupAnalyzer analyzer(folder.home(), fixedNow(), [](const QString&) { return std::optional<QDateTime>(); });
    QList<std::pair<QString, CleanupReason>> offered;
    for (const CleanupCandidate& candidate : analyzer.analyze(files))
        offered.append({candidate.file.name(), candidate.reason});
    // The passes contribute in an order that this test does not fix, so the offers are sorted by
    // name before comparing.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (QList<std::pair<QString, CleanupReason>>{{"IMG_1001 small.jpg", CleanupReason::similarImage},
                                                                 {"notes (2).txt", CleanupReason::numberedCopy}}));
}
