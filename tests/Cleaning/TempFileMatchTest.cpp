/*
 * Checks how names of files and folders are turned into a kind, reason and confidence, and how
 * found items are totalled and grouped. A table of names drives TempFileCleaner::match() directly:
 * parent path, folder flag and size are plain arguments, so none of the entries has to exist on
 * disk. The other tests cover the raw names of TempFileKind and the sums and ordering in
 * TempFileReport, with items built in memory. The tests share no changeable state and can run in
 * any order.
 */
#include "Cleaning/TempFileCleaner.h"
#include "Cleaning/TempFileReport.h"
#include "Store/Localization.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// One row holds the four arguments of match() and the answer expected from it. The label is there
// only to identify the row in a failure message.
struct MatchCase {
    const char* label;
    const char* name;
    const char* parent;
    bool isDirectory;
    qint64 size;
    // Empty means that no rule may take the name. The reason and confidence of such a row are
    // placeholders that the test never compares.
    std::optional<TempFileKind> kind;
    const char* reason;
    CleanupConfidence confidence;
};

constexpr auto H = CleanupConfidence::high;
constexpr auto M = CleanupConfidence::medium;
constexpr auto none = std::nullopt;

// Rows come in pairs or small groups, where a near miss beside a hit pins the edge of a rule. For
// instance "~$report.docx" matches at 4096 bytes and not at 4097, while "~$notes.tmp" with 5000
// bytes misses the lock rule but is still taken by the .tmp rule. ".cache" counts under
// "/p/node_modules" but not under "/p/src", so the parent path matters as well as the name.
const MatchCase kCases[] = {
    {"D1 python cache", "__pycache__", "/p", true, 0, TempFileKind::cacheFolder, "Python bytecode cache", H},
    {"D1 case-sensitive", "__PYCACHE__", "/p", true, 0, none, "", H},
    {"D1 parcel", ".parcel-cache", "/p", true, 0, TempFileKind::cacheFolder, "Parcel cache", H},
    {"D2 node_modules cache", ".cache", "/p/node_modules", true, 0, TempFileKind::cacheFolder,
     "Build tool cache in node_modules", H},
    {"D2 elsewhere", ".cache", "/p/src", true, 0, none, "", H},
    {"D3 next cache", "cache", "/p/.next", true, 0, TempFileKind::cacheFolder, "Next.js build cache", H},
    {"D3 elsewhere", "cache", "/p/next", true, 0, none, "", H},
    {"D4 safari download", "Film.mov.download", "/d", true, 0, TempFileKind::partialDownload,
     "Unfinished Safari download", M},
    {"D4 upper case", "A.DOWNLOAD", "/d", true, 0, TempFileKind::partialDownload, "Unfinished Safari download", M},
    {"D4 only the suffix", ".download", "/d", true, 0, none, "", H},
    {"folder named like a temp file", "x.tmp", "/d", true, 0, none, "", H},
    {"F1 eslint", ".eslintcache", "/p", false, 10, TempFileKind::cacheFolder, "ESLint cache", H},
    {"F1 folder of that name", ".eslintcache", "/p", true, 0, none, "", H},
    {"F2 DS_Store", ".DS_Store", "/d", false, 10, TempFileKind::finderLeftover, "Folder view settings", H},
    {"F2 case-sensitive", ".ds_store", "/d", false, 10, none, "", H},
    {"F3 thumbs any case", "Thumbs.DB", "/d", false, 10, TempFileKind::finderLeftover, "Windows thumbnail cache", H},
    {"F3 vista", "ehthumbs_vista.db", "/d", false, 10, TempFileKind::finderLeftover, "Windows thumbnail cache", H},
    {"F4 office lock at the limit", "~$report.docx", "/d", false, 4096, TempFileKind::lockAndSwap,
     "Microsoft Office lock file", H},
    {"F4 one byte over", "~$report.docx", "/d", false, 4097, none, "", H},
    {"F4 too big falls through", "~$notes.tmp", "/d", false, 5000, TempFileKind::temporaryFile, "Temporary file", H},
    {"F5 libreoffice", ".~lock.budget.ods#", "/d", false, 80, TempFileKind::lockAndSwap, "LibreOffice lock file", H},
    {"F5 without the hash", ".~lock.budget.ods", "/d", false, 80, none, "", H},
    {"F6 vim swap", ".notes.txt.swp", "/d", false, 80, TempFileKind::lockAndSwap,
     "Vim swap file (may contain unsaved changes after a crash)", M},
    {"F6 upper case", ".A.SWO", "/d", false, 80, TempFileKind::lockAndSwap,
     "Vim swap file (may contain unsaved changes after a crash)", M},
    {"F6 not hidden", "notes.swp", "/d", false, 80, none, "", H},
    {"F7 tmp upper", "DATA.TMP", "/d", false, 1, TempFileKind::temporaryFile, "Temporary file", H},
    {"F7 temp", "x.temp", "/d", false, 1, TempFileKind::temporaryFile, "Temporary file", H},
    {"F8 part", "movie.part", "/d", false, 1, TempFileKind::partialDownload, "Unfinished download", M},
    {"F8 only the suffix", ".part", "/d", false, 1, none, "", H},
    {"F8 crdownload", "Setup.CRDOWNLOAD", "/d", false, 1, TempFileKind::partialDownload, "Unfinished download", M},
    {"F8 file .download", "a.download", "/d", false, 1, TempFileKind::partialDownload, "Unfinished download", M},
    {"F8 suffix only then log rule", ".partial", "/d", false, 1, none, "", H},
    {"F9 npm debug", "npm-debug.log.12345", "/d", false, 1, TempFileKind::oldLog, "Package manager debug log", H},
    {"F9 upper", "Yarn-Error.log", "/d", false, 1, TempFileKind::oldLog, "Package manager debug log", H},
    {"F10 java crash", "hs_err_pid4242.log", "/d", false, 1, TempFileKind::oldLog, "Java crash log", H},
    {"F10 without .log", "hs_err_pid4242.txt", "/d", false, 1, none, "", H},
    {"F11 rotated number", "syslog.log.1", "/d", false, 1, TempFileKind::oldLog, "Rotated (archived) log", H},
    {"F11 rotated gz upper", "APP.LOG.GZ", "/d", false, 1, TempFileKind::oldLog, "Rotated (archived) log", H},
    {"F11 rotated old", "a.log.old", "/d", false, 1, TempFileKind::oldLog, "Rotated (archived) log", H},
    {"F11 not at the end", "a.log.1.txt", "/d", false, 1, none, "", H},
    {"F12 log", "server.log", "/d", false, 1, TempFileKind::oldLog, "Log file", M},
    {"F12 shortest", "a.log", "/d", false, 1, TempFileKind::oldLog, "Log file", M},
    {"F12 only the suffix", ".log", "/d", false, 1, none, "", H},
    {"non-Latin temp", "Отчёт.TMP", "/d", false, 1, TempFileKind::temporaryFile, "Temporary file", H},
    {"non-Latin log", "журнал.log", "/d", false, 1, TempFileKind::oldLog, "Log file", M},
    {"one grapheme before the suffix", "é.part", "/d", false, 1, TempFileKind::partialDownload,
     "Unfinished download", M},
    {"ordinary document", "report.docx", "/d", false, 1, none, "", H},
};

} // namespace

TEST(TempFileCleanerMatch, NameRules)
{
    for (const MatchCase& c : kCases) {
        // All rows run inside one test, so the label has to travel with each failure to show which
        // row it came from.
        SCOPED_TRACE(c.label);
        // The names are decoded as UTF-8 because some rows hold Cyrillic or accented letters,
        // which a Latin-1 conversion would garble.
        const auto result = TempFileCleaner::match(QString::fromUtf8(c.name), QString::fromUtf8(c.parent),
                                                   c.isDirectory, c.size);
        if (!c.kind) {
            // The streamed message is evaluated only when the expectation fails, which is when a
            // value is present, so reading result->kind here does not touch an empty optional.
            EXPECT_FALSE(result.has_value()) << toRaw(result->kind).toStdString();
            continue;
        }
        // A missing match ends the whole test here, because the lines below dereference the
        // result. Rows after the failing one are then not checked.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->kind, *c.kind);
        // The expected text goes through L() as well, so the table can hold the plain source
        // string and the comparison is made on the localized one.
        EXPECT_EQ(result->reason, L(c.reason));
        EXPECT_EQ(result->confidence, c.confidence);
    }
}

TEST(TempFileKind, RawValuesAndOrder)
{
    EXPECT_EQ(fromRaw<TempFileKind>(QStringLiteral("cacheFolder")), TempFileKind::cacheFolder);
    // Raw names are compared with their exact case: a capital first letter gives no value rather
    // than the nearest kind.
    EXPECT_EQ(fromRaw<TempFileKind>(QStringLiteral("CacheFolder")), std::nullopt);
    // The match table above expects each of these six kinds at least once, so a new kind needs
    // rows there as well as a new count here.
    EXPECT_EQ(allCases<TempFileKind>().size(), 6);
    EXPECT_EQ(title(TempFileKind::oldLog), QStringLiteral("Leftover logs"));
}

TEST(TempFileReport, GroupsInKindOrderLargestFirstStable)
{
    // Sets only the fields that totals and grouping are tested on. The rest keep their defaults,
    // so items made here differ in path, kind and size alone.
    auto item = [](const char* path, TempFileKind kind, qint64 size) {
        TempFileItem i;
        i.path = QString::fromLatin1(path);
        i.kind = kind;
        i.sizeBytes = size;
        return i;
    };
    TempFileReport report;
    // An empty report is a valid one: the total is zero and there are no groups, not one empty
    // group per kind.
    EXPECT_EQ(report.totalBytes(), 0);
    EXPECT_TRUE(report.byKind().isEmpty());

    report.items = {item("/a", TempFileKind::cacheFolder, 5), item("/b", TempFileKind::oldLog, 10),
                    item("/c", TempFileKind::oldLog, 20), item("/d", TempFileKind::oldLog, 10),
                    item("/e", TempFileKind::temporaryFile, 1)};
    // 5 + 10 + 20 + 10 + 1 = 46, summed over the items of every kind.
    EXPECT_EQ(report.totalBytes(), 46);
    const QList<TempFileGroup> groups = report.byKind();
    // Three of the six kinds have items, so three groups are expected. The assertion must stop the
    // test on a mismatch because the groups are indexed next.
    ASSERT_EQ(groups.size(), 3);
    // The group order follows the kinds and not the input: "/e" was added last, yet its kind comes
    // first.
    EXPECT_EQ(groups[0].kind, TempFileKind::temporaryFile);
    EXPECT_EQ(groups[1].kind, TempFileKind::oldLog);
    EXPECT_EQ(groups[2].kind, TempFileKind::cacheFolder);
    QStringList order;
    for (const TempFileItem& i : groups[1].items)
        order.append(i.path);
    // "/c" leads with 20 bytes. "/b" and "/d" tie at 10 and must keep the order in which they were
    // added, which an unstable sort would not guarantee.
    EXPECT_EQ(order, (QStringList{"/c", "/b", "/d"}));

    TempFileItem a = item("/x", TempFileKind::oldLog, 1);
    TempFileItem b = a;
    // Equality takes the reason into account while id() does not, so an item whose description
    // changes keeps its identity.
    b.reason = QStringLiteral("other");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), b.id());
}
