/*
 * Exercises the first-run guide's state without widgets. Each test drives a model whose settings
 * live in an in-memory recorder, then reads back the step, the visible buttons, the stored folders
 * and the emitted signals. The model's two callbacks write to the same recorder, so a folder or
 * watch choice returns to the model as changed settings. Folders are the gate throughout: they
 * decide whether Skip shows, whether watching can be switched on and whether the guide can be
 * finished.
 */
#include "Shell/OnboardingModel.h"

#include "Support/SettingsRecorder.h"
#include "Support/TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {

// Member order matters: model is built from recorder.access() and is destroyed first, so
// everything its callbacks and signal handler touch through this outlives it.
struct Guide {
    test::SettingsRecorder recorder;
    QList<bool> watchCalls;
    int addAllCalls = 0;
    QList<SidebarItem> finished;
    OnboardingModel model;

    explicit Guide(const QString& home)
        : model(recorder.access(), home, [this] {
              ++addAllCalls;
              // The settings are copied, changed and handed back whole through update, so the new
              // folder takes the same path as any other change.
              AppSettings s = recorder.settings;
              s.authorizedDirectories.append(QDir::homePath());
              recorder.access().update(s);
          },
                [this](bool on) {
                    watchCalls.append(on);
                    AppSettings s = recorder.settings;
                    s.watchForNewFiles = on;
                    recorder.access().update(s);
                })
    {
        QObject::connect(&model, &OnboardingModel::finished, [this](SidebarItem item) { finished.append(item); });
    }
};

} // namespace

TEST(OnboardingModel, StepMachineFollowsTheFooterButtonsAndReturn)
{
    Guide guide(QDir::homePath());
    OnboardingModel& m = guide.model;
    EXPECT_EQ(OnboardingModel::stepTitles(),
              (QStringList{"Welcome", "What it does", "Your folders", "Ready"}));

    // Read {2, true, true, true, true, "Continue"} as step 2, reached going forward, with Back,
    // Skip and the primary button all showing.
    struct Expect {
        int step;
        bool forward, back, skip, primary;
        const char* primaryTitle;
    };
    const auto check = [&m](const char* name, Expect e) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m.step(), e.step);
        EXPECT_EQ(m.forward(), e.forward);
        EXPECT_EQ(m.showsBack(), e.back);
        EXPECT_EQ(m.showsSkip(), e.skip);
        EXPECT_EQ(m.showsPrimary(), e.primary);
        // The title counts only while the button shows, so the empty title in the step 3 rows is
        // never compared.
        if (e.primary) {
            EXPECT_EQ(m.primaryTitle(), QString::fromUtf8(e.primaryTitle));
        }
    };

    check("start", {0, true, false, false, true, "Get Started"});
    m.back(); // no Back on the first step
    check("back on welcome", {0, true, false, false, true, "Get Started"});
    m.primary();
    check("get started", {1, true, true, false, true, "Continue"});
    m.back();
    // forward tells the direction of the last move, so returning from 1 to 0 turns it false
    // although step 0 began with it true.
    check("back to welcome", {0, false, false, false, true, "Get Started"});
    m.returnPressed();
    check("return on welcome", {1, true, true, false, true, "Continue"});
    m.skip(); // no Skip on this step
    check("skip on what it does", {1, true, true, false, true, "Continue"});
    m.returnPressed();
    check("return on what it does", {2, true, true, true, true, "Continue"});
    m.skip();
    check("skip for now", {3, true, true, false, false, ""});
    m.returnPressed(); // "Ready" has no default button
    m.primary();
    check("return on ready", {3, true, true, false, false, ""});
    m.back();
    check("back to folders", {2, false, true, true, true, "Continue"});
    m.returnPressed();
    check("return on folders", {3, true, true, false, false, ""});
    m.back();

    // With a folder authorised "Skip for Now" goes away.
    m.chooseAllFolders();
    EXPECT_EQ(guide.addAllCalls, 1);
    // Choosing folders is not a move: forward stays false from the Back before it, and only skip
    // changes.
    check("folders step with a folder", {2, false, true, false, true, "Continue"});
    m.skip();
    EXPECT_EQ(m.step(), 2);
    m.primary();
    check("continue", {3, true, true, false, false, ""});
    // Arriving at the last step does not complete the guide; that takes an explicit finish call.
    EXPECT_TRUE(guide.finished.isEmpty());
    EXPECT_FALSE(guide.recorder.settings.hasCompletedOnboarding);
}

TEST(OnboardingModel, FolderLinesAbbreviateTheHomeFolder)
{
    test::TestFolder folder;
    Guide guide(QDir::homePath());
    // Covers the home folder itself, a path below it and one outside it. The list is written
    // straight into the recorder, with no notice to the model, so folderLines has to read the
    // current settings when called.
    guide.recorder.settings.authorizedDirectories = {QDir::homePath(), folder.mkdir("home/Documents/Taxes"),
                                                     QStringLiteral("/srv/media")};
    EXPECT_EQ(guide.model.folderLines(),
              (QStringList{"Your home folder (~)", "~/Documents/Taxes", "/srv/media"}));
}

TEST(OnboardingModel, ChosenFoldersAreStoredCanonicalAndCoveredOnesSaveNothing)
{
    test::TestFolder folder;
    const QString documents = folder.mkdir("home/Documents");
    const QString desktop = folder.mkdir("home/Desktop");
    Guide guide(QDir::homePath());

    // The tilde is expanded, the ".." collapsed and the trailing slash dropped, so this spelling
    // is stored as the plain documents path. The return value lists what was newly added.
    EXPECT_EQ(guide.model.addChosenFolders({QStringLiteral("~/Documents/../Documents/")}), QStringList{documents});
    EXPECT_EQ(guide.recorder.settings.authorizedDirectories, QStringList{documents});
    EXPECT_EQ(guide.recorder.updates, 1);

    folder.mkdir("home/Documents/Inside");
    // One path lies below a stored folder and the other equals it, so neither is added and update
    // is not called again.
    EXPECT_TRUE(guide.model.addChosenFolders({documents + "/Inside", documents}).isEmpty());
    EXPECT_EQ(guide.recorder.updates, 1) << "everything already covered: nothing saved";

    EXPECT_EQ(guide.model.addChosenFolders({desktop}), QStringList{desktop});
    EXPECT_EQ(guide.recorder.settings.authorizedDirectories, (QStringList{documents, desktop}));
}

TEST(OnboardingModel, ReadyPageNeedsFoldersForAnalysisAndTheWatchSwitch)
{
    Guide guide(QDir::homePath());
    OnboardingModel& m = guide.model;
    m.go(OnboardingModel::ready);

    EXPECT_FALSE(m.canAnalyze());
    EXPECT_FALSE(m.watchSwitchEnabled());
    // The model itself drops this call, not just the disabled switch: the callback is never
    // reached.
    m.setWatchForNewFiles(true);
    EXPECT_TRUE(guide.watchCalls.isEmpty());
    // Without a folder, finishing towards the organizer neither emits the signal nor sets the
    // completed flag.
    m.finish(SidebarItem::organizer);
    EXPECT_TRUE(guide.finished.isEmpty());
    EXPECT_FALSE(guide.recorder.settings.hasCompletedOnboarding);

    m.chooseAllFolders();
    EXPECT_TRUE(m.canAnalyze());
    m.setWatchForNewFiles(true);
    EXPECT_TRUE(m.watchForNewFiles());
    m.setWatchForNewFiles(false);
    // Exactly two entries: the call refused earlier left no trace.
    EXPECT_EQ(guide.watchCalls, (QList<bool>{true, false}));
    EXPECT_FALSE(m.watchForNewFiles());

    for (SidebarItem item : {SidebarItem::organizer, SidebarItem::insights, SidebarItem::home}) {
        // Cleared on each pass, so that every item has to set the flag by itself rather than
        // inherit it from the one before.
        guide.recorder.settings.hasCompletedOnboarding = false;
        m.finish(item);
        EXPECT_TRUE(guide.recorder.settings.hasCompletedOnboarding);
    }
    EXPECT_EQ(guide.finished, (QList<SidebarItem>{SidebarItem::organizer, SidebarItem::insights, SidebarItem::home}));
}
