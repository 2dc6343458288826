/*
 * Checks how an account is built with and without a user name, the exact JSON it is written as,
 * and which malformed objects fromJson refuses. The tests share one fixed id. The failure cases
 * take the output of toJson and change a single member, so that the reported error can be tied to
 * that member.
 */
#include "Files/MailAccount.h"
#include "Store/JsonCoding.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const QUuid kId = QUuid::fromString(QStringLiteral("a1b2c3d4-e5f6-4789-8abc-def012345678"));

} // namespace

TEST(MailAccount, MissingUserNameBecomesTheAddress)
{
    EXPECT_EQ(MailAccount(kId, "me@example.org", "imap.example.org", 993).username, QStringLiteral("me@example.org"));
    // A user name passed explicitly is kept even when it is empty; only leaving the argument out
    // brings in the address.
    EXPECT_EQ(MailAccount(kId, "me@example.org", "imap.example.org", 993, QString()).username, QString());
    EXPECT_EQ(MailAccount(kId, "me@example.org", "imap.example.org", 993, QStringLiteral("me")).username,
              QStringLiteral("me"));
}

TEST(MailAccount, JsonRoundTrip)
{
    const MailAccount account(kId, "me@example.org", "imap.example.org", 65535, QStringLiteral("login"));
    const QJsonObject object = account.toJson();
    // QJsonObject keeps its keys sorted, so the compact text can be compared byte for byte. The id
    // comes out in upper case and without braces, although kId was parsed from lower case.
    EXPECT_EQ(QJsonDocument(object).toJson(QJsonDocument::Compact),
              QByteArray(R"({"email":"me@example.org","host":"imap.example.org",)"
                         R"("id":"A1B2C3D4-E5F6-4789-8ABC-DEF012345678","port":65535,"username":"login"})"));
    EXPECT_EQ(MailAccount::fromJson(object), account);
}

TEST(MailAccount, EveryMemberIsRequiredAndThePortFitsSixteenBits)
{
    const QJsonObject valid = MailAccount(kId, "me@example.org", "imap.example.org", 993).toJson();
    struct Case {
        const char* name;
        QString key;
        QJsonValue value; // Undefined removes the member
    };
    const Case cases[] = {
        {"no user name", "username", QJsonValue::Undefined},
        {"no id", "id", QJsonValue::Undefined},
        {"port too large", "port", 65536},
        {"negative port", "port", -1},
        {"port as text", "port", "993"},
        {"null host", "host", QJsonValue::Null},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject object = valid;
        if (c.value.isUndefined())
            object.remove(c.key);
        else
            object.insert(c.key, c.value);
        try {
            MailAccount::fromJson(object, "mailAccount");
            ADD_FAILURE() << "read without error";
        } catch (const DecodingError& error) {
            // The path joins the prefix given to fromJson and the key, so port 65536 is reported
            // at "mailAccount.port".
            EXPECT_EQ(error.codingPath(), "mailAccount." + c.key);
        }
    }
    QJsonObject lowestPort = valid;
    // Zero is still accepted: the range runs from 0 to 65535, with -1 and 65536 just outside it.
    lowestPort.insert("port", 0);
    EXPECT_EQ(MailAccount::fromJson(lowestPort).port, 0);
}
