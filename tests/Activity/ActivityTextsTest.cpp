/*
 * Checks the functions that turn a tool record into the texts of the activity list: duration,
 * action title, result and tooltip. They are called directly with values, without a store or a
 * model. Durations and titles run through tables of cases, with the case named in the trace when
 * one fails. The texts depend on the loaded language, which is shared state that a test has to put
 * back after changing it.
 */
#include "Activity/ActivityTexts.h"

#include "Store/Localization.h"
#include "Store/ToolInvocationRecord.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {

const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

} // namespace

TEST(ActivityTexts, DurationShowsMillisecondsBelowASecondAndTenthsOfSecondsFromThere)
{
    struct Case {
        const char* name;
        std::optional<QDateTime> startedAt;
        std::optional<QDateTime> completedAt;
        const char* text;
    };
    // The unit changes at exactly 1000 ms: 999 stays "999 ms" and 1000 becomes "1.0 s". Whole
    // seconds keep their decimal, and a missing start or end gives a dash, while a start equal to
    // the end is a real duration of 0 ms.
    const Case cases[] = {
        {"a quarter second", start, start.addMSecs(250), "250 ms"},
        {"just under a second", start, start.addMSecs(999), "999 ms"},
        {"no time at all", start, start, "0 ms"},
        {"exactly a second", start, start.addMSecs(1000), "1.0 s"},
        {"a second and a half", start, start.addMSecs(1500), "1.5 s"},
        {"twelve seconds", start, start.addSecs(12), "12.0 s"},
        {"not completed", start, std::nullopt, "—"},
        {"never started", std::nullopt, start, "—"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ActivityTexts::durationText(c.startedAt, c.completedAt), QString::fromUtf8(c.text));
    }
    // In Bulgarian both the number and the unit are the language's own.
    Localization::loadLanguage(QStringLiteral("bg"));
    EXPECT_EQ(ActivityTexts::durationText(start, start.addMSecs(1500)), QStringLiteral("1,5 с"));
    // The language outlives this test, and later ones in the same process expect English. The
    // check above is an EXPECT, so this line is reached even when it fails.
    Localization::loadLanguage(QStringLiteral("en"));
}

TEST(ActivityTexts, KnownToolsHaveTitlesAndOtherIdentifiersShowAsTheyAre)
{
    struct Case {
        const char* toolID;
        const char* title;
    };
    // The last four cases show that identifiers are matched exactly: an unknown one, one with
    // capitals, one with a trailing space and an empty one all come back unchanged.
    const Case cases[] = {
        {"organizer_apply_moves", "Sorted files into folders"},
        {"organizer_undo", "Undid a sort"},
        {"organizer_trash", "Moved duplicates to the Trash"},
        {"organizer_trash_junk", "Moved junk to the Trash"},
        {"cleaner_trash_temp_files", "Moved temporary files to the Trash"},
        {"uninstaller_trash", "Uninstalled an app"},
        {"mail_move_to_trash", "Moved e-mails to the Trash"},
        {"mail_delete_permanently", "Emptied e-mails from the mail Trash"},
        {"startup_toggle", "Switched a startup program on or off"},
        {"browsers_trash", "Moved browser data to the Trash"},
        {"some_later_tool", "some_later_tool"},
        {"Organizer_Undo", "Organizer_Undo"},
        {"organizer_undo ", "organizer_undo "},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolID);
        EXPECT_EQ(ActivityTexts::actionTitle(QString::fromUtf8(c.toolID)), QString::fromUtf8(c.title));
    }
}

TEST(ActivityTexts, ResultPrefersTheErrorThenTheSummary)
{
    // Both fields are set to show that the error wins and the summary is not appended to it.
    const ToolInvocationRecord both{.resultSummary = QStringLiteral("Moved 5 files"),
                                    .error = QStringLiteral("2 items not processed")};
    const ToolInvocationRecord summaryOnly{.resultSummary = QStringLiteral("Moved 5 files")};
    const ToolInvocationRecord neither;

    EXPECT_EQ(ActivityTexts::resultText(both), QStringLiteral("2 items not processed"));
    EXPECT_EQ(ActivityTexts::resultToolTip(both), QStringLiteral("2 items not processed"));
    EXPECT_EQ(ActivityTexts::resultText(summaryOnly), QStringLiteral("Moved 5 files"));
    EXPECT_EQ(ActivityTexts::resultToolTip(summaryOnly), QStringLiteral("Moved 5 files"));
    EXPECT_EQ(ActivityTexts::resultText(neither), QStringLiteral("—"));
    // The cell shows a dash for a record without a result, but a dash would be useless as a
    // tooltip, so this one is empty.
    EXPECT_EQ(ActivityTexts::resultToolTip(neither), QString());
}
