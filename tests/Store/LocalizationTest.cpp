#include "Store/Localization.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(Localization, FillsPlaceholdersInOnePass)
{
    struct Case {
        const char* name;
        QString key;
        QStringList args;
        QString expected;
    };
    const Case cases[] = {
        {"missing key comes back as itself", "Nothing here", {}, "Nothing here"},
        {"single percent without arguments stays", "Free space below 10%", {}, "Free space below 10%"},
        {"double percent with an argument", "%@%%", {"42"}, "42%"},
        {"substituted text is not rescanned", "%@ and %@", {"%@", "b"}, "%@ and b"},
        {"extra placeholders stay", "%@ %@", {"a"}, "a %@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString actual;
        if (c.args.isEmpty())
            actual = L(c.key);
        else if (c.args.size() == 1)
            actual = L(c.key, {c.args[0]});
        else
            actual = L(c.key, {c.args[0], c.args[1]});
        EXPECT_EQ(actual, c.expected);
    }
    EXPECT_EQ(L("%@", {1234567}), QStringLiteral("1234567"));
}
