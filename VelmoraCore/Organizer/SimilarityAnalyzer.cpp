/*
 * Proposes low-confidence cleanup candidates in two independent ways: by file names that carry a
 * copy marker, and by pictures that look alike. The name route strips the marker and looks for the
 * resulting name in the same folder. The picture route shrinks each image to a small grid, hashes
 * its brightness steps, compares every pair of hashes and then their colours, and joins matches
 * into groups. One member of each group is kept and the others are reported against it. Both
 * routes leave out packages and further names of the file that stays.
 */
#include "Organizer/SimilarityAnalyzer.h"

#include "Files/PauseGate.h"
#include "Organizer/OrderedWorkers.h"
#include "Platform/ImageThumbnail.h"
#include "Platform/TreeWalker.h"
#include "Store/Localization.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <thread>
#include <vector>

namespace velmora::SimilarityAnalyzer {

namespace {

// Nine columns give eight neighbour steps per row, so eight rows give the 64 bits of the hash.
constexpr int kGridWidth = 9;
constexpr int kGridHeight = 8;
static_assert(kGridWidth * kGridHeight == kHashCells);
constexpr auto kProgressInterval = std::chrono::milliseconds(200);

// Copy markers, tried in order; the first that matches decides. Group 1 is
// the stem of the source's name. Unicode properties make \d match any
// decimal digit and case folding cover Cyrillic.
const QList<QRegularExpression>& copySuffixes()
{
    // Built once, on the first call. The " - Copy" pattern must precede the plain " copy" one,
    // which would also match "x - Copy" but leave the stem "x -". The stem group is lazy and the
    // end anchored, so one marker goes at a time: "a (1) (2)" gives "a (1)".
    static const QList<QRegularExpression> patterns = [] {
        const char* const sources[] = {
            R"(^(.+?) - Copy( \(\d+\))?$)",
            R"(^(.+?) \(\d+\)$)",
            R"(^(.+?) copy( \d+)?$)",
            "^(.+?) копие( \\d+)?$",
            R"(^(.+?)\(\d+\)$)",
        };
        QList<QRegularExpression> out;
        for (const char* source : sources) {
            QRegularExpression pattern(QString::fromUtf8(source), QRegularExpression::CaseInsensitiveOption
                                                                     | QRegularExpression::UseUnicodePropertiesOption);
            // A pattern that fails to compile is left out and the others still work.
            if (pattern.isValid())
                out.append(pattern);
        }
        return out;
    }();
    return patterns;
}

// Space separators and tab; line breaks stay.
bool isTrimmedSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedStem(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedSpace(text[begin]))
        ++begin;
    // Stops at begin, so text made only of spaces gives an empty string.
    while (end > begin && isTrimmedSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Union-find over image indices with path halving.
class Groups {
public:
    // Every index starts as its own parent, that is, as a group of one.
    explicit Groups(int count) : m_parent(size_t(count)) { std::iota(m_parent.begin(), m_parent.end(), 0); }

    int root(int index)
    {
        while (m_parent[size_t(index)] != index) {
            // Points the node at its grandparent, which shortens later walks. In the chain 3, 2,
            // 1, 0, root(3) links 3 to 1, steps to 1 and then reaches 0.
            m_parent[size_t(index)] = m_parent[size_t(m_parent[size_t(index)])];
            index = m_parent[size_t(index)];
        }
        return index;
    }
    // The root of a's group survives. It need not be the smallest index: joining 0 with 2 and then
    // 1 with 2 leaves 1 as the root. Joining two members of one group changes nothing.
    void join(int a, int b) { m_parent[size_t(root(b))] = root(a); }

private:
    std::vector<int> m_parent;
};

struct HashedImage {
    // Not owned; points into the caller's file list, which must outlive this entry.
    const ScannedFile* file;
    ImageHash hash;
};

// Whether both paths are names of one file; false when either cannot be looked at.
bool sameFile(const QString& a, const QString& b)
{
    const std::optional<EntryInfo> first = TreeWalker::stat(a);
    const std::optional<EntryInfo> second = first ? TreeWalker::stat(b) : std::nullopt;
    // The device is compared too, because inode numbers are unique only within one device.
    return second && first->device == second->device && first->inode == second->inode;
}

// The kept photo: most pixels, then the larger file, then the earlier one.
int keptMember(const QList<int>& members, const std::vector<HashedImage>& hashed, const QHash<QString, qint64>& pixels)
{
    // The group must not be empty. Size counts only between equal pixel counts: a 4000x3000 photo
    // of 2 MB beats a 2000x1500 one of 5 MB. Both comparisons are strict, so a full tie leaves the
    // earlier member in place.
    int kept = members.first();
    for (qsizetype i = 1; i < members.size(); ++i) {
        const int member = members[i];
        const qint64 keptPixels = pixels.value(hashed[size_t(kept)].file->path());
        const qint64 memberPixels = pixels.value(hashed[size_t(member)].file->path());
        if (memberPixels > keptPixels
            || (memberPixels == keptPixels && hashed[size_t(member)].file->sizeBytes > hashed[size_t(kept)].file->sizeBytes))
            kept = member;
    }
    return kept;
}

} // namespace

const QSet<QString>& imageExtensions()
{
    // Lower case and without the dot, so a caller has to lower an extension before looking it up.
    static const QSet<QString> extensions{
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("webp"),
        QStringLiteral("bmp"), QStringLiteral("gif"),
    };
    return extensions;
}

std::optional<QString> originalName(const QString& copyName)
{
    const QString extension = pathExtension(copyName);
    // The extra character is the dot. "photo (2).jpg" has the base "photo (2)" and the stem
    // "photo", which makes "photo.jpg".
    const QString base = extension.isEmpty() ? copyName : copyName.chopped(extension.size() + 1);
    for (const QRegularExpression& pattern : copySuffixes()) {
        const QRegularExpressionMatch match = pattern.match(base);
        if (!match.hasMatch() || match.capturedStart(1) < 0)
            continue;
        const QString stem = trimmedStem(match.captured(1));
        // A marker with nothing but spaces before it ends the search; later patterns are not
        // tried.
        if (stem.isEmpty())
            return std::nullopt;
        return extension.isEmpty() ? stem : stem + u'.' + extension;
    }
    return std::nullopt;
}

QList<CleanupCandidate> numberedCopies(const QList<ScannedFile>& files)
{
    // Every listed path goes in, packages too, so a source is found by one lookup instead of a
    // search through the list.
    QSet<QString> paths;
    for (const ScannedFile& file : files)
        paths.insert(file.path());

    QList<CleanupCandidate> result;
    for (const ScannedFile& file : files) {
        if (file.isPackage)
            continue;
        const std::optional<QString> source = originalName(file.name());
        if (!source)
            continue;
        // The source must be in the list under exactly this path; a source that was not listed
        // yields no candidate.
        const QString sourcePath = file.parentPath() + u'/' + *source;
        // Another name of the source is the source: moving it frees nothing.
        if (!paths.contains(sourcePath) || sameFile(file.path(), sourcePath))
            continue;
        result.append(CleanupCandidate{
            file, CleanupReason::numberedCopy, CleanupConfidence::low,
            L("Looks like a copy of %@ in the same folder (the contents are not identical — compare before deleting).",
              {*source}),
            std::nullopt, sourcePath, std::nullopt});
    }
    return result;
}

std::optional<ImageHash> imageHash(const QString& path)
{
    const std::optional<QImage> thumbnail = ImageThumbnail::make(path, kThumbnailMaxPixelSize);
    if (!thumbnail)
        return std::nullopt;
    return imageHash(*thumbnail);
}

std::optional<ImageHash> imageHash(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    // Premultiplied colour is the picture drawn over black; area averaging
    // keeps the tiny grid faithful to the whole picture.
    const QImage grid = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                            .scaled(kGridWidth, kGridHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Scaling can fail and give a null image; the loops below rely on the full grid.
    if (grid.size() != QSize(kGridWidth, kGridHeight))
        return std::nullopt;
    ImageHash out;
    int stepsDown = 0;
    int stepsUp = 0;
    for (int y = 0; y < kGridHeight; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(grid.constScanLine(y));
        std::copy(row, row + kGridWidth, out.colours.begin() + y * kGridWidth);
        for (int x = 0; x + 1 < kGridWidth; ++x) {
            const int step = qGray(row[x + 1]) - qGray(row[x]);
            // A bit is 1 where the right-hand cell is darker. Shifting left puts the first
            // comparison in the highest bit, so equal positions in two hashes mean equal places in
            // the grid.
            out.bits = (out.bits << 1) | (step < 0 ? 1u : 0u);
            // Detail needs a step of at least the threshold, while the hash bit above is set by a
            // fall of any size.
            stepsDown += step <= -kDetailGreyStep ? 1 : 0;
            stepsUp += step >= kDetailGreyStep ? 1 : 0;
        }
    }
    // Both directions are required: a plain gradient steps one way only, and an even surface gives
    // no steps, so neither has a telling hash.
    out.hasDetail = stepsDown >= kMinDetailSteps && stepsUp >= kMinDetailSteps;
    return out;
}

bool coloursAgree(const ImageHash& a, const ImageHash& b)
{
    int differing = 0;
    for (int cell = 0; cell < kHashCells; ++cell) {
        const QRgb first = a.colours[size_t(cell)];
        const QRgb second = b.colours[size_t(cell)];
        // Differences from green cancel a brightness change that is equal in all channels:
        // (200,100,50) and (210,110,60) both give 100 for red and -50 for blue, so neither tint
        // differs.
        const int redTint = (qRed(first) - qGreen(first)) - (qRed(second) - qGreen(second));
        const int blueTint = (qBlue(first) - qGreen(first)) - (qBlue(second) - qGreen(second));
        // The counter rises only for cells beyond the tolerance, because && skips it otherwise;
        // the first cell over the limit settles the answer.
        if (std::abs(redTint) + std::abs(blueTint) > kTintTolerance && ++differing > kMaxTintedCells)
            return false;
    }
    return true;
}

std::optional<quint64> differenceHash(const QString& path)
{
    // Only the bits are passed on; hasDetail is lost, so a flat picture still gets a value here.
    const std::optional<ImageHash> hash = imageHash(path);
    return hash ? std::optional(hash->bits) : std::nullopt;
}

std::optional<quint64> differenceHash(const QImage& image)
{
    const std::optional<ImageHash> hash = imageHash(image);
    return hash ? std::optional(hash->bits) : std::nullopt;
}

qint64 pixelCount(const QString& path)
{
    return ImageThumbnail::pixelCount(path);
}

QList<CleanupCandidate> similarImages(const QList<ScannedFile>& files, int maxImages, int maxDistance,
                                      std::stop_token stop, const PauseGate* pause, const ImageProgress& progress)
{
    QList<const ScannedFile*> selected;
    for (const ScannedFile& file : files) {
        // The limit counts chosen images, not files looked at; images later in the list take no
        // part.
        if (selected.size() >= maxImages)
            break;
        // Empty files are passed over before any decoding is tried.
        if (!file.isPackage && file.sizeBytes >= 1 && imageExtensions().contains(pathExtension(file.name()).toLower()))
            selected.append(&file);
    }

    const int total = int(selected.size());
    std::vector<HashedImage> hashed;
    // The hashes' bits side by side, for the comparison of every pair.
    std::vector<quint64> bits;
    // Empty until the first report, so the first image is reported without waiting for the
    // interval.
    std::optional<std::chrono::steady_clock::time_point> lastReport;
    // Decoding is nearly all of the time: the images are decoded on every
    // core, and their hashes taken here in input order.
    OrderedWorkers<std::optional<ImageHash>> workers(
        size_t(total), std::thread::hardware_concurrency(),
        [&](size_t index) { return imageHash(selected[qsizetype(index)]->path()); }, stop, pause);
    for (int i = 0; i < total; ++i) {
        checkpoint(stop, pause);
        // A picture without detail cannot be told from another one.
        if (const std::optional<ImageHash> hash = workers.take(size_t(i)); hash && hash->hasDetail) {
            hashed.push_back({selected[i], *hash});
            // Pushed together with the entry in hashed, so one index means the same image in both
            // vectors.
            bits.push_back(hash->bits);
        }
        const auto now = std::chrono::steady_clock::now();
        // The last image is reported even within the interval, so progress ends at the total.
        if (!lastReport || now - *lastReport > kProgressInterval || i == total - 1) {
            lastReport = now;
            if (progress)
                progress(i + 1, total);
        }
    }

    const int count = int(hashed.size());
    Groups groups(count);
    for (int a = 0; a + 1 < count; ++a) {
        for (int b = a + 1; b < count; ++b) {
            // The popcount of the XOR is the number of differing bits: 1011 and 0010 differ in
            // two. This cheap test runs first, and colours are compared only for pairs that pass.
            // Matches chain: if A matches B and B matches C, all three share a group even when A
            // and C differ.
            if (std::popcount(bits[size_t(a)] ^ bits[size_t(b)]) <= maxDistance
                && coloursAgree(hashed[size_t(a)].hash, hashed[size_t(b)].hash))
                groups.join(a, b);
        }
    }
    // Filled only after all joins, when the roots are final. The sorted map keeps the result order
    // the same from run to run.
    QMap<int, QList<int>> members; // root -> members in ascending order
    for (int i = 0; i < count; ++i)
        members[groups.root(i)].append(i);

    QList<CleanupCandidate> result;
    for (const QList<int>& group : std::as_const(members)) {
        if (group.size() < 2)
            continue;
        // Pixel counts are read only for groups of two or more, once per member, and serve both
        // the choice of the kept photo and the note.
        QHash<QString, qint64> pixels;
        for (int member : group)
            pixels.insert(hashed[size_t(member)].file->path(), pixelCount(hashed[size_t(member)].file->path()));
        const int kept = keptMember(group, hashed, pixels);
        const ScannedFile& keptFile = *hashed[size_t(kept)].file;
        for (int member : group) {
            const ScannedFile& file = *hashed[size_t(member)].file;
            // Another name of the kept photo is that photo: moving it frees nothing.
            if (file.path() == keptFile.path() || sameFile(file.path(), keptFile.path()))
                continue;
            // The note stays empty when the resolutions are equal; the kept photo has the highest
            // count, so no member can exceed it.
            const QString note =
                pixels.value(file.path()) < pixels.value(keptFile.path()) ? L(" in a lower resolution") : QString();
            result.append(CleanupCandidate{file, CleanupReason::similarImage, CleanupConfidence::low,
                                           L("Looks like the same picture as %@%@ (kept: %@).",
                                             {keptFile.name(), note, keptFile.path()}),
                                           std::nullopt, keptFile.path(), std::nullopt});
        }
    }
    return result;
}

} // namespace velmora::SimilarityAnalyzer
