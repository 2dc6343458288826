/*
 * Runs the rules editor, its list model and its rule form against the application's settings
 * model. Changes are made through the list model or the form's widgets and then read back from the
 * settings, so an edit counts only once it is saved there. The view's rows are checked after the
 * same edits, which shows that they follow the settings, including a change made outside the
 * editor.
 */
#include "Organizer/RulesEditorView.h"

#include "Organizer/RuleEditView.h"
#include "Organizer/RulesListModel.h"
#include "Store/Localization.h"
#include "Support/AppFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora::app {
namespace {

class RulesEditorViewTest : public ::testing::Test {
protected:
    test::AppFixture app;

    void SetUp() override
    {
        // The settings are stored before make(), so the application starts out with the home
        // folder authorised and no rules.
        AppSettings settings;
        settings.authorizedDirectories = {QStringLiteral("~")};
        app.storeSettings(settings);
        app.make();
    }

    // Asks the model afresh on each call, so an index always refers to the current order of the
    // rules.
    QList<OrganizerRule> stored() const { return app.model->settings().organizerRules; }
    QStringList names() const
    {
        QStringList out;
        for (const OrganizerRule& rule : stored())
            out.append(rule.name);
        return out;
    }
};

TEST_F(RulesEditorViewTest, ButtonCaptionCountsEnabledRules)
{
    // An empty list has no number in its caption, while a list with every rule switched off shows
    // 0.
    EXPECT_EQ(RulesListModel::buttonCaption({}), QStringLiteral("Rules…"));
    OrganizerRule off = RulesListModel::newRule();
    off.isEnabled = false;
    EXPECT_EQ(RulesListModel::buttonCaption({off}), QStringLiteral("Rules (0)…"));
    EXPECT_EQ(RulesListModel::buttonCaption({off, RulesListModel::newRule(), RulesListModel::newRule()}),
              QStringLiteral("Rules (2)…"));
}

TEST_F(RulesEditorViewTest, ListOperationsSaveThroughTheSettings)
{
    RulesEditorView view(*app.model);
    EXPECT_TRUE(view.showsEmptyState());
    // The list model is reached through the view, so this reference is good only while the view
    // lives.
    RulesListModel& model = *view.model();

    model.addExample(0);
    model.addExample(0);
    ASSERT_EQ(stored().size(), 2);
    EXPECT_EQ(stored()[0].name, stored()[1].name);
    // The same example may be added twice; the id, not the name, tells the rules apart in every
    // call below.
    EXPECT_NE(stored()[0].id, stored()[1].id);
    EXPECT_FALSE(view.showsEmptyState());

    OrganizerRule untitled = RulesListModel::newRule();
    untitled.destination = QStringLiteral("Misc");
    // The id is not in the list yet, so save() appends. Saving the same id again further down
    // replaces the rule where it stands.
    model.save(untitled);
    ASSERT_EQ(view.rows().size(), 3);
    EXPECT_EQ(view.rows()[2]->titleLabel()->text(), QStringLiteral("3. Untitled rule"));
    EXPECT_EQ(RulesListModel::rowTitle(untitled, 0), QStringLiteral("1. Untitled rule"));
    // First row cannot move up, last cannot move down.
    EXPECT_FALSE(view.rows()[0]->upButton()->isEnabled());
    EXPECT_TRUE(view.rows()[0]->downButton()->isEnabled());
    EXPECT_FALSE(view.rows()[2]->downButton()->isEnabled());

    // An edited rule keeps its place.
    untitled.name = QStringLiteral("Misc files");
    model.save(untitled);
    EXPECT_EQ(stored()[2].name, QStringLiteral("Misc files"));

    // The offset is relative: the rule goes from index 2 to 1. The next call would lead to 1 - 5 =
    // -4 and is dropped, not cut to the top of the list.
    model.move(untitled.id, -1);
    EXPECT_EQ(stored()[1].id, untitled.id);
    model.move(untitled.id, -5); // out of range: nothing
    EXPECT_EQ(stored()[1].id, untitled.id);

    model.update(untitled.id, [](OrganizerRule& rule) { rule.isEnabled = false; });
    EXPECT_FALSE(stored()[1].isEnabled);
    // Three rules with one switched off leave 2, which also shows that the examples arrive
    // enabled.
    EXPECT_EQ(RulesListModel::buttonCaption(stored()), QStringLiteral("Rules (2)…"));

    model.remove(stored()[0].id);
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(stored()[0].id, untitled.id);
}

TEST_F(RulesEditorViewTest, RowsShowTheirProblems)
{
    RulesEditorView view(*app.model);
    OrganizerRule outside = RulesListModel::newRule();
    outside.name = QStringLiteral("Elsewhere");
    outside.destination = QStringLiteral("/srv/elsewhere");
    view.model()->save(outside);
    ASSERT_EQ(view.rows().size(), 1);
    EXPECT_TRUE(view.rows()[0]->problemLabel()->text().endsWith(
        L("This folder is outside your authorized folders, so files cannot be moved there.")));
    // Authorising the folder takes the problem away.
    app.model->updateSettings(
        [](AppSettings& settings) { settings.authorizedDirectories.append(QStringLiteral("/srv")); });
    // The rows are fetched again, since the settings change may have rebuilt them and an older
    // pointer could be stale.
    ASSERT_EQ(view.rows().size(), 1);
    // isHidden() asks whether the label itself was hidden. isVisible() would be false in any case,
    // because the view is never shown.
    EXPECT_TRUE(view.rows()[0]->problemLabel()->isHidden());
}

TEST_F(RulesEditorViewTest, EditorSavesOnlyAUsableRule)
{
    RulesEditorView view(*app.model);
    view.startNew();
    RuleEditView* editor = view.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->saveButton()->text(), L("Add Rule"));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // A new rule opens with one condition line ready, which is why textField(0) can be filled at
    // once and the added line gets index 1.
    ASSERT_EQ(editor->drafts().size(), 1);

    editor->nameField()->setText(QStringLiteral("  Taxes "));
    editor->textField(0)->setText(QStringLiteral("tax"));
    // Name and condition are filled in, but a rule without a destination cannot be saved.
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    editor->destinationField()->setText(QStringLiteral("  "));
    EXPECT_EQ(editor->problemLabel()->text(), L("Destination folder is empty."));
    editor->destinationField()->setText(QStringLiteral("a/../b"));
    EXPECT_EQ(editor->problemLabel()->text(), L("Destination may not contain “..”."));
    editor->destinationField()->setText(QStringLiteral("Taxes/{year}"));
    EXPECT_TRUE(editor->problemLabel()->isHidden());
    EXPECT_TRUE(editor->saveButton()->isEnabled());

    // Switching a line's kind keeps the typed text.
    editor->addCondition();
    editor->setKind(1, ConditionDraft::Kind::extensionIs);
    // The added line has no text yet, and one incomplete condition is enough to block a rule that
    // could be saved a moment ago.
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    editor->textField(1)->setText(QStringLiteral("pdf docx,xlsx"));
    editor->setKind(1, ConditionDraft::Kind::nameContains);
    editor->setKind(1, ConditionDraft::Kind::extensionIs);
    EXPECT_EQ(editor->textField(1)->text(), QStringLiteral("pdf docx,xlsx"));

    // click() does nothing on a disabled button, so the stored rule also proves that filling the
    // second line enabled saving again.
    editor->saveButton()->click();
    ASSERT_EQ(stored().size(), 1);
    const OrganizerRule saved = stored().first();
    // The spaces around the name are trimmed on saving. The {year} in the destination is stored as
    // typed, not replaced by a year.
    EXPECT_EQ(saved.name, QStringLiteral("Taxes"));
    EXPECT_EQ(saved.destination, QStringLiteral("Taxes/{year}"));
    // Spaces and commas both separate extensions, so "pdf docx,xlsx" becomes three, and the
    // conditions keep the order of their lines.
    EXPECT_EQ(saved.conditions, (QList<RuleCondition>{RuleCondition::nameContains(QStringLiteral("tax")),
                                                      RuleCondition::extensionIs({"pdf", "docx", "xlsx"})}));
}

} // namespace
} // namespace velmora::app
