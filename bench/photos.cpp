// Times thumbnails and difference hashes per image on generated JPEG, PNG
// and HEIC sets (12-megapixel JPEGs included), and checks that transformed
// copies of one picture (resized, re-encoded, brightness-shifted, converted)
// are grouped together and apart from every other picture. Prints the
// pass's speed on every core for 12-megapixel JPEGs and for HEIC files (with
// a stored thumbnail, as cameras write them, and without one), and
// exits non-zero when a form misses its picture's group, a picture is split,
// a pair crosses pictures or a path is not one of the set.
//
// Every pass figure is the median of --rounds passes after one untimed.
//
//   bench_photos [--scenes N] [--large N] [--seed S] [--dir PATH] [--regenerate] [--rounds N]
#include "Files/FileCategory.h"
#include "Files/ScannedFile.h"
#include "Organizer/SimilarityAnalyzer.h"
#include "Platform/HeifImage.h"
#include "Platform/ImageThumbnail.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>
#include <chrono>
#include <cmath>
#include <functional>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <thread>

using namespace velmora;

namespace {

struct Settings {
    int scenes = 40;
    int large = 10;
    quint64 seed = 7;
    QString dir = QStringLiteral("/home/quenfold-bench-dup/photos");
    bool regenerate = false;
    int rounds = 5;
};

// A photo-like picture: a sky and a few shapes in colours and places drawn
// from the seed, each lit from one side as things in photos are.
QImage scene(quint64 seed, int width, int height)
{
    std::mt19937_64 random(seed);
    auto unit = [&] { return std::uniform_real_distribution<double>(0.0, 1.0)(random); };
    auto colour = [&] { return QColor::fromHsvF(unit(), 0.3 + 0.6 * unit(), 0.2 + 0.8 * unit()); };
    // The far side of a lit area: the same colour, 35 to 55 % darker.
    auto shaded = [&](const QColor& near) {
        return QColor::fromHsvF(near.hsvHueF(), near.hsvSaturationF(), near.valueF() * (0.45 + 0.2 * unit()));
    };
    // Light along a diagonal, from the left or the right, so that the
    // brightness changes across the picture and not only down it.
    auto lit = [&](const QRectF& box) {
        const bool fromLeft = unit() < 0.5;
        QLinearGradient light(fromLeft ? box.topLeft() : box.topRight(), fromLeft ? box.bottomRight() : box.bottomLeft());
        const QColor near = colour();
        light.setColorAt(0, near);
        light.setColorAt(1, shaded(near));
        return light;
    };

    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(image.rect(), lit(QRectF(image.rect())));
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        const QRectF box(width * (unit() - 0.2), height * (unit() - 0.2), width * (0.15 + 0.5 * unit()),
                         height * (0.15 + 0.5 * unit()));
        painter.setBrush(lit(box));
        if (i % 2 == 0)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    }
    // Fine texture, as real photos have: it must not sway the hash.
    for (int y = 0; y < height; y += 4) {
        for (int x = (y / 4) % 2 * 2; x < width; x += 4) {
            QRgb* pixel = reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
            const int noise = int(random() % 17) - 8;
            *pixel = qRgb(std::clamp(qRed(*pixel) + noise, 0, 255), std::clamp(qGreen(*pixel) + noise, 0, 255),
                          std::clamp(qBlue(*pixel) + noise, 0, 255));
        }
    }
    return image;
}

// The pass's largest Hamming distance between two forms of one picture.
constexpr int kMaxDistance = 5;

// The difference hash compares neighbouring cells of a 9 × 8 grid by their
// grey bytes. Where two neighbours lie within a grey level or so of each
// other (a flat or dim area), their bit is decided by rounding and encoder
// noise, and any re-encoding may flip it. A picture with more such pairs
// than the distance allows cannot be promised to group whatever decodes
// it, so a miss there would say nothing about our code: such a picture is
// drawn again from the next seed. The check below thus fails only where
// every form should land within the distance of the others.
constexpr int kGridWidth = 9;
constexpr int kGridHeight = 8;
constexpr double kNoiseMargin = 2.0; // grey levels

// Neighbour pairs of the grid whose exact mean greys (the hash's grey
// weights, no rounding) differ by less than the noise margin.
int noiseDecidedPairs(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    double grey[kGridHeight][kGridWidth] = {};
    for (int cy = 0; cy < kGridHeight; ++cy) {
        for (int cx = 0; cx < kGridWidth; ++cx) {
            const int x0 = cx * image.width() / kGridWidth;
            const int x1 = (cx + 1) * image.width() / kGridWidth;
            const int y0 = cy * image.height() / kGridHeight;
            const int y1 = (cy + 1) * image.height() / kGridHeight;
            double sum = 0;
            for (int y = y0; y < y1; ++y) {
                const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = x0; x < x1; ++x)
                    sum += (qRed(row[x]) * 11 + qGreen(row[x]) * 16 + qBlue(row[x]) * 5) / 32.0;
            }
            grey[cy][cx] = sum / std::max(1.0, double(x1 - x0) * double(y1 - y0));
        }
    }
    int pairs = 0;
    for (int y = 0; y < kGridHeight; ++y) {
        for (int x = 0; x + 1 < kGridWidth; ++x)
            pairs += std::abs(grey[y][x] - grey[y][x + 1]) < kNoiseMargin ? 1 : 0;
    }
    return pairs;
}

// The picture of scene `index`: the first draw whose hash its content
// decides. `redrawn` counts the draws left aside.
QImage usableScene(quint64 seed, int index, const QSize& size, int& redrawn)
{
    for (quint64 attempt = 0;; ++attempt) {
        QImage picture = scene(seed * 1000 + quint64(index) + (attempt << 32), size.width(), size.height());
        if (noiseDecidedPairs(picture) <= kMaxDistance)
            return picture;
        ++redrawn;
    }
}

QImage brighter(const QImage& source, int shift)
{
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgb(std::min(qRed(row[x]) + shift, 255), std::min(qGreen(row[x]) + shift, 255),
                          std::min(qBlue(row[x]) + shift, 255));
    }
    return image;
}

// The long side of the thumbnail a camera HEIC stores (phones store 320 × 240).
constexpr int kStoredThumbnailPixelSize = 320;

const QString kHeicThumbnail = QStringLiteral("HEIC thumbnail");
const QString kHeicFull = QStringLiteral("HEIC full");

struct Variant {
    QString kind; // for the timing table
    QString path;
    int scene;
};

bool save(const QImage& image, const QString& path, const char* format, int quality = -1)
{
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Writes every picture of the set; returns them in input order.
std::vector<Variant> generate(const Settings& settings, bool write, int& redrawn)
{
    std::vector<Variant> out;
    const bool heic = HeifImage::canWrite();
    for (int s = 0; s < settings.scenes; ++s) {
        const bool large = s < settings.large;
        const QSize size = large ? QSize(4000, 3000) : QSize(2000, 1500);
        const QString base = QStringLiteral("%1/scene%2").arg(settings.dir).arg(s, 3, 10, QChar(u'0'));
        const QString original = base + QStringLiteral(".jpg");
        const QString resized = base + QStringLiteral("-small.png");
        const QString reencoded = base + QStringLiteral("-q40.jpg");
        const QString shifted = base + QStringLiteral("-bright.jpg");
        const QString converted = base + QStringLiteral(".heic");
        const QString convertedFull = base + QStringLiteral("-full.heic");
        if (write) {
            const QImage picture = usableScene(settings.seed, s, size, redrawn);
            save(picture, original, "JPEG", 92);
            const QImage half = picture.scaled(size / 4, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            save(half, resized, "PNG");
            save(picture, reencoded, "JPEG", 40);
            save(brighter(picture, 25), shifted, "JPEG", 85);
            if (heic) {
                const QImage halfSize = picture.scaled(size / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                HeifImage::write(halfSize, converted, 60, kStoredThumbnailPixelSize);
                HeifImage::write(halfSize, convertedFull, 60);
            }
        }
        out.push_back({large ? QStringLiteral("JPEG 12 MP") : QStringLiteral("JPEG 3 MP"), original, s});
        out.push_back({QStringLiteral("PNG"), resized, s});
        out.push_back({large ? QStringLiteral("JPEG 12 MP") : QStringLiteral("JPEG 3 MP"), reencoded, s});
        out.push_back({large ? QStringLiteral("JPEG 12 MP") : QStringLiteral("JPEG 3 MP"), shifted, s});
        if (heic) {
            out.push_back({kHeicThumbnail, converted, s});
            out.push_back({kHeicFull, convertedFull, s});
        }
    }
    return out;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times thumbnails and hashes and checks similar-photo groups."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("scenes"), QStringLiteral("Pictures, each in six forms (40)."), QStringLiteral("N")},
        {QStringLiteral("large"), QStringLiteral("How many of them are 12-megapixel (10)."), QStringLiteral("N")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the pictures."), QStringLiteral("S")},
        {QStringLiteral("dir"), QStringLiteral("Where they are written (/home/quenfold-bench-dup/photos)."),
         QStringLiteral("PATH")},
        {QStringLiteral("regenerate"), QStringLiteral("Write the pictures again.")},
        {QStringLiteral("rounds"), QStringLiteral("Timed passes per set; the median is printed (5)."),
         QStringLiteral("N")},
    });
    parser.process(app);
    Settings settings;
    if (parser.isSet(QStringLiteral("scenes")))
        settings.scenes = parser.value(QStringLiteral("scenes")).toInt();
    if (parser.isSet(QStringLiteral("large")))
        settings.large = parser.value(QStringLiteral("large")).toInt();
    if (parser.isSet(QStringLiteral("seed")))
        settings.seed = parser.value(QStringLiteral("seed")).toULongLong();
    if (parser.isSet(QStringLiteral("dir")))
        settings.dir = parser.value(QStringLiteral("dir"));
    settings.regenerate = parser.isSet(QStringLiteral("regenerate"));
    if (parser.isSet(QStringLiteral("rounds")))
        settings.rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    const QString marker = settings.dir + QStringLiteral("/params.txt");
    const QByteArray params = QStringLiteral("scenes=%1 large=%2 seed=%3 heic=%4 layout=4\n")
                                  .arg(settings.scenes)
                                  .arg(settings.large)
                                  .arg(settings.seed)
                                  .arg(HeifImage::canWrite())
                                  .toUtf8();
    QFile markerFile(marker);
    const bool fresh = markerFile.open(QIODevice::ReadOnly) && markerFile.readAll() == params;
    markerFile.close();
    std::vector<Variant> variants;
    int redrawn = 0;
    if (!fresh || settings.regenerate) {
        QDir(settings.dir).removeRecursively();
        QDir().mkpath(settings.dir);
        std::printf("Generating %d pictures in %s...\n", settings.scenes, qPrintable(settings.dir));
        std::fflush(stdout);
        const auto start = std::chrono::steady_clock::now();
        variants = generate(settings, true, redrawn);
        std::printf("  %zu files in %.1f s; %d draws left aside, more than %d neighbour pairs of their grid within "
                    "%.0f grey levels\n",
                    variants.size(), secondsSince(start), redrawn, kMaxDistance, kNoiseMargin);
        QFile out(marker);
        out.open(QIODevice::WriteOnly);
        out.write(params);
    } else {
        variants = generate(settings, false, redrawn);
        std::printf("Reusing %zu files in %s\n", variants.size(), qPrintable(settings.dir));
    }
    if (!HeifImage::canWrite())
        std::printf("(this libheif has no HEVC encoder: no HEIC files)\n");

    // Per image: the thumbnail (decode at reduced size, orientation) and the
    // hash of the thumbnail, by kind.
    struct Timing {
        int count = 0;
        double thumbnail = 0;
        double hash = 0;
        qint64 bytes = 0;
    };
    std::map<QString, Timing> timings;
    for (const Variant& variant : variants) {
        Timing& timing = timings[variant.kind];
        auto start = std::chrono::steady_clock::now();
        const std::optional<QImage> thumbnail =
            ImageThumbnail::make(variant.path, SimilarityAnalyzer::kThumbnailMaxPixelSize);
        timing.thumbnail += secondsSince(start);
        start = std::chrono::steady_clock::now();
        if (thumbnail)
            SimilarityAnalyzer::differenceHash(*thumbnail);
        timing.hash += secondsSince(start);
        timing.bytes += QFileInfo(variant.path).size();
        ++timing.count;
        if (!thumbnail)
            std::printf("  unreadable: %s\n", qPrintable(variant.path));
    }
    std::printf("\n%-14s %6s %14s %12s %10s\n", "kind", "files", "thumbnail ms", "hash ms", "avg KB");
    for (const auto& [kind, t] : timings)
        std::printf("%-14s %6d %14.2f %12.3f %10.0f\n", qPrintable(kind), t.count, 1000 * t.thumbnail / t.count,
                    1000 * t.hash / t.count, double(t.bytes) / t.count / 1000);

    // The pass as the analyzer runs it (decoding on every core), over the
    // 12-megapixel JPEGs alone, the HEIC files alone and the whole set.
    const auto scannedFiles = [&](const std::function<bool(const Variant&)>& take) {
        QList<ScannedFile> files;
        for (const Variant& variant : variants) {
            if (!take(variant))
                continue;
            const QFileInfo info(variant.path);
            files.append(ScannedFile(variant.path, info.size(), FileCategories::classify(variant.path), std::nullopt,
                                     info.lastModified().toUTC(), settings.dir, settings.dir, false));
        }
        return files;
    };
    // The median of `rounds` passes over the same files; the first pass
    // also warms the cache for the rest.
    const auto timePass = [&settings](const QList<ScannedFile>& files) {
        std::vector<double> passes;
        SimilarityAnalyzer::similarImages(files, 4000, kMaxDistance);
        for (int round = 0; round < settings.rounds; ++round) {
            const auto start = std::chrono::steady_clock::now();
            SimilarityAnalyzer::similarImages(files, 4000, kMaxDistance);
            passes.push_back(secondsSince(start));
        }
        std::sort(passes.begin(), passes.end());
        return passes[passes.size() / 2];
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("\nall-cores pass (%u cores), median of %d passes after one untimed:\n", cores, settings.rounds);
    bool goalMet = true;
    const QList<ScannedFile> large = scannedFiles([](const Variant& v) { return v.kind == QStringLiteral("JPEG 12 MP"); });
    if (!large.isEmpty()) {
        const double seconds = timePass(large);
        const double rate = double(large.size()) / seconds;
        goalMet = rate >= 150;
        std::printf("  12 MP JPEG     %4lld images in %6.2f s: %6.1f images/s (goal >= 150 on 8 cores: %s)\n",
                    qlonglong(large.size()), seconds, rate, goalMet ? "met" : "NOT met");
    }
    const std::pair<QString, QString> heifKinds[] = {
        {kHeicThumbnail, QStringLiteral("%1-px thumbnail stored, read instead of the image").arg(kStoredThumbnailPixelSize)},
        {kHeicFull, QStringLiteral("no thumbnail stored, image decoded whole")},
    };
    for (const auto& [kind, label] : heifKinds) {
        const QString& wanted = kind;
        const QList<ScannedFile> heif = scannedFiles([&wanted](const Variant& v) { return v.kind == wanted; });
        if (heif.isEmpty())
            continue;
        const double seconds = timePass(heif);
        std::printf("  %-14s %4lld images in %6.2f s: %6.1f images/s (%s)\n", qPrintable(kind),
                    qlonglong(heif.size()), seconds, double(heif.size()) / seconds, qPrintable(label));
    }
    const QList<ScannedFile> files = scannedFiles([](const Variant&) { return true; });
    const double passSeconds = timePass(files);
    const QList<CleanupCandidate> candidates = SimilarityAnalyzer::similarImages(files, 4000, kMaxDistance);

    // Check: every file offered and every kept file is one of the set and
    // points at a file of its own picture, and every picture ends up as one
    // group holding all its forms.
    std::map<QString, int> sceneOf;
    for (const Variant& variant : variants)
        sceneOf[variant.path] = variant.scene;
    int wrongPairs = 0;
    int unknownPaths = 0;
    std::map<int, std::set<QString>> grouped; // scene -> members seen in candidates
    std::map<int, std::set<QString>> keptFor;
    for (const CleanupCandidate& candidate : candidates) {
        const auto own = sceneOf.find(candidate.file.path());
        const auto kept = sceneOf.find(candidate.relatedTo.value_or(QString()));
        if (own == sceneOf.end() || kept == sceneOf.end()) {
            ++unknownPaths;
            std::printf("  unknown path: %s -> %s\n", qPrintable(candidate.file.path()),
                        qPrintable(candidate.relatedTo.value_or(QString())));
            continue;
        }
        if (kept->second != own->second)
            ++wrongPairs;
        grouped[own->second].insert(candidate.file.path());
        grouped[own->second].insert(*candidate.relatedTo);
        keptFor[own->second].insert(*candidate.relatedTo);
    }
    std::map<int, int> formsPerScene;
    for (const Variant& variant : variants)
        ++formsPerScene[variant.scene];
    int complete = 0;
    int split = 0;
    QStringList left; // forms not grouped with the rest of their picture
    for (const auto& [s, forms] : formsPerScene) {
        if (int(grouped[s].size()) == forms && keptFor[s].size() == 1) {
            ++complete;
            continue;
        }
        if (keptFor[s].size() > 1)
            ++split;
        for (const Variant& variant : variants) {
            if (variant.scene == s && !grouped[s].contains(variant.path))
                left.append(QFileInfo(variant.path).fileName());
        }
    }
    std::printf("\nsimilar-photo pass over %zu files: %.2f s, median of %d (%.1f images/s), %lld candidates\n",
                variants.size(), passSeconds, settings.rounds, double(variants.size()) / passSeconds,
                qlonglong(candidates.size()));
    std::printf("pictures grouped whole: %d of %d; split in several groups: %d; pairs across pictures: %d; "
                "unknown paths: %d\n",
                complete, settings.scenes, split, wrongPairs, unknownPaths);
    if (!left.isEmpty())
        std::printf("forms left out of their picture's group (%lld): %s\n", qlonglong(left.size()),
                    qPrintable(left.join(QStringLiteral(", "))));
    const bool grouping = wrongPairs == 0 && split == 0 && unknownPaths == 0 && left.isEmpty();
    std::printf("grouping: %s; speed goal: %s\n", grouping ? "every picture whole" : "FAILED", goalMet ? "met" : "NOT met");
    return grouping ? 0 : 1;
}
