#include "Platform/SystemSettingsLinks.h"

#include "Support/TestEnv.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

TEST(SystemSettingsLinks, EveryAddressHasItsActionOrNone)
{
    TestFolder folder;
    struct Case {
        const char* link;
        std::optional<SystemSettingsAction> action;
    };
    const Case cases[] = {
        {SystemSettingsLinks::loginItems,
         SystemSettingsAction{SystemSettingsAction::Kind::openFolder,
                              folder.home() + QStringLiteral("/.config/autostart")}},
        {SystemSettingsLinks::fullDiskAccess, std::nullopt},
        {SystemSettingsLinks::automation, std::nullopt},
        {SystemSettingsLinks::notifications, std::nullopt},
        {"x-apple.systempreferences:com.apple.unknown", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_TRUE(SystemSettingsLinks::isSettingsAddress(QString::fromLatin1(c.link)));
        EXPECT_EQ(SystemSettingsLinks::actionFor(QString::fromLatin1(c.link)), c.action);
    }
    EXPECT_FALSE(SystemSettingsLinks::isSettingsAddress(QStringLiteral("https://example.org")));
}
