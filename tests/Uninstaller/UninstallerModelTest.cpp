/*
 * Drives UninstallerModel from listing to trashing over real files in a test home, and checks both
 * what the model reports and what is left on disk. Most tests follow one path: write files, build
 * the model, list and measure, select an application or load orphans, remove, wait until
 * removing() is false, then look at the message, the records and the Trash. Listing, measuring,
 * searching and removing finish later than the call that starts them, so results are read only
 * after a wait. Hooks bring about the refusals, races and swaps that plain files cannot.
 */
#include "Uninstaller/UninstallerModel.h"

#include "Store/CountedText.h"
#include "Uninstaller/UninstallerFixture.h"

#include "Platform/FileTrashing.h"
#include "Platform/RunningApplications.h"
#include "Platform/SystemTrash.h"
#include "Store/ByteCountFormatter.h"
#include "Store/ConversationStore.h"
#include "Store/Localization.h"
#include "Store/SavingsLedger.h"
#include "Support/AppFixture.h"
#include "Support/TaskGate.h"
#include "Support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace velmora;
using namespace velmora::app;
using namespace velmora::test;


TEST(UninstallerModelTest, SortAndSearch)
{
    UninstallerFixture f;
    const QString anna = f.appImage(QStringLiteral("Anna.AppImage"));
    const QString dora = f.appImage(QStringLiteral("Dora.AppImage"));
    f.entry(QStringLiteral("org.example.Bert"), QStringLiteral("Bert"), QByteArray(8000, '#'));
    const QString cleo = f.entry(QStringLiteral("net.other.Cleo"), QStringLiteral("Cleo"));
    // Dora's access time is older than Anna's, so by last use Dora comes before Anna. Bert and
    // Cleo keep the times of their writing and lead the list as never opened.
    setTimes(anna, 2'000'000'000, 1'000'000'000);
    setTimes(dora, 1'900'000'000, 1'000'000'000);
    f.gate->heldPath = cleo;
    // A measured size of 0 has to differ from no size at all: by size, Anna with 0 bytes still
    // stands above Cleo and Dora, which have no size yet.
    f.gate->fixed.insert(anna, 0);

    const std::unique_ptr<UninstallerModel> model = f.uninstaller();
    model->reload();
    // Anna and Bert are measured; Cleo waits at the gate and Dora behind it.
    ASSERT_TRUE(waitFor([&] { return model->sizes().size() == 2; }, patienceMs));
    // apps() stays in name order whatever sort is set later, so index 1 is Bert here and in the
    // total below.
    ASSERT_EQ(names(model->apps()), (QStringList{"Anna", "Bert", "Cleo", "Dora"}));
    EXPECT_GT(model->sizes().value(model->apps()[1].id()), 0);

    struct Case {
        const char* name;
        UninstallerModel::Sort sort;
        QString search;
        QStringList expected;
    };
    // The search looks at name and identifier and ignores case: "EXAMPLE" finds Bert through
    // org.example.Bert. Spaces and tabs at the ends are cut, but a line break stays part of the
    // text, so "Bert\n" matches nothing.
    const Case cases[] = {
        {"by size: measured first, 0 bytes above the unmeasured", UninstallerModel::Sort::size, {},
         {"Bert", "Anna", "Cleo", "Dora"}},
        {"by name", UninstallerModel::Sort::name, {}, {"Anna", "Bert", "Cleo", "Dora"}},
        {"by last use: never opened first", UninstallerModel::Sort::lastUsed, {}, {"Bert", "Cleo", "Dora", "Anna"}},
        {"spaces only", UninstallerModel::Sort::name, QStringLiteral(" \t "), {"Anna", "Bert", "Cleo", "Dora"}},
        {"trimmed, any case", UninstallerModel::Sort::name, QStringLiteral("  bERt "), {"Bert"}},
        {"identifier fragment", UninstallerModel::Sort::name, QStringLiteral("EXAMPLE"), {"Bert"}},
        {"a line break is not trimmed", UninstallerModel::Sort::name, QStringLiteral("Bert\n"), {}},
        {"no match", UninstallerModel::Sort::size, QStringLiteral("zzz"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->setSort(c.sort);
        model->setSearch(c.search);
        EXPECT_EQ(names(model->visibleApps()), c.expected);
    }
    // The total adds up only what is measured: Anna's 0 plus Bert's size, with nothing for Cleo
    // and Dora.
    EXPECT_EQ(model->totalAppsBytes(), model->sizes().value(model->apps()[1].id()));

    // The held measurement must be let go before the test ends, because destroying the model waits
    // for a measurement that is still running.
    f.gate->release();
    ASSERT_TRUE(waitFor([&] { return model->sizes().size() == 4; }, patienceMs));
}

TEST(UninstallerModelTest, RefreshDropsADeletedAppWithItsSizeAndSelection)
{
    UninstallerFixture f;
    const QString gone = f.entry(QStringLiteral("org.example.Gone"), QStringLiteral("Gone"));
    f.entry(QStringLiteral("org.example.Stays"), QStringLiteral("Stays"));
    const std::unique_ptr<UninstallerModel> model = f.uninstaller();
    listAndMeasure(*model);
    // An application known by its desktop entry has the entry's path as its identifier, which is
    // why the path returned by entry() can be selected.
    select(*model, gone);
    ASSERT_TRUE(model->selectedApp());

    ASSERT_TRUE(QFile::remove(gone));
    model->reload();
    model->reload(); // ignored while the first runs
    ASSERT_TRUE(waitFor([&] { return !model->loadingApps(); }, patienceMs));
    EXPECT_EQ(names(model->apps()), QStringList{"Stays"});
    EXPECT_FALSE(model->sizes().contains(gone));
    // The selection must not outlive its application, and the leftovers found for it go along with
    // it.
    EXPECT_EQ(model->selectedAppID(), std::nullopt);
    EXPECT_TRUE(model->leftovers().isEmpty());
}

TEST(UninstallerModelTest, OnlyTheNewestSelectionPublishesItsLeftovers)
{
    UninstallerFixture f;
    const QString a = f.entry(QStringLiteral("org.example.A"), QStringLiteral("Aaaa"));
    const QString b = f.entry(QStringLiteral("org.example.B"), QStringLiteral("Bbbb"));
    // A's leftover is under .config and B's under .cache, so the published path tells which of the
    // two searches it came from.
    f.data(QStringLiteral(".config/org.example.A/x"), 100);
    // The leftover is the folder named after the application, not the file in it, hence the path()
    // of the written file.
    const QString bCache = QFileInfo(f.data(QStringLiteral(".cache/org.example.B/x"), 100)).path();
    const std::unique_ptr<UninstallerModel> model = f.uninstaller();
    listAndMeasure(*model);

    model->setSelectedAppID(a);
    // Switched off for A only to show that selecting another application switches it on again.
    model->setIncludeApp(false);
    // Follows without a wait, so A's search may still be running. Whatever it finds must not
    // appear under B.
    model->setSelectedAppID(b);
    EXPECT_TRUE(model->includeApp());
    ASSERT_TRUE(waitFor([&] { return !model->loadingLeftovers(); }, patienceMs));
    ASSERT_EQ(model->leftovers().size(), 1);
    EXPECT_EQ(model->leftovers()[0].path, bCache);
    // Leftovers are chosen as soon as they are published; the user takes choices away and does not
    // have to add them.
    EXPECT_EQ(model->chosen(), QSet<QString>{bCache});

    // A, none, A again: only the last search publishes, once.
    model->setSelectedAppID(a);
    model->setSelectedAppID(std::nullopt);
    model->setSelectedAppID(a);
    ASSERT_TRUE(waitFor([&] { return !model->loadingLeftovers(); }, patienceMs));
    ASSERT_EQ(model->leftovers().size(), 1);
    EXPECT_TRUE(model->leftovers()[0].path.endsWith(QStringLiteral("/.config/org.example.A")));
    // The same value again starts nothing and keeps the choices.
    model->setChosen(model->leftovers()[0].path, false);
    // A new search would choose the leftover again, so the choice staying empty shows that none
    // was started.
    model->setSelectedAppID(a);
    EXPECT_TRUE(model->chosen().isEmpty());
    EXPECT_FALSE(model->loadingLeftovers());
}

// Each row removes a different mix of application and leftovers, then compares message, disk,
// record and savings with that mix.
TEST(UninstallerModelTest, UninstallMovesTheAppAndItsChosenFilesToTheTrash)
{
    struct Case {
        const char* name;
        bool includeApp;
        bool chooseLeftovers;
        bool failCache;
        QString message;     // with %1 for the freed size
        QString error;
        // Counts everything handed to the Trash, the application and failed items included: 1
        // application + 2 leftovers = 3, even in the row where the cache is refused. The message
        // counts only moved leftovers, so that row says 1.
        qsizetype tried;
        bool appStays;
    };
    const Case cases[] = {
        {"app and leftovers", true, true, false, "Tool was moved to the Trash with 2 of its files (%1). Empty the Trash to free the space.", {}, 3, false},
        {"leftovers only", false, true, false, "Moved 2 items to the Trash.", {}, 2, true},
        {"the app alone", true, false, false, "Tool was moved to the Trash with 0 of its files (%1). Empty the Trash to free the space.", {}, 1, false},
        {"one leftover fails", true, true, true, "Tool was moved to the Trash with 1 of its files (%1). Empty the Trash to free the space.",
         "1 item could not be moved (e.g. org.maker.Tool: ", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UninstallerFixture f;
        const QString tool = f.entry(QStringLiteral("org.maker.Tool"), QStringLiteral("Tool"), QByteArray(6000, '#'));
        const QString config = QFileInfo(f.data(QStringLiteral(".config/org.maker.Tool/settings"), 20000)).path();
        const QString cache = QFileInfo(f.data(QStringLiteral(".cache/org.maker.Tool/c"), 50000)).path();
        UninstallerModel::Hooks hooks;
        // An empty list refuses nothing, so the other rows use the real Trash.
        hooks.trash = std::make_shared<RefusingTrash>(c.failCache ? QStringList{cache} : QStringList{});
        const std::unique_ptr<UninstallerModel> model = f.uninstaller(std::move(hooks));
        listAndMeasure(*model);
        select(*model, tool);
        // Both leftovers are chosen from here on, so a row without leftovers has to take them off
        // one by one.
        ASSERT_EQ(model->leftovers().size(), 2);
        model->setIncludeApp(c.includeApp);
        if (!c.chooseLeftovers) {
            model->setChosen(config, false);
            model->setChosen(cache, false);
        }
        // Worked out before the removal, because afterwards the files have moved and the
        // application has lost its size. A refused cache adds nothing, since it frees no space.
        qint64 expectedBytes = c.includeApp ? model->sizes().value(tool) : 0;
        if (c.chooseLeftovers)
            expectedBytes += AppUninstaller::size(config) + (c.failCache ? 0 : AppUninstaller::size(cache));

        model->uninstallSelected();
        // The single record checked below shows that this second call did not start a removal of
        // its own.
        model->uninstallSelected(); // ignored: a removal runs
        // True as soon as uninstallSelected() returns, so the wait below cannot end before the
        // removal has begun.
        ASSERT_TRUE(model->removing());
        ASSERT_TRUE(waitFor([&] { return !model->removing(); }, patienceMs));

        // The "leftovers only" text has no %1, so the replacement leaves it as it is.
        EXPECT_EQ(model->message(), QString(c.message).replace(QStringLiteral("%1"), formatFileBytes(expectedBytes)));
        if (c.error.isEmpty())
            EXPECT_EQ(model->errorMessage(), std::nullopt);
        else
            EXPECT_TRUE(model->errorMessage().value_or(QString()).startsWith(c.error)) << model->errorMessage()->toStdString();
        EXPECT_EQ(QFileInfo::exists(tool), c.appStays);
        EXPECT_EQ(QFileInfo::exists(f.trashed(QStringLiteral("org.maker.Tool.desktop"))), c.includeApp);
        EXPECT_EQ(QFileInfo::exists(config), !c.chooseLeftovers);
        const QList<ToolInvocationRecord> records = f.records();
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].toolID, QStringLiteral("uninstaller_trash"));
        EXPECT_EQ(records[0].argumentsRedacted, QStringLiteral("{\"items\":%1}").arg(c.tried));
        // One refused item does not make the record a failure; it is failed when nothing at all
        // could be moved, as EveryItemFailingGivesAFailedRecord shows.
        EXPECT_EQ(records[0].status, ToolInvocationStatus::completed);
        EXPECT_EQ(f.model->activityVersion(), 1);
        // The savings hold the same number of bytes as the message, so the refused cache is
        // missing from both.
        EXPECT_EQ(f.model->savings().load().value(0).bytes, expectedBytes);
        // An application that stays remains selected, but its moved leftovers leave the list. One
        // that is gone takes selection, size and list entry with it.
        if (c.appStays) {
            EXPECT_EQ(model->selectedAppID(), tool);
            EXPECT_TRUE(model->leftovers().isEmpty());
        } else {
            EXPECT_EQ(model->selectedAppID(), std::nullopt);
            EXPECT_FALSE(model->sizes().contains(tool));
            EXPECT_TRUE(model->apps().isEmpty());
        }
    }
}

// The launcher starts a program of ~/Applications without the AppImage
// bytes: the list shows the program's size and the uninstall takes the
// program, its launcher and its autostart entry to the Trash.
TEST(UninstallerModelTest, UninstallingALaunchersProgramTakesItAlong)
{
    // Three files lead to one application here: the program, a launcher that starts it and an
    // autostart entry. Only the program is listed, and the other two become its leftovers.
    UninstallerFixture f;
    const QString program = f.folder.write(QStringLiteral("home/Applications/Obsidian.AppImage"), QByteArray(500000, 'o'));
    // The quotes, the option and the %U field must be stripped from Exec before it equals the
    // program's path.
    const QString launcher = f.folder.write(QStringLiteral("home/.local/share/applications/obsidian.desktop"),
                                            "[Desktop Entry]\nType=Application\nName=Obsidian\nExec=\"" + program.toUtf8()
                                                + "\" --no-sandbox %U\n");
    // Its file name matches neither the program nor the launcher exactly, but its Exec line starts
    // the same program.
    const QString autostart = f.folder.write(QStringLiteral("home/.config/autostart/Obsidian-start.desktop"),
                                             "[Desktop Entry]\nType=Application\nExec=" + program.toUtf8() + "\n");
    const QString config = QFileInfo(f.data(QStringLiteral(".config/obsidian/obsidian.json"), 3000)).path();
    // A counterexample that starts another program: it must be neither listed among the leftovers
    // nor moved.
    const QString other = f.folder.write(QStringLiteral("home/.config/autostart/other.desktop"),
                                         "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n");
    const std::unique_ptr<UninstallerModel> model = f.uninstaller();
    listAndMeasure(*model);
    ASSERT_EQ(names(model->apps()), QStringList{"Obsidian"});
    EXPECT_EQ(model->apps()[0].path, program);
    EXPECT_EQ(model->sizes().value(program), AppUninstaller::size(program));
    // The launcher is a few lines of text, so a size of 500000 or more can only come from the
    // program.
    EXPECT_GE(model->sizes().value(program), 500000);

    select(*model, program);
    QStringList leftovers;
    for (const AppLeftover& item : model->leftovers())
        leftovers.append(item.path);
    // Both lists are sorted because the order of the leftovers is not what is tested.
    leftovers.sort();
    QStringList expected = {config, autostart, launcher};
    expected.sort();
    EXPECT_EQ(leftovers, expected);
    // Read before the removal and used in the message afterwards. It covers four items, the
    // program included, while the message speaks of 3 files because it names the program apart.
    const qint64 bytes = model->chosenBytes();
    EXPECT_EQ(bytes, AppUninstaller::size(program) + AppUninstaller::size(config) + AppUninstaller::size(autostart)
                         + AppUninstaller::size(launcher));

    model->uninstallSelected();
    ASSERT_TRUE(waitFor([&] { return !model->removing(); }, patienceMs));
    EXPECT_EQ(model->message(),
              QStringLiteral("Obsidian was moved to the Trash with 3 of its files (%1). Empty the Trash to free the space.")
                  .arg(formatFileBytes(bytes)));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // The Trash keeps the last part of each path as the name, so the config folder is looked up as
    // "obsidian".
    for (const QString& gone : {program, launcher, autostart, config}) {
        SCOPED_TRACE(gone.toStdString());
        EXPECT_FALSE(QFileInfo::exists(gone));
        EXPECT_TRUE(QFileInfo::exists(f.trashed(QFileInfo(gone).fileName())));
    }
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(model->apps().isEmpty());
}

TEST(UninstallerModelTest, EveryItemFailingGivesAFailedRecord)
{
    UninstallerFixture f;
    const QString tool = f.entry(QStringLiteral("org.maker.Tool"), QStringLiteral("Tool"));
    f.data(QStringLiteral(".cache/org.maker.Tool/c"), 5000);
    UninstallerModel::Hooks hooks;
    // The refusal covers the application as well as its cache, so 0 of 2 items move.
    hooks.trash = std::make_shared<RefusingTrash>(QStringList{QStringLiteral("*")});
    const std::unique_ptr<UninstallerModel> model = f.uninstaller(std::move(hooks));
    listAndMeasure(*model);
    select(*model, tool);
    model->uninstallSelected();
    ASSERT_TRUE(waitFor([&] { return !model->removing(); }, patienceMs));

    // Since the application itself did not move, the message takes the plain form and does not say
    // that Tool was moved.
    EXPECT_EQ(model->message(), QStringLiteral("Moved 0 items to the Trash."));
    const QList<ToolInvocationRecord> records = f.records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].status, ToolInvocationStatus::failed);
    EXPECT_EQ(records[0].error, QStringLiteral("2 items not processed"));
    EXPECT_EQ(records[0].resultSummary, QStringLiteral("Uninstalled Tool: 0 of 2 items moved to the Trash"));
    // One error is logged for each refused item, here the entry and its cache.
    EXPECT_EQ(f.logged(LogLevel::error, QStringLiteral("uninstaller")).size(), 2);
    // The application is still there, so it stays selected and the user can try again.
    EXPECT_EQ(model->selectedAppID(), tool);
}

TEST(UninstallerModelTest, WithoutADatabaseNothingIsRecorded)
{
    // The database cannot open, so the store is null, and code that writes records has to allow
    // for that.
    UninstallerFixture f(false);
    ASSERT_EQ(f.model->store(), nullptr);
    const QString tool = f.entry(QStringLiteral("org.maker.Tool"), QStringLiteral("Tool"));
    const std::unique_ptr<UninstallerModel> model = f.uninstaller();
    listAndMeasure(*model);
    select(*model, tool);
    model->uninstallSelected();
    ASSERT_TRUE(waitFor([&] { return !model->removing(); }, patienceMs));
    EXPECT_TRUE(model->message().value_or(QString()).startsWith(QStringLiteral("Tool was moved to the Trash")));
    // The files still move, but without a record the activity version stays at 0; with a store,
    // one removal raises it to 1.
    EXPECT_EQ(f.model->activityVersion(), 0);
}

TEST(UninstallerModelTest, LeftoversOfRemovedAppsAreFoundChosenAndMoved)
{
    UninstallerFixture f;
    // Kept is installed, so its .config folder written below must not turn up among the orphans.
    f.entry(QStringLiteral("org.maker.Kept"), QStringLiteral("Kept"));
    // The two Big folders lie in different places but share an identifier, so they form one group;
    // Small forms the other.
    const QString big = QFileInfo(f.data(QStringLiteral(".var/app/org.gone.Big/x"), 90000)).path();
    const QString bigCache = QFileInfo(f.data(QStringLiteral(".cache/org.gone.Big/x"), 1000)).path();
    const QString small = QFileInfo(f.data(QStringLiteral(".config/org.gone.Small/x"), 1000)).path();
    f.data(QStringLiteral(".config/org.maker.Kept/x"), 100);
    UninstallerModel::Hooks hooks;
    hooks.trash = std::make_shared<RefusingTrash>(QStringList{bigCache});
    const std::unique_ptr<UninstallerModel> model = f.uninstaller(std::move(hooks));
    listAndMeasure(*model);

    model->loadOrphans();
    model->loadOrphans(); // ignored while searching
    ASSERT_TRUE(waitFor([&] { return model->orphansLoaded() && !model->loadingOrphans(); }, patienceMs));
    // Two groups, not three folders: Big's two folders count once, and Kept's folder is left out.
    ASSERT_EQ(model->orphans().size(), 2);
    EXPECT_EQ(model->orphans()[0].bundleID, QStringLiteral("org.gone.Big"));
    EXPECT_EQ(model->orphans()[1].bundleID, QStringLiteral("org.gone.Small"));
    // Unlike the leftovers of a selected application, orphans start out unchosen, so nothing is
    // removed without a choice.
    EXPECT_TRUE(model->chosenOrphans().isEmpty());

    // None chosen → all; some → all; all → none.
    const OrphanGroup group = model->orphans()[0];
    // With one of the two items chosen, switching the group on has to add the other and keep the
    // first.
    model->setChosenOrphan(big, true);
    model->setOrphanGroup(group, true);
    EXPECT_EQ(model->chosenOrphans(), (QSet<QString>{big, bigCache}));
    model->setOrphanGroup(group, false);
    EXPECT_TRUE(model->chosenOrphans().isEmpty());
    model->setOrphanGroup(group, true);
    model->setChosenOrphan(small, true);
    // Two items of Big and one of Small make 3. The refused bigCache is among them, so 2 will
    // move.
    EXPECT_EQ(model->chosenOrphanItems().size(), 3);

    model->removeChosenOrphans();
    ASSERT_TRUE(waitFor([&] { return !model->removing(); }, patienceMs));
    EXPECT_FALSE(QFileInfo::exists(big));
    EXPECT_FALSE(QFileInfo::exists(small));
    EXPECT_TRUE(QFileInfo::exists(bigCache));
    // The group keeps its failed item; the emptied group is gone.
    ASSERT_EQ(model->orphans().size(), 1);
    EXPECT_EQ(model->orphans()[0].bundleID, QStringLiteral("org.gone.Big"));
    ASSERT_EQ(model->orphans()[0].items.size(), 1);
    EXPECT_EQ(model->orphans()[0].items[0].path, bigCache);
    // The item that failed stays chosen, so the removal can be repeated without choosing again.
    EXPECT_EQ(model->chosenOrphans(), QSet<QString>{bigCache});
    EXPECT_TRUE(model->message().value_or(QString()).startsWith(QStringLiteral("Moved 2 leftover items to the Trash (")));
    const QList<ToolInvocationRecord> records = f.records();
    ASSERT_EQ(records.size(), 1);
    // The arguments count the 3 items tried, while the summary counts the 2 that moved.
    EXPECT_EQ(records[0].argumentsRedacted, QStringLiteral("{\"items\":3}"));
    EXPECT_EQ(records[0].resultSummary, QStringLiteral("Moved 2 leftover items of removed apps to the Trash"));
}

TEST(UninstallerModelTest, DropsRevealListedApplications)
{
    UninstallerFixture f;
    const QString image = f.appImage(QStringLiteral("Viewer.AppImage"));
    const QString document = f.data(QStringLiteral("Documents/notes.txt"), 10);
    const QString link = f.folder.file(QStringLiteral("home/Desktop/viewer-link"));
    QDir().mkpath(QFileInfo(link).path());
    makeLink(image, link);
    // The ".." leads out of the Applications folder, so this is a proper AppImage in a place the
    // list does not cover.
    const QString elsewhere = f.appImage(QStringLiteral("../Downloads/Other.AppImage"));
    const std::unique_ptr<UninstallerModel> model = f.uninstaller();
    listAndMeasure(*model);
    // Tab and search are set so that the application could not be seen. Accepting the drop has to
    // undo both, or the new selection would stay hidden.
    model->setTab(UninstallerModel::Tab::leftovers);
    model->setSearch(QStringLiteral("nothing"));

    // The document comes first and is passed over; the image after it decides the result.
    EXPECT_TRUE(model->acceptDrop({QUrl::fromLocalFile(document), QUrl::fromLocalFile(image)}));
    EXPECT_EQ(model->tab(), UninstallerModel::Tab::apps);
    EXPECT_EQ(model->selectedAppID(), image);
    EXPECT_TRUE(model->search().isEmpty());

    model->setSelectedAppID(std::nullopt);
    // The link has another name and folder than the image, so it has to be resolved before it can
    // match a listed path.
    EXPECT_TRUE(model->acceptDrop({QUrl::fromLocalFile(link)}));
    EXPECT_EQ(model->selectedAppID(), image);

    // A file that is no application is refused without a message, whereas the AppImage elsewhere
    // is accepted and explained by an error text.
    EXPECT_FALSE(model->acceptDrop({QUrl::fromLocalFile(document)}));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_TRUE(model->acceptDrop({QUrl::fromLocalFile(elsewhere)}));
    EXPECT_EQ(model->errorMessage(),
              QStringLiteral("Other.AppImage is not in the Applications folder, so it cannot be uninstalled here."));
}

// A folder of games and a folder of AppImages list each program alone, and
// each kind of file dropped finds its application: a program's folder, a
// plain program, an AppImage's launcher. Removing one game leaves the other.
TEST(UninstallerModelTest, GroupingFoldersListTheirProgramsAndDropsFindThem)
{
    UninstallerFixture f;
    const auto program = [&](const QString& relative) {
        const QString path = f.data(QStringLiteral("Applications/") + relative, 3000);
        // The file holds only filler bytes; the execute permission is what marks it as a program.
        EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return path;
    };
    const auto launcher = [&](const QString& id, const QString& name, const QString& exec) {
        return f.folder.write(QStringLiteral("home/.local/share/applications/") + id + QStringLiteral(".desktop"),
                              "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + exec.toUtf8()
                                  + "\n");
    };
    // Tetris and Chess have folders of their own, and those folders are the applications.
    // Solitaire lies directly in Games, so there the file alone is the application.
    const QString tetris = program(QStringLiteral("Games/tetris/tetris"));
    const QString chess = program(QStringLiteral("Games/chess/chess"));
    const QString solitaire = program(QStringLiteral("Games/solitaire"));
    launcher(QStringLiteral("tetris"), QStringLiteral("Tetris"), tetris);
    launcher(QStringLiteral("chess"), QStringLiteral("Chess"), chess);
    launcher(QStringLiteral("solitaire"), QStringLiteral("Solitaire"), solitaire);
    const QString editor = f.appImage(QStringLiteral("AppImages/Editor.AppImage"));
    const QString viewer = f.appImage(QStringLiteral("AppImages/Viewer.AppImage"));
    // Editor's launcher is kept because dropping it has to select the AppImage that it starts, not
    // the launcher.
    const QString editorEntry = launcher(QStringLiteral("editor"), QStringLiteral("Editor"), editor);
    launcher(QStringLiteral("viewer"), QStringLiteral("Viewer"), viewer);
    const std::unique_ptr<UninstallerModel> model = f.uninstaller();
    listAndMeasure(*model);
    // Five names for five programs: neither Games nor AppImages shows up as an application.
    ASSERT_EQ(names(model->apps()), (QStringList{"Chess", "Editor", "Solitaire", "Tetris", "Viewer"}));

    const struct {
        const char* name;
        QString dropped;
        QString selected;
    } drops[] = {
        {"a program's folder", QFileInfo(tetris).path(), QFileInfo(tetris).path()},
        {"a plain program", solitaire, solitaire},
        {"a listed AppImage's launcher", editorEntry, editor},
        {"the AppImage itself", viewer, viewer},
    };
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.name);
        // Cleared before each drop, so the selection checked below cannot be left over from the
        // row before.
        model->setSelectedAppID(std::nullopt);
        EXPECT_TRUE(model->acceptDrop({QUrl::fromLocalFile(drop.dropped)}));
        EXPECT_EQ(model->selectedAppID(), drop.selected);
        EXPECT_EQ(model->errorMessage(), std::nullopt);
    }
    // The grouping folder itself is no application: the drop is refused.
    EXPECT_FALSE(model->acceptDrop({QUrl::fromLocalFile(f.folder.file(QStringLiteral("home/Applications/Games")))}));

    // Uninstalling Tetris takes its folder only.
    select(*model, QFileInfo(tetris).path());
    model->uninstallSelected();
    ASSERT_TRUE(waitFor([&] { return !model->removing(); }, patienceMs));
    EXPECT_FALSE(QFileInfo::exists(tetris));
    // Chess and Solitaire share the Games folder with Tetris, so they would be lost if the removal
    // reached one folder too high.
    EXPECT_TRUE(QFileInfo::exists(chess));
    EXPECT_TRUE(QFileInfo::exists(solitaire));
    EXPECT_EQ(names(model->apps()), (QStringList{"Chess", "Editor", "Solitaire", "Viewer"}));
}

TEST(UninstallerModelTest, AnOpenAppImageIsRefusedUntilItQuits)
{
    UninstallerFixture f;
    // A copy of sleep with the AppImage magic in its ELF padding: it still runs.
    QByteArray program = contents(QStringLiteral("/bin/sleep"));
    // The mark goes into bytes 8 to 10, so the copied program has to be longer than that.
    ASSERT_GT(program.size(), 16);
    program.replace(8, 3, QByteArray("AI\x02", 3));
    const QString image = f.folder.write(QStringLiteral("home/Applications/Sleeper.AppImage"), program);
    // Without the execute permission the copy could not be started below.
    ASSERT_EQ(::chmod(QFile::encodeName(image).constData(), 0755), 0);
    UninstallerModel::Hooks hooks;
    // Replaces the fixture's default, which finds nothing running, with the real search. The
    // AppImage runtime sets APPIMAGE for the program it starts, so that name is passed for
    // AppImages only.
    hooks.running = [](const QString& path, bool isAppImage) {
        return RunningApplications::findRunning(path, isAppImage ? QStringLiteral("APPIMAGE") : QString());
    };
    const std::unique_ptr<UninstallerModel> model = f.uninstaller(std::move(hooks));
    listAndMeasure(*model);
    select(*model, image);
    // A copy, so it stays valid for the later calls whatever happens to the selection.
    const InstalledApp app = *model->selectedApp();

    QProcess sleeper;
    sleeper.start(image, {QStringLiteral("60")});
    ASSERT_TRUE(sleeper.waitForStarted());
    ASSERT_TRUE(model->runningInstance(app));
    model->uninstallSelected();
    // The refusal comes before any removal starts, so no wait is needed before this check.
    EXPECT_FALSE(model->removing());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Sleeper is open. Quit it first, then uninstall."));
    EXPECT_TRUE(QFileInfo::exists(image));

    model->quit(app);
    ASSERT_TRUE(sleeper.waitForFinished(10000));
    // Qt reports a process ended by a signal as CrashExit. Sleep would run for 60 seconds, so this
    // shows that quit() ended it.
    EXPECT_EQ(sleeper.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(model->runningInstance(app), std::nullopt);

    // Only root can start a process under another user.
    if (isRoot()) {
        // The same file run by another user is not this user's open application.
        openForOthers(image);
        QProcess other;
        other.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                QStringLiteral("--clear-groups"), image, QStringLiteral("60")});
        ASSERT_TRUE(other.waitForStarted());
        const QString exe = QStringLiteral("/proc/%1/exe").arg(other.processId());
        // The process begins as setpriv and becomes the image only later. Checked before that, the
        // search would find nothing for the wrong reason.
        ASSERT_TRUE(waitFor([&] { return QFileInfo(exe).symLinkTarget() == image; }, patienceMs));
        EXPECT_EQ(model->runningInstance(app), std::nullopt);
        other.kill();
        other.waitForFinished();
    }
}

TEST(UninstallerModelTest, DestructionWaitsForAMeasurementEndingMeanwhile)
{
    UninstallerFixture f;
    f.entry(QStringLiteral("org.example.Anna"), QStringLiteral("Anna"));
    // Each round ends a measurement at the moment its model goes; the size
    // is handed to a model that is being destroyed, never to one that is gone.
    for (int round = 0; round < destructionRounds; ++round) {
        SCOPED_TRACE(round);
        // Each round has its own gate, shared with the hook so that it is still there when the
        // measurement ends.
        auto gate = std::make_shared<TaskGate>();
        UninstallerModel::Hooks hooks;
        hooks.measure = [gate](const QString&) {
            gate->pass();
            return qint64(1);
        };
        std::unique_ptr<UninstallerModel> model = f.uninstaller(std::move(hooks));
        model->reload();
        // The measurement has to be under way before the model goes, or there would be nothing for
        // the destruction to wait for.
        ASSERT_TRUE(waitFor([&] { return gate->entered(); }, patienceMs));
        EXPECT_TRUE(destroyWhileReleasing(model, *gate));
    }
}

// In each row ~/.cache changes to another folder after the orphans were listed. What lies in that
// other folder must stay untouched, whether the removal fails or goes on in the real folder.
TEST(UninstallerModelTest, ALeftoverFolderThatIsALinkOrAMountLeadsNowhere)
{
    struct Row {
        const char* name;
        enum { link, bindMount, swappedAfterTheChecks } how;
        const char* failure; // empty: moved from the real folder
    };
    const Row rows[] = {
        {"~/.cache a link", Row::link, "symbolic links are left alone"},
        {"~/.cache swapped for a link after the checks", Row::swappedAfterTheChecks, ""},
        {"~/.cache a bind mount", Row::bindMount, "mount points are left alone"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The bind mount is the last row, so skipping here leaves the two link rows tested.
        if (row.how == Row::bindMount && !isRoot()) // the last row
            GTEST_SKIP() << "a bind mount needs root";
        UninstallerFixture f;
        const QString outside = f.folder.mkdir(QStringLiteral("outside"));
        // Has the same relative path as the real leftover but other contents, "outside" against
        // ten times 'd', so the checks at the end can tell which of the two was moved.
        f.folder.write(QStringLiteral("outside/org.gone.Big/x"), "outside");
        const QString cache = f.folder.home() + QStringLiteral("/.cache");
        f.data(QStringLiteral(".cache/org.gone.Big/x"), 10);
        // The real folder is kept under .cache.real, and the link takes its place. It can run once
        // per row, since the second name is then taken.
        const auto swapForLink = [&] {
            ASSERT_EQ(::rename(QFile::encodeName(cache).constData(), QFile::encodeName(cache + QStringLiteral(".real")).constData()), 0);
            makeLink(outside, cache);
        };
        UninstallerModel::Hooks hooks;
        // This swap happens inside the removal, after its checks by path. The row expects success,
        // so the move has to act on the real folder, now .cache.real, and not look up ~/.cache
        // again.
        if (row.how == Row::swappedAfterTheChecks)
            hooks.beforeChange = [&](const QString&) { swapForLink(); };
        const std::unique_ptr<UninstallerModel> model = f.uninstaller(std::move(hooks));
        listAndMeasure(*model);
        model->loadOrphans();
        ASSERT_TRUE(waitFor([&] { return model->orphansLoaded() && !model->loadingOrphans(); }, patienceMs));
        ASSERT_EQ(model->orphans().size(), 1);
        model->setOrphanGroup(model->orphans()[0], true);
        // Between the listing and the removal, ~/.cache becomes a link or a
        // mount of the outside folder, whose entry of the same name passes
        // the check by name.
        if (row.how == Row::link)
            swapForLink();
        if (row.how == Row::bindMount) {
            // Mounting covers the real folder without renaming it, so ~/.cache is still a plain
            // directory by its type and only the mount tells it apart.
            ASSERT_EQ(::mount(QFile::encodeName(outside).constData(), QFile::encodeName(cache).constData(), nullptr,
                              MS_BIND, nullptr),
                      0);
        }
        model->removeChosenOrphans();
        ASSERT_TRUE(waitFor([&] { return !model->removing(); }, patienceMs));
        // Taken away before the fixture goes, so the outside folder is no longer reachable through
        // the home. MNT_DETACH works even if something still has the mount open.
        if (row.how == Row::bindMount)
            ::umount2(QFile::encodeName(cache).constData(), MNT_DETACH);

        EXPECT_EQ(contents(outside + QStringLiteral("/org.gone.Big/x")), QByteArray("outside"));
        // A trash at the top of a mounted file system is named .Trash- plus the user's number, 0
        // for root, and root is who runs the bind mount row.
        EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/.Trash-0")));
        // An empty text marks the row that succeeds. The others expect one failed item and nothing
        // in the Trash.
        if (*row.failure) {
            EXPECT_EQ(model->errorMessage(), Ln("%@ item(s) could not be moved (e.g. %@: %@).", 1, {1, QStringLiteral("org.gone.Big"), L(row.failure)}));
            EXPECT_FALSE(QFileInfo::exists(f.trashed(QStringLiteral("org.gone.Big"))));
        } else {
            EXPECT_EQ(model->errorMessage(), std::nullopt);
            // Ten times 'd' is the content written in the home, so the real leftover reached the
            // Trash and not its namesake outside.
            EXPECT_EQ(contents(f.trashed(QStringLiteral("org.gone.Big/x"))), QByteArray(10, 'd'));
        }
    }
}
