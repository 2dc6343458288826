/*
 * Exercises the model behind the settings window without showing a window. Each test builds a
 * Window, which holds a scratch folder, a settings recorder, a diagnostics log and a QSettings
 * file, and then asks make() for a model working on them. Folder and log level changes are read
 * back from the recorder and its update count, language and menu bar choices from the defaults,
 * and quit requests from a counter. Values meant to be there at launch are stored before make() is
 * called.
 */
#include "Shell/SettingsWindowModel.h"

#include "Platform/SingleInstance.h"
#include "Platform/UserDefaults.h"
#include "Support/SettingsRecorder.h"
#include "Support/TestEnv.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {

// The defaults file lies in folder, so folder is declared first and goes away last. The model is
// handed *defaults and a callback that captures this, so a Window has to stay in place and outlive
// the models made from it; the tests declare w before model for that reason.
struct Window {
    test::TestFolder folder;
    test::SettingsRecorder recorder;
    DiagnosticsLog log{50, LogLevel::debug};
    std::unique_ptr<QSettings> defaults = UserDefaults::open(folder.file("Quenfold.json"));
    int quits = 0;

    // An empty launcher is enough for tests that never call restartNow(). Calling make() a second
    // time gives a new model over the same stores, as after a relaunch.
    std::unique_ptr<SettingsWindowModel> make(InstanceLauncher launch = {})
    {
        return std::make_unique<SettingsWindowModel>(
            recorder.access(), log, *defaults, std::move(launch), [this] { ++quits; });
    }
};

} // namespace

TEST(SettingsWindowModel, AddFolderAppendsOnlyNewFoldersAndLogsTheChosenCount)
{
    Window w;
    const QString a = w.folder.mkdir("home/A");
    const QString b = w.folder.mkdir("home/B");
    const QString c = w.folder.mkdir("home/C");
    w.recorder.settings.authorizedDirectories = {a};
    auto model = w.make();

    // Three paths are chosen but the list grows by two: "~/A/" resolves to home/A, which is
    // already there, and "~/C/../C" is reduced to home/C. Both additions reach the settings in a
    // single update.
    model->addFolders({b, QStringLiteral("~/A/"), QStringLiteral("~/C/../C")});
    EXPECT_EQ(model->folders(), (QStringList{a, b, c}));
    EXPECT_EQ(w.recorder.updates, 1);

    model->addFolders({a});
    EXPECT_EQ(model->folders(), (QStringList{a, b, c}));
    EXPECT_EQ(w.recorder.updates, 1) << "nothing new: the settings stay as they are";

    // The log counts the folders chosen, not those added: 3 for the first call, although one was
    // known, and 1 for the second, although nothing changed.
    const QList<LogEntry> entries = w.log.entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].level, LogLevel::info);
    EXPECT_EQ(entries[0].category, QStringLiteral("settings"));
    EXPECT_EQ(entries[0].message, QStringLiteral("Authorized 3 folder(s)"));
    EXPECT_EQ(entries[1].message, QStringLiteral("Authorized 1 folder(s)"));

    model->addFolders({});
    EXPECT_EQ(w.log.entries().size(), 2) << "a cancelled panel logs nothing";
}

TEST(SettingsWindowModel, RemoveNeedsASelectionAndClearsIt)
{
    Window w;
    w.recorder.settings.authorizedDirectories = {QStringLiteral("/srv/a"), QStringLiteral("/srv/b")};
    auto model = w.make();
    EXPECT_FALSE(model->canRemove());
    // With nothing selected the call must do nothing at all, not even write an unchanged list
    // back.
    model->removeSelected();
    EXPECT_EQ(w.recorder.updates, 0);

    model->selectFolder(QStringLiteral("/srv/a"));
    EXPECT_TRUE(model->canRemove());
    model->removeSelected();
    EXPECT_EQ(model->folders(), QStringList{QStringLiteral("/srv/b")});
    // The selection has to go with the folder, or the remove button would stay enabled for a path
    // no longer listed.
    EXPECT_FALSE(model->canRemove());
}

TEST(SettingsWindowModel, LanguageChangeStoresItAndAsksToRestart)
{
    Window w;
    auto model = w.make();
    EXPECT_EQ(model->language(), AppLanguage::system);

    // Choosing the language already in use is no change: no question is asked, and the key stays
    // absent.
    model->chooseLanguage(AppLanguage::system);
    EXPECT_FALSE(model->askRestart());
    EXPECT_FALSE(w.defaults->contains(QString::fromLatin1(AppLanguages::kInterfaceLanguagesKey)));

    model->chooseLanguage(AppLanguage::bulgarian);
    EXPECT_TRUE(model->askRestart());
    EXPECT_EQ(w.defaults->value(QString::fromLatin1(AppLanguages::kInterfaceLanguagesKey)).toStringList(),
              QStringList{QStringLiteral("bg")});
    // Dismissing only closes the question. The stored choice stays for the next launch and nothing
    // quits.
    model->dismissRestart(); // "Later"
    EXPECT_FALSE(model->askRestart());
    EXPECT_EQ(AppLanguages::current(*w.defaults), AppLanguage::bulgarian);
    EXPECT_EQ(w.quits, 0);

    model->chooseLanguage(AppLanguage::english);
    EXPECT_TRUE(model->askRestart()) << "another change asks again";
    // A second model over the same defaults reads the choice back, so it does not live in the
    // first model alone.
    EXPECT_EQ(w.make()->language(), AppLanguage::english);
}

TEST(SettingsWindowModel, ALanguageThatCannotBeSavedIsSaidAndNotChosen)
{
    Window w;
    auto model = w.make();
    model->chooseLanguage(AppLanguage::english);
    // The question from the first change is closed here, so that an open one further down could
    // only come from the refused change.
    model->dismissRestart();
    const QString file = w.defaults->fileName();
    // These bytes hold the English choice and are put back later to make the file writable again.
    const QByteArray before = test::contents(file);
    // A link planted at the settings file: refused, never written through.
    const QString target = w.folder.write("elsewhere.json", "{\"theirs\": true}");
    ASSERT_TRUE(QFile::remove(file));
    test::makeLink(target, file);

    model->chooseLanguage(AppLanguage::bulgarian);
    // A failed save leaves the model on the old language and must not offer a restart, which would
    // come up without the new choice.
    EXPECT_EQ(model->language(), AppLanguage::english);
    EXPECT_FALSE(model->askRestart());
    EXPECT_TRUE(model->restartError().startsWith(QStringLiteral("The language could not be saved: ")))
        << model->restartError().toStdString();
    // The value in memory has to be taken back as well, or this run would report Bulgarian while
    // the file says otherwise.
    EXPECT_EQ(AppLanguages::current(*w.defaults), AppLanguage::english) << "this run's copy stays as the file has it";
    EXPECT_EQ(test::contents(target), QByteArray("{\"theirs\": true}"));
    ASSERT_FALSE(w.log.entries().isEmpty());
    EXPECT_TRUE(w.log.entries().last().message.startsWith(QStringLiteral("Could not save the language: ")));

    // Once the file can be written again, the choice goes through.
    ASSERT_TRUE(QFile::remove(file));
    w.folder.write("Quenfold.json", before);
    model->chooseLanguage(AppLanguage::bulgarian);
    EXPECT_TRUE(model->askRestart());
    EXPECT_TRUE(model->restartError().isEmpty());
    // The file is opened anew, so the check sees what was saved and not just what w.defaults holds
    // in memory.
    EXPECT_EQ(AppLanguages::current(*UserDefaults::open(file)), AppLanguage::bulgarian);
}

TEST(SettingsWindowModel, RestartQuitsOnlyWhenTheNewInstanceStarted)
{
    // /bin/true starts and ends at once, which is enough to count as started; the second path
    // names no program, so the launch itself fails.
    const struct {
        const char* name;
        QString program;
        int quits;
        bool error;
    } cases[] = {
        {"started", QStringLiteral("/bin/true"), 1, false},
        {"could not start", QStringLiteral("/nonexistent/quenfold"), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        auto model = w.make(programLauncher(c.program, {}));
        model->chooseLanguage(AppLanguage::bulgarian);
        model->restartNow();
        // Quitting depends on the launch: if it fails, this run must go on, with an error text and
        // one error in the log. The question is closed in both cases.
        EXPECT_EQ(w.quits, c.quits);
        EXPECT_FALSE(model->askRestart());
        EXPECT_EQ(model->restartError().isEmpty(), !c.error);
        EXPECT_EQ(w.log.entries(LogLevel::error).size(), c.error ? 1 : 0);
    }
}

// The new copy carries the restart mark once, however often the program was
// restarted, and keeps this run's other arguments.
TEST(SettingsWindowModel, ANewCopyIsStartedToWaitForThisOne)
{
    const QString mark = QString::fromLatin1(SingleInstance::restartArgument);
    EXPECT_EQ(mark, QStringLiteral("--restarted"));
    const struct {
        const char* name;
        QStringList arguments;
        QStringList expected;
    } cases[] = {
        {"no arguments", {}, {mark}},
        {"restarted before", {QStringLiteral("-style=fusion"), mark}, {QStringLiteral("-style=fusion"), mark}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For "-style=fusion --restarted" the result is the same two arguments: the mark is not
        // added a second time.
        EXPECT_EQ(restartArguments(c.arguments), c.expected);
    }
}

TEST(SettingsWindowModel, MenuBarNoteShowsWhileTheChoiceDiffersFromLaunch)
{
    Window w;
    // Stored before make(), since the note compares the current choice with the one at launch. The
    // text "yes" counts as shown, so switching to false brings the note up and switching back to
    // true removes it.
    w.defaults->setValue(QString::fromLatin1(SettingsWindowModel::menuBarWidgetKey), QStringLiteral("yes"));
    auto model = w.make();
    EXPECT_TRUE(model->showMenuBarWidget()) << "not a Boolean counts as shown";
    EXPECT_FALSE(model->showsRestartNote());
    model->setShowMenuBarWidget(false);
    EXPECT_TRUE(model->showsRestartNote());
    model->setShowMenuBarWidget(true);
    EXPECT_FALSE(model->showsRestartNote());
    // Using the switch replaces the stored text with a real Boolean.
    EXPECT_EQ(w.defaults->value(QString::fromLatin1(SettingsWindowModel::menuBarWidgetKey)).typeId(),
              QMetaType::Bool);
}

TEST(SettingsWindowModel, LogVerbosityWritesOnlyAChange)
{
    Window w;
    auto model = w.make();
    // The recorder's settings start at info, so setting info again must not cause an update.
    model->setLogLevel(LogLevel::info);
    EXPECT_EQ(w.recorder.updates, 0);
    model->setLogLevel(LogLevel::error);
    EXPECT_EQ(w.recorder.updates, 1);
    EXPECT_EQ(model->logLevel(), LogLevel::error);
}
