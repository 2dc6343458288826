/*
 * Checks the draft form of rule conditions: how typed text and numbers become conditions, how a
 * rule turns into draft lines and back, and whether a rule can be saved or has a problem to show.
 * A draft holds its input as given, and tidying happens on conversion, so the tables feed in
 * blanks, stray separators and numbers out of range. The upper limits are read from the draft type
 * itself, so changing a limit there does not call for new expectations here.
 */
#include "Organizer/ConditionDraft.h"

#include "Store/Localization.h"
#include "Support/TestEnv.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora::app {
namespace {

// Builds one draft for the tables below. Text kinds can leave out the number and number kinds pass
// {} as text; category and id keep the values of a new draft.
ConditionDraft line(ConditionDraft::Kind kind, const QString& text = {}, double number = ConditionDraft::defaultNumber)
{
    ConditionDraft draft;
    draft.kind = kind;
    draft.text = text;
    draft.number = number;
    return draft;
}

TEST(ConditionDraftTest, NewDraftDefaults)
{
    const ConditionDraft draft;
    EXPECT_EQ(draft.kind, ConditionDraft::Kind::nameContains);
    EXPECT_EQ(draft.text, QString());
    EXPECT_EQ(draft.category, FileCategory::documents);
    EXPECT_EQ(draft.number, 30);
    EXPECT_FALSE(draft.id.isNull());
    // Two drafts with the same contents still get different ids, so equal lines can be told apart.
    EXPECT_NE(draft.id, ConditionDraft().id);
}

TEST(ConditionDraftTest, DraftsBecomeConditions)
{
    using Kind = ConditionDraft::Kind;
    // Converting infinity or NaN to an integer is undefined in C++, so a number has to be brought
    // into range before it becomes a count of days.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        ConditionDraft draft;
        RuleCondition condition;
    };
    // Days are whole and cut, not rounded: 2.9 gives 2. Megabytes keep their fraction, as 0.5
    // shows. Negative numbers and NaN give 0 for both kinds, and infinity stops at the upper
    // limit. Extensions are split but otherwise left as typed, so ".PDF" keeps its dot and
    // capitals, while empty pieces are dropped: separators alone give an empty list.
    const Case cases[] = {
        {"name trimmed", line(Kind::nameContains, QStringLiteral("  tax\t")), RuleCondition::nameContains("tax")},
        {"extensions split at commas and spaces", line(Kind::extensionIs, QStringLiteral("pdf docx,xlsx")),
         RuleCondition::extensionIs({"pdf", "docx", "xlsx"})},
        {"extensions as typed", line(Kind::extensionIs, QStringLiteral("pdf, .PDF")),
         RuleCondition::extensionIs({"pdf", ".PDF"})},
        {"separators only", line(Kind::extensionIs, QStringLiteral(" , ,")), RuleCondition::extensionIs({})},
        {"older than 2.9", line(Kind::olderThan, {}, 2.9), RuleCondition::olderThanDays(2)},
        {"older than -5", line(Kind::olderThan, {}, -5), RuleCondition::olderThanDays(0)},
        {"older than infinity", line(Kind::olderThan, {}, inf),
         RuleCondition::olderThanDays(qint64(ConditionDraft::maxDays))},
        {"older than 1e300", line(Kind::olderThan, {}, 1e300),
         RuleCondition::olderThanDays(qint64(ConditionDraft::maxDays))},
        {"older than NaN", line(Kind::olderThan, {}, nan), RuleCondition::olderThanDays(0)},
        {"larger than -1", line(Kind::largerThan, {}, -1), RuleCondition::largerThanMB(0)},
        {"larger than 0.5", line(Kind::largerThan, {}, 0.5), RuleCondition::largerThanMB(0.5)},
        {"larger than NaN", line(Kind::largerThan, {}, nan), RuleCondition::largerThanMB(0)},
        {"larger than infinity", line(Kind::largerThan, {}, inf),
         RuleCondition::largerThanMB(ConditionDraft::maxMegabytes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.draft.condition(), c.condition);
    }
}

TEST(ConditionDraftTest, ConditionsBecomeDraftsAndBack)
{
    // Five different kinds, so that text, list, category, whole number and fraction each make the
    // trip through a draft.
    const QList<RuleCondition> conditions = {
        RuleCondition::nameContains("tax"), RuleCondition::extensionIs({"pdf", "docx"}),
        RuleCondition::categoryIs(FileCategory::images), RuleCondition::olderThanDays(30),
        RuleCondition::largerThanMB(2.5)};
    OrganizerRule rule;
    rule.name = QStringLiteral("  Taxes ");
    rule.conditions = conditions;
    rule.destination = QStringLiteral("Taxes/{year}");
    const QList<ConditionDraft> lines = drafts(rule);
    ASSERT_EQ(lines.size(), 5);
    // The list is joined with a comma and a space. Splitting removes both, which is why the way
    // back gives the same list.
    EXPECT_EQ(lines[1].text, QStringLiteral("pdf, docx"));
    EXPECT_EQ(lines[2].category, FileCategory::images);
    const OrganizerRule back = draftRule(rule, lines);
    EXPECT_EQ(back.conditions, conditions);
    // The name loses its outer spaces on the way back, while the destination is carried over with
    // its {year} placeholder untouched.
    EXPECT_EQ(back.name, QStringLiteral("Taxes"));
    EXPECT_EQ(back.destination, rule.destination);
}

TEST(ConditionDraftTest, CanSave)
{
    using Kind = ConditionDraft::Kind;
    OrganizerRule valid;
    valid.name = QStringLiteral("Invoices");
    valid.destination = QStringLiteral("Invoices");
    struct Case {
        const char* name;
        QString ruleName;
        QString destination;
        QList<ConditionDraft> lines;
        bool canSave;
    };
    // Each refused row is valid but for one thing, so a failure points at a single rule. Text is
    // judged before it is split: " , " passes although it yields no extensions. The number -3
    // passes because conversion turns it into 0. A ".." step is refused even inside the path, as
    // in a/../b.
    const Case cases[] = {
        {"valid", "Invoices", "Invoices", {line(Kind::nameContains, "invoice")}, true},
        {"blank name", " \t", "Invoices", {line(Kind::nameContains, "invoice")}, false},
        {"no lines", "Invoices", "Invoices", {}, false},
        {"blank text", "Invoices", "Invoices", {line(Kind::nameContains, "  ")}, false},
        {"blank extension text", "Invoices", "Invoices", {line(Kind::extensionIs, "")}, false},
        {"separators pass", "Invoices", "Invoices", {line(Kind::extensionIs, " , ")}, true},
        {"number lines need no text", "Old", "Old", {line(Kind::olderThan, "", -3)}, true},
        {"empty destination", "Invoices", "  ", {line(Kind::nameContains, "x")}, false},
        {"dot-dot destination", "Invoices", "a/../b", {line(Kind::nameContains, "x")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrganizerRule rule;
        // The rule's own conditions stay empty here; the lines passed next to it stand for them.
        rule.name = c.ruleName;
        rule.destination = c.destination;
        EXPECT_EQ(canSave(rule, c.lines), c.canSave);
    }
}

TEST(ConditionDraftTest, Problems)
{
    test::TestFolder folder;
    const QString outside = L("This folder is outside your authorized folders, so files cannot be moved there.");
    struct Case {
        const char* name;
        QStringList authorized;
        QString destination;
        bool withCondition;
        // No value means the rule has no problem to show.
        std::optional<QString> problem;
    };
    // The order of the checks matters: with both an empty destination and no condition, the
    // destination is reported. A relative destination passes even when nothing is authorised,
    // while one starting with ~ or / has to lie in an authorised folder. A {year} at the end does
    // not keep a path from counting as inside ~.
    const Case cases[] = {
        {"fine", {QStringLiteral("~")}, QStringLiteral("~/Documents/Invoices/{year}"), true, std::nullopt},
        {"nothing authorised", {}, QStringLiteral("~/Documents/Invoices/{year}"), true, outside},
        {"outside", {QStringLiteral("~/Documents")}, QStringLiteral("/srv/{type}"), true, outside},
        {"relative is never tested", {}, QStringLiteral("Invoices/{month}"), true, std::nullopt},
        {"empty destination first", {}, QStringLiteral(" "), false, L("Destination folder is empty.")},
        {"no condition", {QStringLiteral("~")}, QStringLiteral("Invoices"), false, L("Add at least one condition.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrganizerRule rule;
        rule.name = QStringLiteral("r");
        rule.destination = c.destination;
        // An empty search text will do, because the checker looks for the presence of a condition
        // and accepts this one.
        if (c.withCondition)
            rule.conditions = {RuleCondition::nameContains(QString())};
        EXPECT_EQ(RuleProblemChecker(c.authorized).problem(rule), c.problem);
    }
}

} // namespace
} // namespace velmora::app
