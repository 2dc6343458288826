/*
 * Checks the button that authorizes the home folder and the drives in one step. The first test
 * compares the text of the confirmation, which is built from the paths passed in and needs no
 * window. The second clicks through the dialogs against a model from AppFixture: cancelling must
 * leave the settings alone, and confirming must change them and then show the result.
 */
#include "Support/AppFixture.h"

#include "Design/AddAllFoldersButton.h"
#include "Design/MessageDialog.h"
#include "Store/StandardLocations.h"

#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::AppFixture;

TEST(AddAllFoldersButton, ConfirmationListsHomeFirstThenEveryDrive)
{
    const QString tail = QStringLiteral(
        "\n\nThat covers all your files (Desktop, Documents, Downloads, Pictures, …). Quenfold can scan files "
        "anywhere in these folders; every change still needs your OK. System folders, the settings and data folders "
        "(~/.config, ~/.local, ~/.cache), apps and software projects are never reorganized or cleaned up.");
    // The home path is passed separately from the list. The entry equal to it is worded as the
    // home folder, and the others are listed as drives in their given order.
    EXPECT_EQ(AddAllFoldersButton::confirmationMessage(QStringLiteral("/home/ana"), {QStringLiteral("/home/ana")}),
              QStringLiteral("This adds:\n• Your home folder (/home/ana)") + tail);
    EXPECT_EQ(AddAllFoldersButton::confirmationMessage(
                  QStringLiteral("/home/ana"),
                  {QStringLiteral("/home/ana"), QStringLiteral("/media/ana/USB"), QStringLiteral("/mnt/backup")}),
              QStringLiteral("This adds:\n• Your home folder (/home/ana)\n• Drive: /media/ana/USB\n• Drive: /mnt/backup") +
                  tail);
}

TEST(AddAllFoldersButton, CancelChangesNothingAndAddShowsTheModelsAnswer)
{
    AppFixture f;
    AppModel& model = f.make();
    QWidget window;
    // The window is the parent and deletes the button. It is declared after the fixture and so
    // destroyed first, while the model used by the button still exists.
    auto* button = new AddAllFoldersButton(model, &window);
    window.show();

    button->click();
    ASSERT_NE(button->dialog(), nullptr);
    EXPECT_EQ(button->dialog()->title(), QStringLiteral("Authorize all your folders?"));
    EXPECT_TRUE(button->dialog()->message().startsWith(
        QStringLiteral("This adds:\n• Your home folder (%1)").arg(QDir::homePath())));
    button->dialog()->button(QStringLiteral("Cancel"))->click();
    // A closed dialog must be gone from dialog() at once; the same check after OK covers the
    // second dialog.
    EXPECT_EQ(button->dialog(), nullptr);
    EXPECT_TRUE(model.settings().authorizedDirectories.isEmpty());

    button->click();
    button->dialog()->button(QStringLiteral("Add All Folders"))->click();
    // Confirming replaces the question with a second dialog, so dialog() has to be fetched again
    // and the earlier pointer not reused.
    ASSERT_NE(button->dialog(), nullptr);
    EXPECT_EQ(button->dialog()->title(), QStringLiteral("Folders"));
    EXPECT_TRUE(button->dialog()->message().startsWith(QStringLiteral("Added ~")))
        << button->dialog()->message().toStdString();
    // The stored folders are compared with the list computed for the real home folder, so the test
    // does not depend on which drives the machine has.
    EXPECT_EQ(model.settings().authorizedDirectories, StandardLocations::allUserLocations(QDir::homePath()));
    button->dialog()->button(QStringLiteral("OK"))->click();
    EXPECT_EQ(button->dialog(), nullptr);
}
