/*
 * Finds leftover files and caches by walking the authorised folders and passing each entry through
 * ever costlier checks. A byte-level filter drops most file names, match() applies the name rules,
 * and evaluate() reads the entry's own status to test type, owner and age and to measure it.
 * scan() hands the work to a Walk, which keeps the report and the guards of the current root. The
 * guards must be rebuilt before each root is walked, because visit() compares every entry that is
 * not a link with them before looking at its name.
 */
#include "Cleaning/TempFileCleaner.h"

#include "Files/PauseGate.h"
#include "Files/ProgressThrottle.h"
#include "Platform/TreeWalker.h"
#include "Store/DiagnosticsLog.h"
#include "Store/Localization.h"
#include "Store/Redactor.h"
#include "Store/ToolError.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <climits>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora {

namespace {

const QString kLogCategory = QStringLiteral("cleaner");

// Entries of these tables must be lower case, because match() compares them with the lowered name.
constexpr const char* kThumbnailNames[] = {"thumbs.db", "ehthumbs.db", "ehthumbs_vista.db"};
constexpr const char* kSwapSuffixes[] = {".swp", ".swo"};
constexpr const char* kDownloadSuffixes[] = {".crdownload", ".part", ".partial", ".opdownload", ".download"};
// Compared as prefixes, so numbered variants such as "yarn-error.log.1" match as well.
constexpr const char* kDebugLogPrefixes[] = {"npm-debug.log", "yarn-error.log", "yarn-debug.log", "pnpm-debug.log",
                                             "lerna-debug.log"};
constexpr const char* kCrashLogPrefixes[] = {"hs_err_pid", "replay_pid"};
const QString kSafariDownloadSuffix = QStringLiteral(".download");
const QString kLogSuffix = QStringLiteral(".log");
// ".log" alone has 4 characters, so 5 asks for at least one character before the suffix.
constexpr qsizetype kLogNameMinLength = 5;

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString parentOf(const QString& path)
{
    // "/a/b" gives "/a". An index of 0 ("/a") and -1 (no slash) both give "/".
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

qsizetype characters(const QString& text)
{
    return Redactor::characterCount(text);
}

// Whether the canonical `path` is `area` or lies below it (both as bytes,
// `area` without a trailing slash).
bool isInside(std::string_view path, const std::string& area)
{
    // The byte after the prefix must be a slash: "/a/bc" starts with "/a/b" but has "c" there, so
    // it lies outside. The area "/" needs its own test, because in "/a" the byte at index 1 is
    // "a".
    return path.size() >= area.size() && path.compare(0, area.size(), area) == 0
           && (path.size() == area.size() || path[area.size()] == '/' || area == "/");
}

// Whether the file name `name` (native bytes) could meet one of match()'s
// file rules, so that the many names that cannot are passed over without
// building their text: every file rule needs a leading "." or "~" or one of
// these words in the lower-case name. A name with other than ASCII goes to
// match() itself, whose case folding is Unicode's.
bool mayMatchFile(std::string_view name)
{
    // "part" also covers ".partial", "download" covers ".crdownload" and ".opdownload", and
    // "thumbs" covers all three thumbnail names. A new file rule in match() needs its word here
    // too, or visit() drops its files before match() sees them.
    static constexpr std::string_view kWords[] = {"tmp", "temp", "download", "part", "log", "thumbs"};
    if (name.empty() || name.front() == '.' || name.front() == '~')
        return true;
    char lower[NAME_MAX + 1];
    // Must come before the loop, which writes into the fixed buffer without a further bounds
    // check. A longer name is left to match().
    if (name.size() > NAME_MAX)
        return true;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0x80)
            return true;
        lower[i] = char(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
    }
    const std::string_view lowered(lower, name.size());
    return std::any_of(std::begin(kWords), std::end(kWords),
                       [&](std::string_view word) { return lowered.find(word) != std::string_view::npos; });
}

std::string nativeOf(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    return std::string(native.constData(), size_t(native.size()));
}

std::optional<QDateTime> wholeSeconds(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// An age of 0 lets caches and window settings be offered as soon as they exist, whereas the other
// kinds may still be in use while they are new.
double minimumAge(TempFileKind kind, const TempFileCleaner::Options& options)
{
    switch (kind) {
    case TempFileKind::temporaryFile:
    case TempFileKind::partialDownload:
    case TempFileKind::lockAndSwap:
        return options.recentAge;
    case TempFileKind::oldLog:
        return options.logAge;
    case TempFileKind::finderLeftover:
    case TempFileKind::cacheFolder:
        return 0;
    }
    return 0;
}

} // namespace

// The log is kept as a plain pointer, so it must outlive the cleaner; the trasher is shared.
TempFileCleaner::TempFileCleaner(DirectoryAuthorizer authorizer, Options options, const QString& home,
                                 std::optional<QStringList> protectedPaths,
                                 std::shared_ptr<const FileTrashing> trasher, DiagnosticsLog& log)
    : m_authorizer(std::move(authorizer))
    , m_options(options)
    , m_protection(home, std::move(protectedPaths))
    , m_trasher(std::move(trasher))
    , m_log(&log)
{
}

const QMap<QString, QString>& TempFileCleaner::cacheFolderNames()
{
    // Built on the first call and kept for the life of the process, so the labels are those L
    // returned at that moment.
    static const QMap<QString, QString> names = {
        {QStringLiteral("__pycache__"), L("Python bytecode cache")},
        {QStringLiteral(".pytest_cache"), L("pytest cache")},
        {QStringLiteral(".mypy_cache"), L("mypy cache")},
        {QStringLiteral(".ruff_cache"), L("Ruff cache")},
        {QStringLiteral(".sass-cache"), L("Sass cache")},
        {QStringLiteral(".parcel-cache"), L("Parcel cache")},
    };
    return names;
}

const QMap<QString, QString>& TempFileCleaner::cacheFileNames()
{
    static const QMap<QString, QString> names = {
        {QStringLiteral(".eslintcache"), L("ESLint cache")},
        {QStringLiteral(".stylelintcache"), L("Stylelint cache")},
    };
    return names;
}

const QSet<QString>& TempFileCleaner::skippedFolderNames()
{
    static const QSet<QString> names = {
        QStringLiteral(".git"),  QStringLiteral(".svn"),   QStringLiteral(".hg"),
        QStringLiteral("venv"),  QStringLiteral(".venv"),  QStringLiteral("Pods"),
        QStringLiteral(".build"), QStringLiteral("DerivedData"), QStringLiteral("node_modules"),
    };
    return names;
}

// The first rule that fits wins, so specific rules must stay above general ones: "npm-debug.log"
// is a package manager log with high confidence, and would be a plain log file with medium
// confidence if the last rule came first.
std::optional<TempFileCleaner::Match> TempFileCleaner::match(const QString& name, const QString& parent,
                                                              bool isDirectory, qint64 sizeBytes)
{
    const QString lower = name.toLower();
    if (isDirectory) {
        if (const auto label = cacheFolderNames().constFind(name); label != cacheFolderNames().constEnd())
            return Match{TempFileKind::cacheFolder, *label, CleanupConfidence::high};
        // These names are too common to match alone: ".cache" counts directly inside node_modules,
        // but not in a home folder.
        const QString parentName = lastComponent(parent);
        if (name == QLatin1String(".cache") && parentName == QLatin1String("node_modules"))
            return Match{TempFileKind::cacheFolder, L("Build tool cache in node_modules"), CleanupConfidence::high};
        if (name == QLatin1String("cache") && parentName == QLatin1String(".next"))
            return Match{TempFileKind::cacheFolder, L("Next.js build cache"), CleanupConfidence::high};
        // The length test refuses a folder called just ".download", which has no download name in
        // front.
        if (lower.endsWith(kSafariDownloadSuffix) && characters(lower) > characters(kSafariDownloadSuffix))
            return Match{TempFileKind::partialDownload, L("Unfinished Safari download"), CleanupConfidence::medium};
        return std::nullopt;
    }

    // Files, yet reported as cacheFolder, which gives them that kind's minimum age of 0.
    if (const auto label = cacheFileNames().constFind(name); label != cacheFileNames().constEnd())
        return Match{TempFileKind::cacheFolder, *label, CleanupConfidence::high};
    if (name == QLatin1String(".DS_Store"))
        return Match{TempFileKind::finderLeftover, L("Finder window settings"), CleanupConfidence::high};
    for (const char* thumbnail : kThumbnailNames) {
        if (lower == QLatin1String(thumbnail))
            return Match{TempFileKind::finderLeftover, L("Windows thumbnail cache"), CleanupConfidence::high};
    }
    // A larger "~$" file is not a lock file but still meets the later rules: "~$a.tmp" with 5000
    // bytes ends up as a temporary file.
    if (name.startsWith(QLatin1String("~$")) && sizeBytes <= officeLockMaxBytes)
        return Match{TempFileKind::lockAndSwap, L("Microsoft Office lock file"), CleanupConfidence::high};
    if (name.startsWith(QLatin1String(".~lock.")) && name.endsWith(u'#'))
        return Match{TempFileKind::lockAndSwap, L("LibreOffice lock file"), CleanupConfidence::high};
    // The leading dot is required: ".notes.txt.swp" is taken for a swap file, "notes.swp" is not.
    if (name.startsWith(u'.')) {
        for (const char* suffix : kSwapSuffixes) {
            if (lower.endsWith(QLatin1String(suffix))) {
                return Match{TempFileKind::lockAndSwap, L("Vim swap file (may contain unsaved changes after a crash)"),
                             CleanupConfidence::medium};
            }
        }
    }
    if (lower.endsWith(QLatin1String(".tmp")) || lower.endsWith(QLatin1String(".temp")))
        return Match{TempFileKind::temporaryFile, L("Temporary file"), CleanupConfidence::high};
    for (const char* suffix : kDownloadSuffixes) {
        const QLatin1String text(suffix);
        if (!lower.endsWith(text))
            continue;
        // Only the first suffix the name ends with decides; a name that is
        // nothing but the suffix goes on to the log rules.
        if (characters(lower) > text.size())
            return Match{TempFileKind::partialDownload, L("Unfinished download"), CleanupConfidence::medium};
        break;
    }
    for (const char* prefix : kDebugLogPrefixes) {
        if (lower.startsWith(QLatin1String(prefix)))
            return Match{TempFileKind::oldLog, L("Package manager debug log"), CleanupConfidence::high};
    }
    for (const char* prefix : kCrashLogPrefixes) {
        if (lower.startsWith(QLatin1String(prefix)) && lower.endsWith(kLogSuffix))
            return Match{TempFileKind::oldLog, L("Java crash log"), CleanupConfidence::high};
    }
    // Takes a number or one archive ending after ".log.": "app.log.3" and "app.log.gz" match,
    // "app.log.3.gz" does not. The static object compiles the pattern only once.
    static const QRegularExpression rotated(QStringLiteral("\\.log\\.(\\d+|gz|bz2|old)$"));
    if (rotated.match(lower).hasMatch())
        return Match{TempFileKind::oldLog, L("Rotated (archived) log"), CleanupConfidence::high};
    if (lower.endsWith(kLogSuffix) && characters(lower) >= kLogNameMinLength)
        return Match{TempFileKind::oldLog, L("Log file"), CleanupConfidence::medium};
    return std::nullopt;
}

JunkScanner::AllocatedSize TempFileCleaner::measure(const QString& folder)
{
    // Without a stop token the measurement always runs to its end.
    return JunkScanner::measure(folder);
}

// Runs from cheap to costly: only an entry that passes name, owner and age is measured, which for
// a folder means reading its whole content.
TempFileCleaner::Evaluation TempFileCleaner::evaluate(const QString& path, const QDateTime& now) const
{
    struct stat status {};
    // An entry that has vanished since it was listed gives the same verdict as one without a rule.
    // Links fail the type test below, since lstat reports the link itself.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return Evaluation::noMatch();
    const bool isDirectory = S_ISDIR(status.st_mode);
    if (!isDirectory && !S_ISREG(status.st_mode))
        return Evaluation::noMatch();
    // Applies the rules afresh with the real size and parent, so the verdict does not depend on
    // what visit() passed to match().
    const std::optional<Match> rule = match(lastComponent(path), parentOf(path), isDirectory, qint64(status.st_size));
    if (!rule)
        return Evaluation::noMatch();
    // Checked after the rules, so the not-owned count covers only entries that would otherwise
    // have been candidates.
    if (status.st_uid != ::getuid())
        return Evaluation::notOwned();

    const qint64 modifiedSeconds = qint64(status.st_mtim.tv_sec);
    // The fraction of the modification second is dropped, so an entry can look up to a second
    // older than it is: modified at 999.9 s and seen at 1000.5 s, it has an age of 1.5 s instead
    // of 0.6 s.
    const double age = double(now.toMSecsSinceEpoch() - modifiedSeconds * 1000) / 1000.0;
    // An age equal to the minimum is enough. A modification time in the future gives a negative
    // age, which is too recent even for kinds with a minimum of 0.
    if (age < minimumAge(rule->kind, m_options))
        return Evaluation::tooRecent();

    TempFileItem item;
    item.path = path;
    item.kind = rule->kind;
    item.modified = wholeSeconds(modifiedSeconds);
    item.isDirectory = isDirectory;
    item.reason = rule->reason;
    item.confidence = rule->confidence;
    if (isDirectory) {
        const JunkScanner::AllocatedSize size = measure(path);
        item.sizeBytes = size.bytes;
        item.fileCount = size.files;
    } else {
        // st_blocks counts units of 512 bytes whatever the block size of the file system: 8 blocks
        // are 4096 bytes. This is the space taken on disk, which can differ from the file's
        // length.
        item.sizeBytes = qint64(status.st_blocks) * 512;
        item.fileCount = 1;
    }
    return Evaluation::offered(std::move(item));
}

// One scan: the state of the walk over all roots.
class TempFileCleaner::Walk {
public:
    Walk(const TempFileCleaner& cleaner, const QDateTime& now, const PauseGate* pause, const Progress& progress,
         const std::stop_token& stop)
        : m_cleaner(cleaner), m_now(now), m_pause(pause), m_progress(progress), m_stop(stop)
    {
    }

    // Moves the report out at the end, so a Walk serves for one run only.
    TempFileReport run()
    {
        QStringList roots = m_cleaner.m_authorizer.rootPaths();
        roots.removeDuplicates();
        std::sort(roots.begin(), roots.end());
        // Roots inside other roots are dropped, so that no entry is visited and offered twice.
        roots = FileScanner::outermostRoots(roots);
        if (roots.isEmpty())
            throw ToolError::noAuthorizedDirectories();

        m_report.roots = roots;
        for (const QString& root : roots) {
            // A protected root is passed over without being opened, but stays in the report's
            // roots and in the logged folder count.
            if (m_cleaner.m_protection.isProtected(root))
                continue;
            if (walkRoot(root))
                break;
        }
        m_cleaner.m_log->log(LogLevel::info, kLogCategory,
                             QStringLiteral("Found %1 temporary/cache item(s) in %2 folder(s)")
                                 .arg(m_report.items.size())
                                 .arg(roots.size()));
        m_report.scannedAt = m_now;
        return std::move(m_report);
    }

private:
    // Returns true when the item limit ended the walk.
    bool walkRoot(const QString& root)
    {
        prepareGuards(root);
        // Names and types decide; evaluate() reads the status of what is kept.
        TreeWalker walker;
        walker.typesOnly(true).onError([this](std::string_view, int, WalkFailure failure) {
            // An entry whose values cannot be read is passed over uncounted.
            if (failure != WalkFailure::readEntry)
                ++m_report.unreadableCount;
        });
        const std::string native = nativeOf(root);
        const TreeWalker::Outcome outcome =
            walker.walk(std::string_view(native), [this](const TreeEntry& entry) { return visit(entry); });
        if (!outcome.rootOpened)
            ++m_report.unreadableCount;
        return m_report.reachedLimit;
    }

    // The protected paths and excluded areas that can decide about entries
    // of `root`, so that each entry needs only byte comparisons. Entry paths
    // are the canonical root plus plain names (links are never followed),
    // so they are canonical themselves.
    void prepareGuards(const QString& root)
    {
        m_protectedInside.clear();
        // Protected paths outside this root are left out, as no entry of this walk can lie in
        // them; a root that is itself protected never gets here.
        for (const QString& path : m_cleaner.m_protection.protectedPaths()) {
            if (DirectoryAuthorizer::isDescendant(path, root))
                m_protectedInside.push_back(nativeOf(canonicalText(path)));
        }
        // The first excluded area that holds a path decides. One that holds
        // the root admits everything below it (the root lies inside it), so
        // only the areas inside the root listed before it can refuse.
        m_excludedInside.clear();
        // List order matters: for the root "/r" and the areas "/r/x", "/", "/r/y", the first is
        // kept, "/" holds the root and ends the loop, and "/r/y" is never applied.
        for (const QString& area : m_cleaner.m_authorizer.excludedPaths()) {
            if (DirectoryAuthorizer::isDescendant(root, area))
                break;
            if (DirectoryAuthorizer::isDescendant(area, root))
                m_excludedInside.push_back(ExcludedArea{area, nativeOf(canonicalText(area))});
        }
    }

    static QString canonicalText(const QString& path)
    {
        // Drops repeated and trailing slashes, so "/a//b/" becomes "/a/b", the form isInside()
        // needs for its byte comparison. "/" stays "/".
        return u'/' + path.split(u'/', Qt::SkipEmptyParts).join(u'/');
    }

    bool isProtected(std::string_view path) const
    {
        return std::any_of(m_protectedInside.begin(), m_protectedInside.end(),
                           [&](const std::string& area) { return isInside(path, area); });
    }

    bool isAuthorized(std::string_view path) const
    {
        for (const ExcludedArea& area : m_excludedInside) {
            if (!isInside(path, area.native))
                continue;
            // Admitted only through an authorised folder inside the area.
            const QString text = QString::fromUtf8(path.data(), qsizetype(path.size()));
            const QStringList& roots = m_cleaner.m_authorizer.rootPaths();
            return std::any_of(roots.begin(), roots.end(), [&](const QString& root) {
                return DirectoryAuthorizer::isDescendant(root, area.path)
                       && DirectoryAuthorizer::isDescendant(text, root);
            });
        }
        // No excluded area holds the path, and the walk began at an authorised root, so the entry
        // is admitted.
        return true;
    }

    bool isGuarded(std::string_view path) const { return isProtected(path) || !isAuthorized(path); }

    WalkAction visit(const TreeEntry& entry)
    {
        // Comes before every early return, so that even a long run of uninteresting entries can be
        // paused or cancelled.
        checkpoint(m_stop, m_pause);
        if (entry.type == EntryType::symlink)
            return WalkAction::proceed;
        const bool isDirectory = entry.type == EntryType::directory;
        // Skipping the children of a guarded folder spares the check for everything below it.
        if (isGuarded(entry.path))
            return isDirectory ? WalkAction::skipChildren : WalkAction::proceed;

        QString candidate;
        WalkAction action = WalkAction::proceed;
        if (isDirectory) {
            const QString path = entry.pathString();
            reportProgress(path);
            const QString name = entry.nameString();
            // A matching folder is offered as a whole and not entered, whatever the verdict below;
            // otherwise a ".tmp" file inside "__pycache__" would be listed and counted a second
            // time.
            if (match(name, parentOf(path), true, 0)) {
                candidate = path;
                action = WalkAction::skipChildren;
            } else if (name == QLatin1String("node_modules")) {
                action = WalkAction::skipChildren;
                // node_modules is not walked, so its cache folder is looked up directly. The
                // guards must be asked again for it, since this path never arrives as an entry of
                // its own.
                const QString cache = path + QStringLiteral("/.cache");
                const std::optional<EntryInfo> info = TreeWalker::stat(cache);
                if (info && info->type == EntryType::directory && !isGuarded(nativeOf(cache)))
                    candidate = cache;
            } else if (skippedFolderNames().contains(name) || name.startsWith(u'.')
                       || FileScanner::isBundleFolder(path)) {
                action = WalkAction::skipChildren;
            }
        } else if (entry.type == EntryType::regular) {
            // Most files match no rule: look at the name before reading
            // more. The walk gives no size: with 0 the Office lock rule lets
            // every "~$" name through, and evaluate() applies it to the real size.
            if (!mayMatchFile(entry.name) || !match(entry.nameString(), QString(), false, 0))
                return WalkAction::proceed;
            candidate = entry.pathString();
        }
        if (candidate.isEmpty())
            return action;

        const Evaluation verdict = m_cleaner.evaluate(candidate, m_now);
        switch (verdict.kind()) {
        case Evaluation::Kind::offered:
            m_report.items.append(*verdict.item());
            break;
        case Evaluation::Kind::tooRecent:
            ++m_report.skippedRecent;
            break;
        case Evaluation::Kind::notOwned:
            ++m_report.skippedNotOwned;
            break;
        // Not counted: the entry may have vanished meanwhile, or be a "~$" file that proved too
        // large for a lock file.
        case Evaluation::Kind::noMatch:
            break;
        }
        // Ends the walk as soon as the last allowed item is added, so reachedLimit is also set
        // when exactly maxItems items exist.
        if (m_report.items.size() >= m_cleaner.m_options.maxItems) {
            m_report.reachedLimit = true;
            return WalkAction::stop;
        }
        return action;
    }

    void reportProgress(const QString& folder)
    {
        if (!m_progress)
            return;
        // The throttle belongs to the Walk and not to a root, so the interval also holds across
        // the change from one root to the next.
        if (m_throttle.due())
            m_progress(folder, m_report.items.size());
    }

    struct ExcludedArea {
        QString path;
        std::string native;
    };

    // The cleaner, the progress callback and the stop token are held by reference and the gate by
    // pointer, so a Walk must not outlive the scan() call that made it.
    const TempFileCleaner& m_cleaner;
    // One moment for the whole scan, so all ages are measured against the same time however long
    // the walk takes.
    const QDateTime m_now;
    const PauseGate* m_pause;
    const Progress& m_progress;
    const std::stop_token& m_stop;
    TempFileReport m_report;
    std::vector<std::string> m_protectedInside;
    std::vector<ExcludedArea> m_excludedInside;
    ProgressThrottle m_throttle{std::chrono::milliseconds(TempFileCleaner::progressIntervalMs)};
};

TempFileReport TempFileCleaner::scan(const QDateTime& now, const PauseGate* pause, const Progress& progress,
                                     const std::stop_token& stop) const
{
    // Each call gets its own Walk, which keeps scan() const and leaves no state behind in the
    // cleaner.
    return Walk(*this, now, pause, progress, stop).run();
}

} // namespace velmora
