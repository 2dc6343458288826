/*
 * Pins the wording of MailError and the meaning of its equality. The first test runs a table of
 * errors and expects errorDescription() and what() to carry the same text. The second shows that
 * the kind of error, the command and the detail all take part in the comparison.
 */
#include "Mail/MailError.h"

#include <gtest/gtest.h>

using velmora::MailError;

TEST(MailErrorTest, DescriptionsAsTable)
{
    struct Case {
        MailError error;
        QString description;
    };
    // Two rows carry the placeholder token %@ in the caller's own text, which has to come out
    // untouched: the detail "100%@ sure" is put after the prefix with its %@ intact, and
    // unsupported() returns its sentence with no prefix at all.
    const Case cases[] = {
        {MailError::invalidServer(":993"), "Invalid mail server: :993"},
        {MailError::connectionFailed("x"), "Could not connect to the mail server: x"},
        {MailError::authenticationFailed("no"), "Sign-in failed: no"},
        {MailError::protocolError("empty read"), "Unexpected answer from the mail server: empty read"},
        {MailError::commandFailed("UID FETCH", "Bad set"), "The mail server refused UID FETCH: Bad set"},
        {MailError::keychain("locked"), "Keyring error: locked"},
        {MailError::unsupported("Whole sentence %@."), "Whole sentence %@."},
        {MailError::timeout(), "The mail server did not respond in time."},
        {MailError::noTrashFolder(), "No Trash folder was found in this mailbox, so nothing was deleted."},
        {MailError::passwordMissing(), "The password for this account is missing. Sign in again."},
        {MailError::cancelled(), "Cancelled."},
        {MailError::connectionFailed("100%@ sure"), "Could not connect to the mail server: 100%@ sure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description.toStdString());
        EXPECT_EQ(c.error.errorDescription(), c.description);
        EXPECT_STREQ(c.error.what(), c.description.toUtf8().constData());
    }
}

TEST(MailErrorTest, Equality)
{
    EXPECT_EQ(MailError::connectionFailed("a"), MailError::connectionFailed("a"));
    EXPECT_FALSE(MailError::connectionFailed("a") == MailError::protocolError("a"));
    EXPECT_FALSE(MailError::commandFailed("SELECT", "a") == MailError::commandFailed("SELECT", "b"));
    // Same detail, different command: "SELECT" and "LIST" must not compare equal just because both
    // were answered with "a".
    EXPECT_FALSE(MailError::commandFailed("SELECT", "a") == MailError::commandFailed("LIST", "a"));
}
