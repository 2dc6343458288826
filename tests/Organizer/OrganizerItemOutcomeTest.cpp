/*
 * Pins down how organizer statuses and outcomes compare: a status by its case and its text
 * together, an outcome by path and status, and its id by path. It also shows that a reason becomes
 * text when the status is made, so a later change of language leaves an existing status as it was.
 */
#include "Organizer/OrganizerItemOutcome.h"
#include "Store/Localization.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(OrganizerItemOutcomeTest, StatusesAreEqualOnlyWithTheSameCaseAndText)
{
    struct Row {
        const char* name;
        OrganizerItemStatus left;
        OrganizerItemStatus right;
        bool equal;
    };
    const QString reason = QStringLiteral("file no longer exists");
    const Row rows[] = {
        {"same skip reason", OrganizerItemStatus::skipped(reason), OrganizerItemStatus::skipped(reason), true},
        {"other skip reason", OrganizerItemStatus::skipped(reason), OrganizerItemStatus::skipped(QStringLiteral("x")), false},
        {"skip and failure with one text", OrganizerItemStatus::skipped(reason), OrganizerItemStatus::failed(reason), false},
        {"same failure", OrganizerItemStatus::failed(reason), OrganizerItemStatus::failed(reason), true},
        {"done and done", OrganizerItemStatus::done(), OrganizerItemStatus::done(), true},
        {"done and an empty skip", OrganizerItemStatus::done(), OrganizerItemStatus::skipped({}), false},
    };
    // Skip and failure with one text still differ, so the case counts; the two skips differ in
    // text alone, so the text counts too.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.left == row.right, row.equal);
    }
    EXPECT_TRUE(OrganizerItemStatus::done().isDone());
    EXPECT_FALSE(OrganizerItemStatus::failed(reason).isDone());
    EXPECT_FALSE(OrganizerItemStatus::skipped(reason).isDone());
}

TEST(OrganizerItemOutcomeTest, CancelledStaysEnglishWhileOtherReasonsFollowTheLanguage)
{
    Localization::loadLanguage(QStringLiteral("bg"));
    const OrganizerItemStatus cancelled = OrganizerItemStatus::cancelled();
    const OrganizerItemStatus missing = OrganizerItemStatus::skippedFor(SkipReason::noLongerExists);
    // Back to English before comparing: the Bulgarian text can match only if it was stored when
    // the status was made, and the last check needs a status made under English.
    Localization::loadLanguage(QStringLiteral("en"));

    EXPECT_EQ(cancelled, OrganizerItemStatus::skipped(QStringLiteral("cancelled")));
    EXPECT_EQ(missing, OrganizerItemStatus::skipped(QStringLiteral("файлът вече не съществува")));
    EXPECT_EQ(OrganizerItemStatus::skippedFor(SkipReason::noLongerExists).text(), QStringLiteral("file no longer exists"));
}

TEST(OrganizerItemOutcomeTest, OutcomesAreKeyedByPath)
{
    const OrganizerItemOutcome first{QStringLiteral("/r/a.txt"), OrganizerItemStatus::done()};
    const OrganizerItemOutcome second{QStringLiteral("/r/a.txt"), OrganizerItemStatus::cancelled()};
    // One path gives one id although the statuses differ; only comparing the whole outcomes tells
    // them apart.
    EXPECT_EQ(first.id(), second.id());
    EXPECT_NE(first, second);
    EXPECT_EQ(fromRaw<OrganizerItemStatus::Kind>(QStringLiteral("failed")), OrganizerItemStatus::Kind::failed);
}
