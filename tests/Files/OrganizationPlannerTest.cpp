/*
 * Plans moves for files in temporary home folders and checks which files are moved, where to and
 * under which name. Most tests go through Planning, which makes the usual folders on disk, wraps
 * hand-made files in a ScanResult and calls the planner with a fixed date. The planner avoids
 * names already on disk as well as those it has given out itself, so the same input yields other
 * destinations once a test has written a file or link. Two tests near the end take their files
 * from FileScanner instead, and one checks the JSON form of a planned move.
 */
#include "Files/FileScanner.h"
#include "Files/OrganizationPlanner.h"
#include "Platform/NativeName.h"

#include "Store/JsonCoding.h"
#include "Support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::TestFolder;

namespace {

// The middle of a year, far from any time zone's new year.
QDateTime midYear(int year)
{
    return QDateTime(QDate(year, 7, 1), QTime(12, 0), Qt::UTC);
}

// Describes a file without creating it. The size is a fixed 42, which later shows up in the
// planned move. A package is put into the category other whatever its name; the rest are
// classified by name. The folder is the direct parent and may lie deeper than the scan root.
ScannedFile looseFile(const QString& folder, const QString& name, const QString& root,
                      std::optional<QDateTime> created = std::nullopt, std::optional<QDateTime> modified = std::nullopt,
                      bool isPackage = false)
{
    const QString path = folder + u'/' + name;
    return ScannedFile(path, 42, isPackage ? FileCategory::other : FileCategories::classify(name), created, modified,
                       root, folder, isPackage);
}

// The rule is enabled and gets a fresh random id, so two rules made here are distinct even with
// equal names and conditions.
OrganizerRule rule(const QString& name, QList<RuleCondition> conditions, const QString& destination)
{
    OrganizerRule made;
    made.id = QUuid::createUuid();
    made.name = name;
    made.isEnabled = true;
    made.conditions = std::move(conditions);
    made.destination = destination;
    return made;
}

// Members are initialised in the order they are declared: folder has to come first because home
// and the mkdir calls use it, and home has to precede planner.
struct Planning {
    TestFolder folder;
    QString home = folder.home();
    QString desktop = folder.mkdir("home/Desktop");
    QString downloads = folder.mkdir("home/Downloads");
    QString documents = folder.mkdir("home/Documents");
    OrganizationPlanner planner{home};

    // Nothing is scanned here: the files are handed over as given and need not exist on disk.
    // Passing a date in 2025 instead of the current time keeps the plan independent of the day the
    // tests run.
    QList<PlannedMove> plan(const QStringList& roots, const QList<ScannedFile>& files,
                            const QList<OrganizerRule>& rules = {}, const QSet<QString>& excluding = {}) const
    {
        ScanResult scan;
        scan.roots = roots;
        scan.files = files;
        return planner.plan(scan, excluding, rules, midYear(2025));
    }
};

// Keeps the order of the plan, so comparing the result with a list checks the order of the moves
// too.
QStringList destinations(const QList<PlannedMove>& moves)
{
    QStringList out;
    for (const PlannedMove& move : moves)
        out.append(move.destination);
    return out;
}

} // namespace

TEST(OrganizationPlanner, MessyFoldersAreThoseARootReaches)
{
    Planning p;
    const QSet<QString> all = {p.desktop, p.downloads, p.documents};
    struct Case {
        const char* name;
        QStringList roots;
        QSet<QString> expected;
    };
    // A folder is reached when a root is that folder or one of its ancestors. A root below it does
    // not count, since "Downloads/Sub" yields nothing. Paths are compared by whole components:
    // "Downloads2" begins with "Downloads" but is a different folder.
    const Case cases[] = {
        {"the whole disk", {"/"}, all},
        {"the home folder", {p.home}, all},
        {"the home folder with a trailing slash", {p.home + "/"}, all},
        {"only Downloads", {p.downloads}, {p.downloads}},
        {"deeper than Downloads", {p.downloads + "/Sub"}, {}},
        {"another home folder", {p.folder.path() + "/other"}, {}},
        {"a sibling with a longer name", {p.home + "/Downloads2"}, {}},
        {"no roots", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.planner.messyFolders(c.roots), c.expected);
    }
}

TEST(OrganizationPlanner, OnlyLooseVisibleFilesOfMessyFoldersArePlanned)
{
    Planning p;
    const QString pictures = p.folder.mkdir("home/Pictures");
    // Each file but the first is left out for a different reason: inner.pdf sits in a subfolder,
    // .hidden.pdf starts with a dot, Tool.app is a package, keep.pdf is excluded by its path, and
    // Pictures is not a messy folder.
    const QList<ScannedFile> files = {
        looseFile(p.downloads, "report.pdf", p.home),
        looseFile(p.downloads + "/Sub", "inner.pdf", p.home),
        looseFile(p.downloads, ".hidden.pdf", p.home),
        looseFile(p.downloads, "Tool.app", p.home, std::nullopt, std::nullopt, true),
        looseFile(p.downloads, "keep.pdf", p.home),
        looseFile(pictures, "photo.jpg", p.home),
    };
    const QList<PlannedMove> moves = p.plan({p.home}, files, {}, {p.downloads + "/keep.pdf"});
    ASSERT_EQ(moves.size(), 1);
    // Without rules the category names the subfolder, which is made inside the folder the file
    // already lies in, and no rule name is recorded.
    EXPECT_EQ(moves[0], (PlannedMove{p.downloads + "/report.pdf", p.downloads + "/PDFs & Documents/report.pdf",
                                     FileCategory::documents, 42, std::nullopt}));
    EXPECT_EQ(moves[0].destinationFolder(), p.downloads + "/PDFs & Documents");

    // Being scanned directly does not make Pictures messy; a root only selects among the messy
    // folders.
    EXPECT_TRUE(p.plan({pictures}, {looseFile(pictures, "photo.jpg", pictures)}).isEmpty());
}

TEST(OrganizationPlanner, ImagesAndVideosGetAYearFolder)
{
    Planning p;
    // For a.jpg the creation year 2021 wins over the modification year 2023. b.jpg has only a
    // modification date and uses that. c.jpg has neither and goes straight into Images. e.pdf is
    // dated 2020 but gets no year folder, because its category has none.
    const QList<ScannedFile> files = {
        looseFile(p.downloads, "a.jpg", p.home, midYear(2021), midYear(2023)),
        looseFile(p.downloads, "b.jpg", p.home, std::nullopt, midYear(2022)),
        looseFile(p.downloads, "c.jpg", p.home),
        looseFile(p.downloads, "d.mov", p.home, midYear(2019)),
        looseFile(p.downloads, "e.pdf", p.home, midYear(2020)),
    };
    EXPECT_EQ(destinations(p.plan({p.downloads}, files)), (QStringList{
                                                              p.downloads + "/Images/2021/a.jpg",
                                                              p.downloads + "/Images/2022/b.jpg",
                                                              p.downloads + "/Images/c.jpg",
                                                              p.downloads + "/Videos/2019/d.mov",
                                                              p.downloads + "/PDFs & Documents/e.pdf",
                                                          }));
}

TEST(OrganizationPlanner, TheFirstMatchingRuleDecidesAlone)
{
    Planning p;
    const RuleCondition invoice = RuleCondition::nameContains("invoice");
    const QList<ScannedFile> files = {looseFile(p.desktop, "invoice.pdf", p.home)};
    struct Case {
        const char* name;
        QList<OrganizerRule> rules;
        QString destination;
        // Set only when a rule's destination was really used, not merely when a rule matched.
        std::optional<QString> ruleName;
    };
    // It has the same condition as the enabled rule after it, so only the flag can explain why it
    // is passed over.
    OrganizerRule disabled = rule("Off", {invoice}, "Off");
    disabled.isEnabled = false;
    // The search stops at the first enabled rule that matches, even if its destination cannot be
    // used. "Broken" matches but contains "..", so the file goes to the category folder without a
    // rule name and "Second" is never applied.
    const Case cases[] = {
        {"first of two", {rule("First", {invoice}, "Bills"), rule("Second", {invoice}, "Other")},
         p.desktop + "/Bills/invoice.pdf", QString("First")},
        {"unusable destination falls back to the category folder",
         {rule("Broken", {invoice}, "a/../b"), rule("Second", {invoice}, "Other")},
         p.desktop + "/PDFs & Documents/invoice.pdf", std::nullopt},
        {"disabled rules are passed over", {disabled, rule("On", {invoice}, "~/Sorted")},
         p.home + "/Sorted/invoice.pdf", QString("On")},
        {"no match", {rule("Photos", {RuleCondition::categoryIs(FileCategory::images)}, "Photos")},
         p.desktop + "/PDFs & Documents/invoice.pdf", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<PlannedMove> moves = p.plan({p.home}, files, c.rules);
        ASSERT_EQ(moves.size(), 1);
        EXPECT_EQ(moves[0].destination, c.destination);
        EXPECT_EQ(moves[0].ruleName, c.ruleName);
    }

    // The destination "." is the folder the file is already in. There is nothing to move, and the
    // matching rule also keeps the file from falling back to the category folder.
    EXPECT_TRUE(p.plan({p.home}, files, {rule("Stay", {invoice}, ".")}).isEmpty());
}

TEST(OrganizationPlanner, DestinationsAreUniqueInThePlanAndOnDisk)
{
    Planning p;
    // Two files of the same name from different folders, which the rule below sends into one
    // folder, so they compete for "a.txt".
    const QList<ScannedFile> files = {
        looseFile(p.downloads, "a.txt", p.home),
        looseFile(p.desktop, "a.txt", p.home),
    };
    const QList<OrganizerRule> rules = {rule("Texts", {RuleCondition::extensionIs({"txt"})}, "~/Texts")};
    const QString texts = p.home + "/Texts";

    const QList<PlannedMove> fresh = p.plan({p.home}, files, rules);
    ASSERT_EQ(fresh.size(), 2);
    // The input lists Downloads first but the plan starts with Desktop. Numbers are given out in
    // plan order, so the file from Desktop keeps the plain name and the one from Downloads becomes
    // "a (2).txt".
    EXPECT_EQ(fresh[0].source, p.desktop + "/a.txt");
    EXPECT_EQ(destinations(fresh), (QStringList{texts + "/a.txt", texts + "/a (2).txt"}));

    // The real file now holds "a.txt", so both planned names move up by one, to (2) and (3).
    p.folder.write("home/Texts/a.txt");
    EXPECT_EQ(destinations(p.plan({p.home}, files, rules)), (QStringList{texts + "/a (2).txt", texts + "/a (3).txt"}));

    // A dangling link holds its name as well.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(texts + "/a (2).txt").constData()), 0);
    // The target "nowhere" does not exist, so a check that follows links would report "a (2).txt"
    // as free. The names have to start at (3).
    EXPECT_EQ(destinations(p.plan({p.home}, files, rules)), (QStringList{texts + "/a (3).txt", texts + "/a (4).txt"}));
}

TEST(OrganizationPlanner, UniquePathNumbersFromTwo)
{
    const QSet<QString> taken = {"/f/photo.jpg", "/f/photo (2).jpg", "/f/archive.tar.gz", "/f/README", "/f/.env",
                                 "/f/a.", "/photo.jpg"};
    // The predicate stands in for the disk and the plan; uniquePath asks it about full paths, not
    // bare names.
    const auto isTaken = [&](const QString& path) { return taken.contains(path); };
    struct Case {
        const char* folder;
        const char* name;
        const char* expected;
    };
    // The number goes before the last extension and counts up until a path is free: "photo.jpg"
    // and "photo (2).jpg" are taken, which leaves (3). For "archive.tar.gz" only "gz" counts as
    // the extension. The leading dot of ".env" starts no extension, so the number goes at the end.
    // "a." loses its final dot when numbered. In the folder "/" the slash is not doubled.
    const Case cases[] = {
        {"/f", "free.jpg", "/f/free.jpg"},
        {"/f", "photo.jpg", "/f/photo (3).jpg"},
        {"/f", "archive.tar.gz", "/f/archive.tar (2).gz"},
        {"/f", "README", "/f/README (2)"},
        {"/f", ".env", "/f/.env (2)"},
        {"/f", "a.", "/f/a (2)"},
        {"/", "photo.jpg", "/photo (2).jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OrganizationPlanner::uniquePath(c.folder, c.name, isTaken), QString::fromUtf8(c.expected));
    }
}

TEST(PlannedMove, JsonLeavesOutAMissingRuleNameAndReadsStrictly)
{
    const PlannedMove plain{"/d/a.jpg", "/d/Images/a.jpg", FileCategory::images, 12, std::nullopt};
    const QJsonObject json = plain.toJson();
    // The ruleName key is absent altogether, not written as null.
    EXPECT_EQ(json, (QJsonObject{{"source", "/d/a.jpg"},
                                 {"destination", "/d/Images/a.jpg"},
                                 {"category", "images"},
                                 {"sizeBytes", 12}}));
    EXPECT_EQ(PlannedMove::fromJson(json), plain);

    const PlannedMove ruled{"/d/x.stl", "/d/3D/x.stl", FileCategory::cad3D, 5, QString("3D prints")};
    EXPECT_EQ(ruled.toJson().value("ruleName").toString(), QStringLiteral("3D prints"));
    // The category is stored under its own JSON name, which differs from the enumerator cad3D.
    EXPECT_EQ(ruled.toJson().value("category").toString(), QStringLiteral("cad_3d"));
    EXPECT_EQ(PlannedMove::fromJson(ruled.toJson()), ruled);

    struct Case {
        const char* name;
        QJsonObject object;
        DecodingError::Kind kind;
    };
    QJsonObject noSource = json;
    noSource.remove("source");
    QJsonObject badCategory = json;
    // This is text, as required, but names no known category. It therefore counts as corrupt data,
    // while the two changes below have the wrong JSON type.
    badCategory["category"] = "pictures";
    QJsonObject textSize = json;
    textSize["sizeBytes"] = "12";
    QJsonObject numberRule = json;
    // The member may be missing, but once it is there it must be text; a number is not taken as
    // "no rule".
    numberRule["ruleName"] = 3;
    const Case cases[] = {
        {"missing source", noSource, DecodingError::Kind::keyNotFound},
        {"unknown category", badCategory, DecodingError::Kind::dataCorrupted},
        {"size as text", textSize, DecodingError::Kind::typeMismatch},
        {"rule name as number", numberRule, DecodingError::Kind::typeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PlannedMove::fromJson(c.object);
            ADD_FAILURE() << "read without error";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
    }
}

// Many files into one folder: the names already there (a dangling link and a
// name that is not UTF-8 too) are taken, also when the folder is reached
// through a link.
TEST(OrganizationPlanner, ManyFilesIntoOneFolderAvoidEveryNameAlreadyThere)
{
    // The second round makes home/Texts a link to a folder elsewhere, so names have to be found
    // through the link.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "through a link" : "a plain folder");
        Planning p;
        // The byte 0xff never occurs in valid UTF-8. NativeName turns the raw name into a QString
        // that can be planned with and compared like the others.
        const QString odd = NativeName::decode(QByteArray("odd\xff.txt"));
        QList<ScannedFile> files;
        for (int index = 0; index < 40; ++index)
            files.append(looseFile(p.downloads, QStringLiteral("n%1.txt").arg(index), p.home));
        files.append(looseFile(p.downloads, odd, p.home));
        // The folder that really holds the existing files. The rule's destination is home/Texts in
        // both rounds, directly or by way of the link.
        const QString held = linked ? p.folder.mkdir("elsewhere") : p.home + "/Texts";
        if (linked)
            ASSERT_EQ(::symlink(QFile::encodeName(held).constData(), QFile::encodeName(p.home + "/Texts").constData()), 0);
        else
            p.folder.mkdir("home/Texts");
        // The temporary QFile creates an empty file and closes it again when it is destroyed at
        // the end of the statement.
        QFile(held + "/n3.txt").open(QIODevice::WriteOnly);
        ASSERT_EQ(::symlink("nowhere", QFile::encodeName(held + "/n30.txt").constData()), 0);
        // Opened with raw bytes through the system call, so that the name on disk really contains
        // the single byte 0xff.
        const int fd = ::open((NativeName::encode(held) + "/odd\xff.txt").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);

        const QList<OrganizerRule> rules = {rule("Texts", {RuleCondition::extensionIs({"txt"})}, "~/Texts")};
        const QList<PlannedMove> moves = p.plan({p.home}, files, rules);
        // A taken name leads to a new number, never to a dropped file: all 41 are planned.
        ASSERT_EQ(moves.size(), files.size());
        for (const PlannedMove& move : moves) {
            // Skips the folder and the slash after it, which leaves the bare file name.
            const QString name = move.source.mid(p.downloads.size() + 1);
            const bool taken = name == "n3.txt" || name == "n30.txt" || name == odd;
            // Cutting off the four characters of ".txt" turns "n3.txt" into "n3 (2).txt". Names
            // such as "n31.txt" must stay as they are, although they begin like a taken one.
            const QString expected = taken ? name.chopped(4) + " (2).txt" : name;
            // The destination keeps the path through home/Texts even when that is a link; it is
            // not replaced by the folder the link leads to.
            EXPECT_EQ(move.destination, p.home + "/Texts/" + expected) << qPrintable(name);
        }
    }
}

TEST(OrganizationPlanner, LinuxInstallersGoToInstallersAndLaunchersStayWhereTheyAre)
{
    Planning p;
    struct Case {
        const char* file;         // under the home folder
        const char* destination;  // under the home folder; empty: not planned
    };
    // Launchers are recognised by their last extension in any letter case and in any messy folder,
    // so "Terminal.DESKTOP" stays put. "notes.desktop.txt" ends in "txt" and is planned as an
    // ordinary document.
    const Case cases[] = {
        {"Downloads/code_1.85_amd64.deb", "Downloads/Installers/code_1.85_amd64.deb"},
        {"Downloads/fusion-release-39.noarch.rpm", "Downloads/Installers/fusion-release-39.noarch.rpm"},
        {"Downloads/Obsidian-1.5.3.AppImage", "Downloads/Installers/Obsidian-1.5.3.AppImage"},
        {"Downloads/org.gimp.GIMP.flatpakref", "Downloads/Installers/org.gimp.GIMP.flatpakref"},
        {"Desktop/firefox_3836.snap", "Desktop/Installers/firefox_3836.snap"},
        {"Desktop/setup.exe", "Desktop/Installers/setup.exe"},
        {"Desktop/Obsidian.desktop", ""},
        {"Desktop/Terminal.DESKTOP", ""},
        {"Downloads/notes.desktop", ""},
        {"Desktop/notes.desktop.txt", "Desktop/PDFs & Documents/notes.desktop.txt"},
    };
    // Every file gets the text of a launcher, even the packages and the text file, so only the
    // name can tell them apart.
    for (const Case& c : cases)
        p.folder.write(QStringLiteral("home/") + c.file, "[Desktop Entry]\nType=Application\nExec=true\n");

    const ScanResult scan = FileScanner(p.home).scan({p.home});
    // The scanner reports the launchers as well, so it is the planner that leaves them out.
    ASSERT_EQ(scan.files.size(), qsizetype(std::size(cases)));
    const QList<PlannedMove> moves = p.planner.plan(scan, {}, {}, midYear(2025));
    QHash<QString, QString> planned;
    for (const PlannedMove& move : moves)
        planned.insert(move.source, move.destination);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // An unplanned file expects an empty string, which is also what the lookup below gives for
        // a source missing from the hash.
        const QString expected = *c.destination ? p.home + u'/' + QString::fromUtf8(c.destination) : QString();
        EXPECT_EQ(planned.value(p.home + u'/' + QString::fromUtf8(c.file)), expected);
    }
    // Ten files less the three launchers. The count also catches moves of files that are not in
    // the table.
    EXPECT_EQ(moves.size(), 7);
}

TEST(OrganizationPlanner, TheFoldersXdgUserDirsNamesAreTheMessyOnes)
{
    // Planning is not used here: it would build its planner before user-dirs.dirs could be
    // written, and create the English folders too.
    TestFolder folder;
    const QString home = folder.home();
    // "$HOME" is literal text in this file. The folders expected below lie in the test's home, so
    // it has to be resolved against the home given to the planner.
    folder.write(QStringLiteral("home/.config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Работен плот\"\n"
                                                                "XDG_DOWNLOAD_DIR=\"$HOME/Изтегляния\"\n"
                                                                "XDG_DOCUMENTS_DIR=\"$HOME/Документи\"\n");
    folder.write(QStringLiteral("home/Изтегляния/report.pdf"), "x");
    folder.write(QStringLiteral("home/Работен плот/photo.png"), "x");
    folder.write(QStringLiteral("home/Документи/notes.txt"), "x");
    // English folders of the same home are no longer the user's.
    folder.write(QStringLiteral("home/Downloads/old.pdf"), "x");
    folder.write(QStringLiteral("home/Desktop/old.png"), "x");

    const OrganizationPlanner planner(home);
    EXPECT_EQ(planner.messyFolders({home}),
              (QSet<QString>{home + QStringLiteral("/Работен плот"), home + QStringLiteral("/Изтегляния"),
                             home + QStringLiteral("/Документи")}));
    const ScanResult scan = FileScanner(home).scan({home});
    // The two files in the English folders are scanned too, so their absence from the plan is due
    // to the planner's choice of messy folders.
    ASSERT_EQ(scan.files.size(), 5);
    QHash<QString, QString> planned;
    for (const PlannedMove& move : planner.plan(scan, {}, {}, midYear(2025)))
        planned.insert(move.source, move.destination);
    // The photo has just been written, so its year folder comes from today's date and not from the
    // 2025 passed to plan. The PDF and the text file get no year.
    const QString year = QString::number(QDateTime::currentDateTime().date().year());
    EXPECT_EQ(planned, (QHash<QString, QString>{
                           {home + QStringLiteral("/Изтегляния/report.pdf"),
                            home + QStringLiteral("/Изтегляния/PDFs & Documents/report.pdf")},
                           {home + QStringLiteral("/Работен плот/photo.png"),
                            home + QStringLiteral("/Работен плот/Images/") + year + QStringLiteral("/photo.png")},
                           {home + QStringLiteral("/Документи/notes.txt"),
                            home + QStringLiteral("/Документи/PDFs & Documents/notes.txt")},
                       }));
}
