/*
 * Drives the uninstaller's view and its model together against made-up applications and leftovers
 * from UninstallerFixture. Each test puts files in place first, then creates the model and a view
 * over it, and waits for the background listing or measuring before it looks at a widget. Changes
 * go in through the model or through clicks, and the checks read the other side, so they cover the
 * link between the two. The fixture must outlive both, which is why it is declared first.
 */
#include "Uninstaller/UninstallerView.h"

#include "Design/EmptyStateView.h"
#include "Design/MessageDialog.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/ByteCountFormatter.h"
#include "Uninstaller/AppDetail.h"
#include "Uninstaller/OrphanSection.h"
#include "Uninstaller/UninstallerFixture.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

using namespace velmora;
using namespace velmora::app;
using namespace velmora::test;

namespace {

// Passes the URLs straight to handleDrop instead of sending a drop event, and checks the answer
// that tells whether the view took them.
void drop(UninstallerView& view, const QList<QUrl>& urls, bool expectAccepted)
{
    QMimeData data;
    data.setUrls(urls);
    EXPECT_EQ(view.handleDrop(data), expectAccepted);
}

} // namespace

TEST(UninstallerViewTest, ADroppedAppImageIsSelectedAndShown)
{
    UninstallerFixture f;
    const QString image = f.appImage(QStringLiteral("Viewer.AppImage"));
    const QString document = f.data(QStringLiteral("Documents/notes.txt"), 10);
    const std::unique_ptr<UninstallerModel> model = f.uninstaller();
    UninstallerView view(*model);
    view.resize(1000, 700);
    view.show();
    // Both conditions are needed: a list that has not begun to load is also not loading, but it is
    // still empty.
    ASSERT_TRUE(waitFor([&] { return !model->loadingApps() && !model->apps().isEmpty(); }, patienceMs));
    model->setTab(UninstallerModel::Tab::leftovers);

    // A plain document must be refused and must leave the leftovers tab open. The mixed drop after
    // it is taken for the sake of its one AppImage, although the document comes first.
    drop(view, {QUrl::fromLocalFile(document)}, false);
    EXPECT_EQ(model->tab(), UninstallerModel::Tab::leftovers);
    drop(view, {QUrl::fromLocalFile(document), QUrl::fromLocalFile(image)}, true);
    EXPECT_EQ(model->tab(), UninstallerModel::Tab::apps);
    EXPECT_EQ(model->selectedAppID(), image);
    EXPECT_TRUE(view.showsDetail());
    EXPECT_EQ(view.detail()->app().path, image);
    EXPECT_EQ(view.appList()->currentIndex().row(), 0);
}

TEST(UninstallerViewTest, DetailButtonFollowsRunningAndTheChoices)
{
    UninstallerFixture f;
    const QString tool = f.entry(QStringLiteral("org.maker.Tool"), QStringLiteral("Tool"));
    // Leftovers are chosen by their folder, so this keeps the folder's path and not that of the
    // file c inside it.
    const QString cache = QFileInfo(f.data(QStringLiteral(".cache/org.maker.Tool/c"), 5000)).path();
    const QString bare = f.entry(QStringLiteral("org.maker.Bare"), QStringLiteral("Bare"));
    // Shared with the hook, which is moved into the model, so that the test can still change the
    // answer later.
    auto running = std::make_shared<std::atomic<bool>>(false);
    UninstallerModel::Hooks hooks;
    hooks.running = [running](const QString&, bool) { return *running ? std::optional<pid_t>(4242) : std::nullopt; };
    const std::unique_ptr<UninstallerModel> model = f.uninstaller(std::move(hooks));
    UninstallerView view(*model);
    view.show();
    listAndMeasure(*model);
    // Kept across both selections below, so the pane has to reuse this button and not build a new
    // one for each app.
    QPushButton* button = view.detail()->uninstallButton();

    select(*model, tool);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("Uninstall…"));

    *running = true;
    model->setChosen(cache, true); // any change redraws the pane
    model->setChosen(cache, false);
    // Ends with the cache chosen, which the check for Remove Selected Files relies on.
    model->setChosen(cache, true);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(view.detail()->notice()->text(), QStringLiteral("Tool is open. Quit it before uninstalling."));
    EXPECT_EQ(view.detail()->quitButton()->text(), QStringLiteral("Quit Tool"));
    // With the app itself unticked only its files would move, so the open app no longer blocks the
    // button.
    view.detail()->includeAppBox()->click();
    EXPECT_FALSE(model->includeApp());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("Remove Selected Files…"));
    model->setChosen(cache, false);
    EXPECT_FALSE(button->isEnabled());

    // An app without leftovers, unticked: nothing would move.
    *running = false;
    select(*model, bare);
    EXPECT_TRUE(button->isEnabled());
    view.detail()->includeAppBox()->click();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(view.detail()->leftoverList()->isHidden());

    // The confirmation names the count, the bytes (never broken between the
    // number and the unit) and every part, then uninstalls.
    view.detail()->includeAppBox()->click();
    view.confirmUninstall();
    ASSERT_TRUE(view.confirmation());
    const QString size = formatFileBytes(model->sizes().value(bare)).replace(u' ', QChar::Nbsp);
    // The size fills %1 in both places, because arg replaces each occurrence of a marker. The
    // count is 0 because Bare was given no leftovers.
    EXPECT_EQ(view.confirmation()->message(),
              QStringLiteral("Bare and 0 of its files will be moved to the Trash (%1). You can put them back from "
                             "the Trash until you empty it.\n\n• %2 (%1)")
                  .arg(size, DirectoryAuthorizer::abbreviateTilde(bare)));
    view.confirmation()->button(QStringLiteral("Move to Trash"))->click();
    // The message is part of the condition because removing() alone would also be false before the
    // work has begun.
    ASSERT_TRUE(waitFor([&] { return !model->removing() && model->message(); }, patienceMs));
    EXPECT_FALSE(QFileInfo::exists(bare));
    EXPECT_FALSE(view.showsDetail());
}

TEST(UninstallerViewTest, FortyAppsWithTwentyFiveMeasured)
{
    UninstallerFixture f;
    QStringList paths;
    // The numbers are padded to two digits so that sorting by text keeps them in order: App 02
    // comes before App 10.
    for (int i = 1; i <= 40; ++i)
        paths.append(f.entry(QStringLiteral("app%1").arg(i, 2, 10, QLatin1Char('0')),
                             QStringLiteral("App %1").arg(i, 2, 10, QLatin1Char('0'))));
    // Index 25 is the 26th app. Measuring stops there, which leaves exactly the 25 before it with
    // a size.
    f.gate->heldPath = paths[25];
    const std::unique_ptr<UninstallerModel> model = f.uninstaller();
    UninstallerView view(*model);
    view.show();
    ASSERT_TRUE(waitFor([&] { return model->sizes().size() == 25; }, patienceMs));
    // The count covers all 40 apps, while the bytes cover just those measured so far.
    EXPECT_EQ(view.summary()->text(), QStringLiteral("40 apps · %1").arg(formatFileBytes(model->totalAppsBytes())));
    EXPECT_FALSE(view.measuringSpinner()->isHidden());
    EXPECT_EQ(view.appList()->model()->rowCount(), 40);
    f.gate->release();
    ASSERT_TRUE(waitFor([&] { return model->sizes().size() == 40; }, patienceMs));
    EXPECT_TRUE(view.measuringSpinner()->isHidden());
}

TEST(UninstallerViewTest, AProtectedAppShowsOnlyItsReason)
{
    UninstallerFixture f;
    const QString self = f.entry(QStringLiteral("quenfold"), QStringLiteral("Quenfold"));
    const std::unique_ptr<UninstallerModel> model = f.uninstaller();
    UninstallerView view(*model);
    view.show();
    listAndMeasure(*model);
    select(*model, self);
    EXPECT_EQ(view.detail()->notice()->text(), QStringLiteral("This app cannot be uninstalled: This is Quenfold itself."));
    EXPECT_FALSE(view.detail()->showsContents());
    // isHidden sees the button's own flag alone, while isVisible is also false when a parent is
    // hidden, so either way of taking the button away passes.
    EXPECT_TRUE(view.detail()->uninstallButton()->isHidden() || !view.detail()->uninstallButton()->isVisible());
}

TEST(UninstallerViewTest, GroupCheckBoxesAndTheFooter)
{
    UninstallerFixture f;
    // Three folders with one identifier must come out as a single group with three items.
    for (const char* kind : {".cache", ".config", ".local/state"})
        f.data(QString::fromLatin1(kind) + QStringLiteral("/org.gone.App/x"), 1000);
    const std::unique_ptr<UninstallerModel> model = f.uninstaller();
    UninstallerView view(*model);
    view.show();
    listAndMeasure(*model);
    model->setTab(UninstallerModel::Tab::leftovers);
    EXPECT_EQ(view.orphanEmptyState()->title(), QStringLiteral("Find leftovers of removed apps"));
    view.findButton()->click();
    ASSERT_TRUE(waitFor([&] { return model->orphansLoaded(); }, patienceMs));
    QAbstractItemModel* tree = view.orphanList()->model();
    ASSERT_EQ(tree->rowCount(), 1);
    const QModelIndex group = tree->index(0, 0);
    EXPECT_EQ(group.data().toString(), QStringLiteral("org.gone.App"));
    EXPECT_EQ(kindsLine(model->orphans()[0]), QStringLiteral("App data, Caches, Saved window state"));
    // Reads through the same plain index after each change, so the tree must update its rows in
    // place; a reset would leave the index stale.
    const auto state = [&] { return group.data(Qt::CheckStateRole).value<Qt::CheckState>(); };
    EXPECT_EQ(state(), Qt::Unchecked);
    EXPECT_FALSE(view.moveOrphansButton()->isEnabled());
    tree->setData(group, Qt::Checked, Qt::CheckStateRole); // none → all
    EXPECT_EQ(state(), Qt::Checked);
    // Takes out item 0, so the footer below must add up items 1 and 2.
    tree->setData(tree->index(0, 0, group), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(state(), Qt::PartiallyChecked);
    EXPECT_EQ(view.orphanFooter()->text(), QStringLiteral("Selected: 2 items, %1").arg(formatFileBytes(
                                                 model->orphans()[0].items[1].sizeBytes + model->orphans()[0].items[2].sizeBytes)));
    EXPECT_TRUE(view.moveOrphansButton()->isEnabled());
    // A partly ticked group goes to fully ticked first, not to empty.
    tree->setData(group, Qt::Checked, Qt::CheckStateRole); // some → all
    EXPECT_EQ(state(), Qt::Checked);
    tree->setData(group, Qt::Unchecked, Qt::CheckStateRole); // all → none
    EXPECT_EQ(state(), Qt::Unchecked);
}
