/*
 * Tests the sorting of mail into five categories by sender address, subject and header fields. The
 * first test pins the names, titles and symbols of the categories, the second the make-up of the
 * word and domain tables, and the last runs MailCategorizer::categorize on single rules and on
 * rows where two rules compete. Those rows fix the order of the rules: social senders come before
 * order words, order words before bulk mail, and bulk mail before shop senders.
 */
#include "Mail/MailCategorizer.h"
#include "Store/Localization.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace velmora;

TEST(MailCategory, RawValuesTitlesAndSymbols)
{
    // The lists below are compared in the order of allCases, so moving a category fails the test
    // as well as renaming one.
    const QList<MailCategory> all = allCases<MailCategory>();
    ASSERT_EQ(all.size(), 5);
    QStringList raw, titles, symbols;
    for (MailCategory category : all) {
        raw << toRaw(category);
        titles << title(category);
        symbols << symbol(category);
    }
    EXPECT_EQ(raw, (QStringList{"newsletters", "social", "orders", "notifications", "personal"}));
    EXPECT_EQ(titles, (QStringList{"Newsletters & promotions", "Social networks", "Orders, receipts & bills",
                                   "Automatic notifications", "From people"}));
    EXPECT_EQ(symbols, (QStringList{"newspaper", "person.2", "bag", "bell", "envelope"}));
    EXPECT_EQ(fromRaw<MailCategory>(QStringLiteral("orders")), MailCategory::orders);
    // Raw names are matched with their case, so Orders is no category.
    EXPECT_EQ(fromRaw<MailCategory>(QStringLiteral("Orders")), std::nullopt);
}

TEST(MailCategorizer, TablesHaveTheirSizesAndForms)
{
    int withDot = 0, wholeDomains = 0, bare = 0;
    for (QLatin1String fragment : MailCategorizer::shopDomains) {
        // Must come first: an entry with a dot at its end contains a dot too and would be counted
        // as a whole domain.
        if (fragment.endsWith(QLatin1Char('.')))
            ++withDot;
        else if (fragment.contains(QLatin1Char('.')))
            ++wholeDomains;
        else
            ++bare;
    }
    EXPECT_EQ(withDot, 15);
    EXPECT_EQ(wholeDomains, 4);
    EXPECT_EQ(bare, 6);
    // Duplicates collapse in the set, so 19 counts the different domains and not the length of the
    // table.
    QSet<QString> distinct;
    for (QLatin1String domain : MailCategorizer::socialDomains)
        distinct.insert(domain);
    EXPECT_EQ(distinct.size(), 19);
    EXPECT_EQ(MailCategorizer::orderWords.front(), "order");
    EXPECT_EQ(MailCategorizer::orderWords.back(), QString::fromUtf8("бележка"));
    EXPECT_EQ(MailCategorizer::automatedLocalParts.back(), QLatin1String("accounts"));
}

TEST(MailCategorizer, RuleOrderTable)
{
    using H = MIME::HeaderMap;
    struct Case {
        const char* name;
        const char* email;
        const char* subject;
        // The rows use lower-case keys, the form MIME::headers returns. The precedence value is
        // compared without its outer blanks and in any case.
        H headers;
        MailCategory expected;
    } cases[] = {
        {"social beats an order word", "x@facebookmail.com", "Your order", {}, MailCategory::social},
        {"social sub-domain", "x@mail.linkedin.com", "", {}, MailCategory::social},
        {"letters before the entry are not a sub-domain", "x@box.com", "", {}, MailCategory::personal},
        {"order word beats bulk", "friend@home.example", "Your INVOICE", H{{"list-unsubscribe", ""}},
         MailCategory::orders},
        {"order word inside a longer word", "friend@home.example", "Billing news", {}, MailCategory::orders},
        {"bulgarian order word", "friend@home.example", "Вашата Поръчка", {},
         MailCategory::orders},
        {"shop sender", "hello@amazon.de", "Hi", {}, MailCategory::orders},
        {"shop sender with list-id is a newsletter", "hello@amazon.de", "Hi", H{{"list-id", "<x>"}},
         MailCategory::newsletters},
        {"bare brand word", "trips@uberspace.example", "Hi", {}, MailCategory::orders},
        {"precedence bulk with spaces", "a@b.example", "", H{{"precedence", " \tBuLk "}}, MailCategory::newsletters},
        {"precedence list", "a@b.example", "", H{{"precedence", "LIST"}}, MailCategory::newsletters},
        {"precedence junk", "a@b.example", "", H{{"precedence", "junk"}}, MailCategory::newsletters},
        {"other precedence", "a@b.example", "", H{{"precedence", "first-class"}}, MailCategory::personal},
        {"auto-submitted no in any case", "a@b.example", "", H{{"auto-submitted", "No"}}, MailCategory::personal},
        {"auto-submitted other", "a@b.example", "", H{{"auto-submitted", "auto-generated"}},
         MailCategory::notifications},
        {"noreply", "noreply@b.example", "", {}, MailCategory::notifications},
        {"support", "support@b.example", "", {}, MailCategory::notifications},
        {"entry and dash", "no-reply-42@b.example", "", {}, MailCategory::notifications},
        {"entry and dot", "info.bg@b.example", "", {}, MailCategory::notifications},
        {"entry and plus", "alerts+x@b.example", "", {}, MailCategory::notifications},
        {"entry and letters", "information@b.example", "", {}, MailCategory::personal},
        {"local part before the first @", "@@support@b.example", "", {}, MailCategory::notifications},
        {"no @ at all", "support", "", {}, MailCategory::notifications},
        {"empty address", "", "", {}, MailCategory::personal},
        {"empty address with an order word", "", "Receipt", {}, MailCategory::orders},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No display name is given, so the results depend on the address, the subject and the
        // headers.
        const MIME::Address from{QString(), QString::fromUtf8(c.email)};
        EXPECT_EQ(MailCategorizer::categorize(from, QString::fromUtf8(c.subject), c.headers), c.expected);
    }
}
