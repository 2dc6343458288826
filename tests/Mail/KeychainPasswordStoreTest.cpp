/*
 * Runs KeychainPasswordStore against a private keyring in the test's folder, then against a locked
 * one, then with no keyring service at all. In the first test labelsOf asks the Secret Service
 * over D-Bus directly, so the stored items are checked without going through the store. An item
 * belongs to an account's id, not to its address. The failure tests check that the user gets a
 * translated reason, and the last one that the system's own message lands in the log.
 */
#include "Files/MailAccount.h"
#include "Mail/KeychainPasswordStore.h"
#include "Mail/MailError.h"
#include "Platform/SecretService.h"
#include "PrivateKeyring.h"
#include "Store/DiagnosticsLog.h"
#include "Store/Localization.h"
#include "Support/TestEnv.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using StringMap = QMap<QString, QString>;

// The labels of the keyring's items with these attributes, straight from
// the Secret Service.
QStringList labelsOf(const StringMap& attributes)
{
    // D-Bus can only send the map once its type is registered. Repeating the registration on each
    // call does no harm.
    qDBusRegisterMetaType<StringMap>();
    QDBusInterface service(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"));
    const QDBusMessage reply = service.call(QStringLiteral("SearchItems"), QVariant::fromValue(attributes));
    QStringList labels;
    // The error is returned as an entry, not as an empty list. Otherwise a failed call would look
    // like "no items" and satisfy the check after the deletion.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {QStringLiteral("<error ") + reply.errorMessage() + u'>'};
    // SearchItems answers with two arrays, the unlocked and the locked items. Walking both means
    // that a locked item is counted too.
    for (const QVariant& list : reply.arguments()) {
        QList<QDBusObjectPath> paths;
        // An array of object paths arrives as a QDBusArgument still to be unpacked, hence the
        // streaming into a typed list.
        list.value<QDBusArgument>() >> paths;
        for (const QDBusObjectPath& path : paths) {
            QDBusInterface item(QStringLiteral("org.freedesktop.secrets"), path.path(),
                                QStringLiteral("org.freedesktop.Secret.Item"));
            labels.append(item.property("Label").toString());
        }
    }
    return labels;
}

// Each call makes a new id, so two calls with the same address give two different accounts.
MailAccount account(const QString& email)
{
    return MailAccount(QUuid::createUuid(), email, QStringLiteral("imap.example.com"), 993, std::nullopt);
}

} // namespace

TEST(KeychainPasswordStoreTest, SavesReplacesAndDeletesOneItemPerAccount)
{
    test::TestFolder folder;
    // Declared after the folder, so it is destroyed before the folder that holds its files.
    test::PrivateKeyring keyring(folder.file(QStringLiteral("keyring")));
    QString error;
    ASSERT_TRUE(keyring.start(true, &error)) << error.toStdString();

    const KeychainPasswordStore store;
    const MailAccount first = account(QStringLiteral("ann@example.com"));
    // A password that was never saved is an empty result, not an error.
    EXPECT_EQ(store.password(first), std::nullopt);

    store.setPassword(QStringLiteral("first"), first);
    // The copy keeps the id and changes only the address, so saving through it must replace the
    // first item's password and not add an item.
    MailAccount renamed = first;
    renamed.email = QStringLiteral("renamed@example.com");
    store.setPassword(QStringLiteral("second"), renamed);
    EXPECT_EQ(store.password(first), QStringLiteral("second"));
    // The id is stored without braces and in capitals. A lookup with the plain toString() form
    // would find nothing.
    const StringMap firstAttributes = {{QStringLiteral("service"), QStringLiteral("local.velmora.mail")},
                                       {QStringLiteral("account"), first.id.toString(QUuid::WithoutBraces).toUpper()}};
    EXPECT_EQ(labelsOf(firstAttributes), QStringList{QStringLiteral("Quenfold \u2013 ann@example.com")});

    // The same address on another account is another item.
    const MailAccount twin(QUuid::createUuid(), first.email, first.host, first.port, std::nullopt);
    store.setPassword(QStringLiteral("пароль ✓"), twin);
    EXPECT_EQ(store.password(twin), QStringLiteral("пароль ✓"));
    EXPECT_EQ(store.password(first), QStringLiteral("second"));

    // Another program's item with the same attributes under another schema
    // name is found too: the lookup matches attributes only.
    EXPECT_EQ(SecretService::lookup(QStringLiteral("some.other.schema"), firstAttributes), QStringLiteral("second"));

    // The second call finds nothing to delete and must return quietly; an exception would fail the
    // test.
    store.deletePassword(first);
    store.deletePassword(first);
    EXPECT_EQ(store.password(first), std::nullopt);
    // Asks the service itself, which shows that the item is gone and not merely unreadable through
    // the store. The twin, with the same label but another id, must survive.
    EXPECT_TRUE(labelsOf(firstAttributes).isEmpty());
    EXPECT_EQ(store.password(twin), QStringLiteral("пароль ✓"));
}

TEST(KeychainPasswordStoreTest, LockedKeyringFailsWithKeychainError)
{
    test::TestFolder folder;
    test::PrivateKeyring keyring(folder.file(QStringLiteral("keyring")));
    QString error;
    // Started with false here, where the test above passes true; this is what leaves the keyring
    // locked.
    ASSERT_TRUE(keyring.start(false, &error)) << error.toStdString();
    const KeychainPasswordStore store;
    try {
        store.setPassword(QStringLiteral("pw"), account(QStringLiteral("bo@example.com")));
        FAIL() << "saved into a locked keyring";
    } catch (const MailError& mailError) {
        EXPECT_EQ(mailError.kind(), MailError::Kind::keychain);
        EXPECT_FALSE(mailError.text().isEmpty());
        // One of the reasons in the user's language, never the system's own text.
        const QStringList reasons = {L("the keyring is locked; unlock it and try again"),
                                     L("the keyring refused the request")};
        EXPECT_TRUE(reasons.contains(mailError.text())) << mailError.text().toStdString();
    }
}

// Without a keyring service the user reads a reason in the interface
// language; the system's own message (in English, whatever the language)
// goes to the log only.
TEST(KeychainPasswordStoreTest, UnreachableKeyringIsToldInTheUsersLanguage)
{
    test::TestFolder folder;
    // Points the session bus at a socket path in the test's folder that nothing here creates, so
    // no service can answer.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder.file(QStringLiteral("no-bus"))).toUtf8());
    struct Case {
        const char* language;
        const char* shown;
    };
    const Case cases[] = {
        {"en", "Keyring error: no keyring service could be reached"},
        {"bg", "Грешка в ключодържателя: няма достъпна услуга за ключодържател"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Localization::loadLanguage(QString::fromLatin1(c.language));
        // A new log for each language, so the count of one entry below covers this row alone.
        DiagnosticsLog log(50, LogLevel::debug, false);
        const KeychainPasswordStore store(QString::fromLatin1(KeychainPasswordStore::mailService), &log);
        try {
            // Without a service even reading throws. An empty result would wrongly say that no
            // password is saved.
            store.password(account(QStringLiteral("cy@example.com")));
            FAIL() << "read a password without a keyring";
        } catch (const MailError& mailError) {
            EXPECT_EQ(mailError.kind(), MailError::Kind::keychain);
            EXPECT_EQ(mailError.errorDescription(), QString::fromUtf8(c.shown));
        }
        const QList<LogEntry> entries = log.entries();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].level, LogLevel::warning);
        // Only the start is compared, since the rest is the system's own wording. g-io-error-quark
        // is the name GLib gives to its I/O error domain.
        EXPECT_TRUE(entries[0].message.startsWith(QStringLiteral("Keyring: g-io-error-quark ")))
            << entries[0].message.toStdString();
    }
    // The loaded language is shared by the whole process and the last row leaves it Bulgarian, so
    // English is put back for the tests that follow.
    Localization::loadLanguage(QStringLiteral("en"));
}
