/*
 * Builds a badge for each status in a table and checks two separate routes to its look: the text
 * held by the badge instance and the colour from the static lookup, which needs no badge. Several
 * statuses share a colour, such as invalid and failed, so the text has to tell them apart.
 */
#include "Design/Brand.h"
#include "Design/StatusBadge.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

TEST(StatusBadge, ShowsTheStatusLabelInItsColour)
{
    struct Case {
        ToolInvocationStatus status;
        const char* text;
        QColor color;
    };
    const Case cases[] = {
        {ToolInvocationStatus::invalid, "Invalid", SystemColor::red()},
        {ToolInvocationStatus::awaitingApproval, "Awaiting approval", SystemColor::blue()},
        {ToolInvocationStatus::rejected, "Rejected", SystemColor::orange()},
        {ToolInvocationStatus::running, "Running", SystemColor::blue()},
        {ToolInvocationStatus::completed, "Completed", SystemColor::green()},
        {ToolInvocationStatus::failed, "Failed", SystemColor::red()},
        {ToolInvocationStatus::cancelled, "Cancelled", SystemColor::orange()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StatusBadge badge(c.status);
        EXPECT_EQ(badge.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(StatusBadge::color(c.status), c.color);
    }
}
