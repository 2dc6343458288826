/*
 * Checks how an e-mail address is mapped to a mail provider and what the catalogue holds for the
 * providers. The first test runs a table of addresses through the guess. The second walks the enum
 * through allCases, so a provider added there later meets the same checks.
 */
#include "Mail/MailProvider.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(MailProviderTest, GuessAsTable)
{
    struct Case {
        const char* email;
        MailProvider provider;
    };
    const Case cases[] = {
        {"ann@icloud.com", MailProvider::icloud},  {"ANN@ME.COM", MailProvider::icloud},
        {"a@mac.com", MailProvider::icloud},       {"b@gmail.com", MailProvider::gmail},
        {"b@GoogleMail.com", MailProvider::gmail}, {"c@abv.bg", MailProvider::abv},
        {"d@outlook.com", MailProvider::outlook},  {"d@hotmail.com", MailProvider::outlook},
        {"d@live.com", MailProvider::outlook},     {"d@msn.com", MailProvider::outlook},
        {"e@mail.gmail.com", MailProvider::other}, {"e@company.example", MailProvider::other},
        {"", MailProvider::other},                 {"@@@", MailProvider::other},
        {"x@y@gmail.com", MailProvider::gmail},    {"gmail.com", MailProvider::gmail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        EXPECT_EQ(MailProviders::guess(QString::fromUtf8(c.email)), c.provider);
    }
}

TEST(MailProviderTest, Catalogue)
{
    EXPECT_EQ(allCases<MailProvider>(), (QList<MailProvider>{MailProvider::icloud, MailProvider::gmail, MailProvider::abv,
                                                             MailProvider::outlook, MailProvider::other}));
    for (MailProvider provider : allCases<MailProvider>()) {
        SCOPED_TRACE(toRaw(provider).toStdString());
        EXPECT_EQ(fromRaw<MailProvider>(toRaw(provider)), provider);
        EXPECT_FALSE(MailProviders::name(provider).isEmpty());
        EXPECT_FALSE(MailProviders::passwordHelp(provider).isEmpty());
        // Outlook is known but not supported: it still needs a name, a password help text and a
        // host.
        EXPECT_EQ(MailProviders::isSupported(provider), provider != MailProvider::outlook);
        EXPECT_EQ(MailProviders::host(provider).isEmpty(), provider == MailProvider::other);
        const auto url = MailProviders::helpURL(provider);
        EXPECT_EQ(url.has_value(), provider == MailProvider::icloud || provider == MailProvider::gmail);
        if (url) {
            EXPECT_EQ(url->scheme(), QStringLiteral("https"));
        }
    }
    // The raw lookup minds case and gives nullopt for an unknown text instead of falling back to
    // other.
    EXPECT_EQ(fromRaw<MailProvider>(QStringLiteral("Gmail")), std::nullopt);
    EXPECT_EQ(MailProviders::name(MailProvider::other), QStringLiteral("Other (IMAP)"));
}
