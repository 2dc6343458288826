/*
 * Uses a prepared folder dialog as a user would: it opens at the home folder, takes three folders
 * by plain and Ctrl clicks, and returns them when the relabelled button is pressed. The clicks are
 * sent as mouse events, because selecting through the selection model would bypass the selection
 * mode under test. The working folder belongs to the whole process, so it is saved first and
 * restored at the end.
 */
#include "Shell/FolderChooser.h"

#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::TestFolder;
using velmora::test::waitFor;

namespace {

// A click on `index` as the user makes it, with `modifiers` held.
void click(QAbstractItemView& view, const QModelIndex& index, Qt::KeyboardModifiers modifiers)
{
    // visualRect is in viewport coordinates, so the viewport maps the point to the screen and also
    // receives the events.
    const QPointF point = view.visualRect(index).center();
    const QPointF global = view.viewport()->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(view.viewport(), &press);
    // On release the left button is the one that changed but is no longer held, hence NoButton for
    // the held buttons.
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(view.viewport(), &release);
}

} // namespace

TEST(FolderChooser, ThreeFoldersAreChosenInOneGoFromTheHomeFolder)
{
    TestFolder folder;
    const QString home = folder.home();
    for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"})
        folder.mkdir(QStringLiteral("home/") + QLatin1String(name));
    // The working folder is elsewhere; the panel must not start there.
    const QString working = folder.mkdir(QStringLiteral("work"));
    const QString savedWorking = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working));

    QFileDialog dialog;
    prepareFolderPanel(dialog, QStringLiteral("Choose"), QStringLiteral("Allow"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose"));
    EXPECT_EQ(dialog.directory().absolutePath(), home);
    // These are the object names inside Qt's own widget dialog; a native platform dialog would
    // have no such children to find.
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::ExtendedSelection);

    dialog.show();
    // Searches afresh on each call, since rows can move while the file system model is still
    // filling. An invalid index means that the name is not listed yet.
    const auto row = [&](const QString& name) {
        const QModelIndex root = list->rootIndex();
        for (int i = 0; i < list->model()->rowCount(root); ++i) {
            const QModelIndex index = list->model()->index(i, 0, root);
            if (index.data().toString() == name)
                return index;
        }
        return QModelIndex();
    };
    // The dialog's model reads folders in the background, so the entries appear only after the
    // event loop has run.
    ASSERT_TRUE(waitFor([&] {
        return row(QStringLiteral("Alpha")).isValid() && row(QStringLiteral("Gamma")).isValid()
            && row(QStringLiteral("Delta")).isValid();
    }));
    // The plain click starts the selection and the Ctrl clicks add to it. Beta is never clicked,
    // so a selection by range from Alpha to Delta would show up as an extra folder.
    click(*list, row(QStringLiteral("Alpha")), Qt::NoModifier);
    click(*list, row(QStringLiteral("Delta")), Qt::ControlModifier);
    click(*list, row(QStringLiteral("Gamma")), Qt::ControlModifier);
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    // The button keeps its Open role under the new label, so it is looked up by role.
    QPushButton* allow = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(allow, nullptr);
    EXPECT_EQ(allow->text(), QStringLiteral("Allow"));
    ASSERT_TRUE(allow->isEnabled());
    allow->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QStringList chosen = dialog.selectedFiles();
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{home + "/Alpha", home + "/Delta", home + "/Gamma"}));
    QDir::setCurrent(savedWorking);
}
