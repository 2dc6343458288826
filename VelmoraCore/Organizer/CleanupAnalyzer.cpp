#include "Organizer/CleanupAnalyzer.h"

#include "Files/RecentChange.h"
#include "Organizer/FileHasher.h"
#include "Organizer/SimilarityAnalyzer.h"
#include "Platform/RecentlyUsed.h"
#include "Store/ByteCountFormatter.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace velmora {

namespace {

constexpr qint64 kMsecsPerDay = 86'400'000;

// Whole days from `date` to `now`, 0 for a date after `now`.
qint64 wholeDaysSince(const QDateTime& date, const QDateTime& now)
{
    return std::max<qint64>(0, date.msecsTo(now) / kMsecsPerDay);
}

// Whether the file is an unfinished download or an Office lock file changed
// less than kRecentChangeSeconds before `now`, or after it: the download may
// still be running, the document still open, as Free Up Space judges them
// too. A file without a change date goes on to the rules.
bool mayStillBeInUse(const ScannedFile& file, const QDateTime& now)
{
    const std::optional<QDateTime> modified = file.modified();
    if (!modified || !modified->isValid() || modified->msecsTo(now) >= kRecentChangeSeconds * 1000)
        return false;
    const QString name = file.name();
    return name.startsWith(QStringLiteral("~$"))
        || CleanupAnalyzer::partialDownloadExtensions().contains(pathExtension(name).toLower());
}

// Where the collected findings live during one call: one per path, the
// higher confidence wins, on equal confidence the earlier finding stays.
class CandidateMap {
public:
    void add(const CleanupCandidate& candidate)
    {
        auto existing = m_byPath.find(candidate.file.path());
        if (existing == m_byPath.end())
            m_byPath.insert(candidate.file.path(), candidate);
        else if (existing->confidence < candidate.confidence)
            *existing = candidate;
    }
    void add(const QList<CleanupCandidate>& candidates)
    {
        for (const CleanupCandidate& candidate : candidates)
            add(candidate);
    }
    bool contains(const QString& path) const { return m_byPath.contains(path); }
    QList<CleanupCandidate> values() const { return m_byPath.values(); }

private:
    QHash<QString, CleanupCandidate> m_byPath;
};

// Higher confidence first, then the reason's place, then the larger file;
// the path settles full ties so the order never depends on hashing.
bool comesBefore(const CleanupCandidate& a, const CleanupCandidate& b)
{
    if (a.confidence != b.confidence)
        return a.confidence > b.confidence;
    if (a.reason != b.reason)
        return position(a.reason) < position(b.reason);
    if (a.file.sizeBytes != b.file.sizeBytes)
        return a.file.sizeBytes > b.file.sizeBytes;
    return a.file.path() < b.file.path();
}

// The single-file rules of one call, over the call's folder list.
class SingleFileRules {
public:
    SingleFileRules(const CleanupAnalyzer& analyzer, const CleanupAnalyzer::Options& options,
                    const CleanupAnalyzer::LastUsedLookup& lastUsedDate, const QSet<QString>& folders)
        : m_analyzer(analyzer)
        , m_options(options)
        , m_lastUsedDate(lastUsedDate)
        , m_folders(folders)
        , m_downloads(analyzer.userFolders().downloads)
    {
    }

    std::optional<CleanupCandidate> evaluate(const ScannedFile& file) const
    {
        const QString extension = pathExtension(file.name()).toLower();
        const bool inDownloads = DirectoryAuthorizer::isDescendant(file.path(), m_downloads);
        auto make = [&](CleanupReason reason, CleanupConfidence confidence, const QString& detail) {
            return CleanupCandidate{file, reason, confidence, detail, std::nullopt, std::nullopt, std::nullopt};
        };

        if (CleanupAnalyzer::partialDownloadExtensions().contains(extension))
            return make(CleanupReason::partialDownload, CleanupConfidence::high,
                        L("Incomplete download (.%@); it cannot be opened.", {extension}));
        if (file.name().startsWith(QStringLiteral("~$")))
            return make(CleanupReason::officeLockFile, CleanupConfidence::high,
                        L("Temporary lock file left behind by Microsoft Office."));
        if (file.sizeBytes == 0)
            return make(CleanupReason::emptyFile, CleanupConfidence::medium, L("The file is empty (0 bytes)."));

        const qint64 fileAge = age(file);
        if (file.category == FileCategory::installers && fileAge >= m_options.installerAgeDays)
            return make(CleanupReason::oldInstaller, inDownloads ? CleanupConfidence::high : CleanupConfidence::medium,
                        L("Installer last changed %@ days ago; the app is usually already installed. You can "
                          "download it again if needed.",
                          {fileAge}));
        if (file.category == FileCategory::archives) {
            const QString base = archiveBasePath(file.path());
            if (looksExtracted(base))
                return make(CleanupReason::extractedArchive, CleanupConfidence::medium,
                            L("A folder with the same name (%@) exists next to it, so it was probably already "
                              "extracted.",
                              {lastPathComponent(base)}));
            if (inDownloads && fileAge >= m_options.oldArchiveDays)
                return make(CleanupReason::oldArchiveInDownloads, CleanupConfidence::medium,
                            L("Archive in Downloads, last changed %@ days ago. If you already extracted or no "
                              "longer need it, it can go.",
                              {fileAge}));
        }

        const bool bigVideo = file.category == FileCategory::videos && file.sizeBytes >= m_options.unwatchedVideoBytes;
        const bool large = file.sizeBytes >= m_options.largeFileBytes;
        if (!bigVideo && !large && !inDownloads)
            return std::nullopt;
        const qint64 unused = daysWithoutUse(file);
        if (bigVideo && unused >= m_options.unwatchedVideoDays)
            return make(CleanupReason::unwatchedVideo, CleanupConfidence::low,
                        L("%@ video, not opened for %@ days.", {formatFileBytes(file.sizeBytes), unused}));
        if (large && unused >= m_options.largeUnusedDays)
            return make(CleanupReason::largeUnused, CleanupConfidence::low,
                        L("%@, not opened or changed for %@ days.", {formatFileBytes(file.sizeBytes), unused}));
        if (inDownloads && unused >= m_options.staleDownloadDays)
            return make(CleanupReason::staleDownload, CleanupConfidence::low,
                        L("In Downloads and not opened or changed for %@ days.", {unused}));
        return std::nullopt;
    }

    // The path an archive would be extracted to: without its extension and,
    // for a compressed tarball, without the ".tar" that ends its own name
    // (x.tar.gz -> x). A ".tar" elsewhere in the path is part of a folder
    // name and stays.
    static QString archiveBasePath(const QString& path)
    {
        QString base = deletingPathExtension(path);
        static const QString tar = QStringLiteral(".tar");
        if (base.endsWith(tar) && lastPathComponent(base).size() > tar.size())
            base.chop(tar.size());
        return base;
    }

private:
    qint64 age(const ScannedFile& file) const
    {
        std::optional<QDateTime> date = file.modified();
        if (!date)
            date = file.created();
        return date ? wholeDaysSince(*date, m_analyzer.now()) : 0;
    }

    qint64 daysWithoutUse(const ScannedFile& file) const
    {
        std::optional<QDateTime> latest = m_lastUsedDate ? m_lastUsedDate(file.path()) : std::nullopt;
        const std::optional<QDateTime> modified = file.modified();
        if (modified && (!latest || *modified > *latest))
            latest = modified;
        return latest ? wholeDaysSince(*latest, m_analyzer.now()) : 0;
    }

    bool looksExtracted(const QString& base) const
    {
        const QString inside = base + u'/';
        for (const QString& folder : m_folders) {
            if (folder == base || folder.startsWith(inside))
                return true;
        }
        return QFileInfo(inside).isDir();
    }

    const CleanupAnalyzer& m_analyzer;
    const CleanupAnalyzer::Options& m_options;
    const CleanupAnalyzer::LastUsedLookup& m_lastUsedDate;
    const QSet<QString>& m_folders;
    QString m_downloads;
};

} // namespace

CleanupAnalyzer::CleanupAnalyzer(const QString& home, const QDateTime& now, LastUsedLookup lastUsedDate,
                                 const std::optional<UserFolders>& folders)
    : m_home(DirectoryAuthorizer::normalize(home))
    , m_userFolders(folders ? *folders : UserFolders::of(home))
    , m_now(now)
    , m_lastUsedDate(std::move(lastUsedDate))
{
    for (QString* folder : {&m_userFolders.desktop, &m_userFolders.downloads, &m_userFolders.documents})
        *folder = DirectoryAuthorizer::normalize(*folder);
}

CleanupAnalyzer::LastUsedLookup CleanupAnalyzer::defaultLastUsedDate()
{
    return recentlyUsedLookup();
}

const QSet<QString>& CleanupAnalyzer::partialDownloadExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("crdownload"), QStringLiteral("part"),
                                          QStringLiteral("partial"),    QStringLiteral("download"),
                                          QStringLiteral("opdownload"), QStringLiteral("tmp")};
    return extensions;
}

QString CleanupAnalyzer::sha256(const QString& path, std::optional<qint64> limit)
{
    return HashingFile(path).sha256(limit);
}

QList<CleanupCandidate> CleanupAnalyzer::analyze(const QList<ScannedFile>& files, const Options& options,
                                                 std::stop_token stop, const PauseGate* pause,
                                                 const ByteProgress& progress, const ImageProgress& imageProgress) const
{
    QList<ScannedFile> work;
    QSet<QString> folders;
    for (const ScannedFile& file : files) {
        folders.insert(file.parentPath());
        // A file still in use is offered by nothing, nor kept as the copy
        // that stays.
        if (!file.isPackage && !mayStillBeInUse(file, m_now))
            work.append(file);
    }

    CandidateMap found;
    if (options.findDuplicates)
        found.add(findDuplicates(work, stop, pause, progress));
    found.add(SimilarityAnalyzer::numberedCopies(work));
    if (options.findSimilarImages) {
        // Files already offered as duplicates or copies are not compared again.
        QList<ScannedFile> images;
        for (const ScannedFile& file : work) {
            if (!found.contains(file.path()))
                images.append(file);
        }
        found.add(SimilarityAnalyzer::similarImages(images, kMaxSimilarImages, kMaxImageDistance, stop, pause,
                                                    imageProgress));
    }

    const SingleFileRules rules(*this, options, m_lastUsedDate, folders);
    for (const ScannedFile& file : work) {
        if (std::optional<CleanupCandidate> candidate = rules.evaluate(file))
            found.add(*candidate);
    }

    QList<CleanupCandidate> result = found.values();
    std::sort(result.begin(), result.end(), comesBefore);
    // What each would free: its blocks on disk and which file it is, so
    // that sparse files and names of one file are counted as they take space.
    for (CleanupCandidate& candidate : result)
        candidate.footprint = DiskFootprint::of(candidate.file.path());
    return result;
}

} // namespace velmora
