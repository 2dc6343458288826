/*
 * Holds the fixed knowledge about each mailbox kind of the sign-in form and turns a typed address
 * into one of those kinds. guess() goes from an address to a MailProvider, and that value is the
 * key for the display name, IMAP host, password advice, help link and support flag. Each of these
 * is a plain lookup that shares no state with the others, so a new kind has to be added to them
 * one by one.
 */
#include "Mail/MailProvider.h"

#include "Store/Localization.h"

#include <QStringList>

namespace velmora {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a kind is added. The return after it serves only values outside the enum and gives a null
// string.
QString toRaw(MailProvider provider)
{
    switch (provider) {
    case MailProvider::icloud: return QStringLiteral("icloud");
    case MailProvider::gmail: return QStringLiteral("gmail");
    case MailProvider::abv: return QStringLiteral("abv");
    case MailProvider::outlook: return QStringLiteral("outlook");
    case MailProvider::other: return QStringLiteral("other");
    }
    return {};
}

// Kept by hand in the enum's declaration order; a new enumerator is missing from this list until
// it is added here too.
template <>
QList<MailProvider> allCases<MailProvider>()
{
    return {MailProvider::icloud, MailProvider::gmail, MailProvider::abv, MailProvider::outlook, MailProvider::other};
}

namespace MailProviders {

QString name(MailProvider provider)
{
    switch (provider) {
    case MailProvider::icloud: return QStringLiteral("iCloud");
    case MailProvider::gmail: return QStringLiteral("Gmail");
    case MailProvider::abv: return QStringLiteral("abv.bg");
    case MailProvider::outlook: return QStringLiteral("Outlook / Hotmail");
    case MailProvider::other: return L("Other (IMAP)");
    }
    return {};
}

QString host(MailProvider provider)
{
    switch (provider) {
    case MailProvider::icloud: return QStringLiteral("imap.mail.me.com");
    case MailProvider::gmail: return QStringLiteral("imap.gmail.com");
    case MailProvider::abv: return QStringLiteral("imap.abv.bg");
    case MailProvider::outlook: return QStringLiteral("outlook.office365.com");
    case MailProvider::other: return {};
    }
    return {};
}

// The outlook text tells the user that sign-in cannot work, which matches isSupported() returning
// false for that kind; change the two together.
QString passwordHelp(MailProvider provider)
{
    switch (provider) {
    case MailProvider::icloud:
        return L("iCloud needs an app-specific password: appleid.apple.com \u203A Sign-In and Security \u203A "
                 "App-Specific Passwords. Your normal Apple ID password will not work.");
    case MailProvider::gmail:
        return L("Gmail does not accept your normal password here. Create an App Password at "
                 "myaccount.google.com/apppasswords (2-Step Verification must be on) and paste the 16-letter code. "
                 "IMAP must be enabled in Gmail \u203A Settings \u203A Forwarding and POP/IMAP.");
    case MailProvider::abv:
        return L("Use your abv.bg password. If sign-in fails, enable IMAP access in your abv.bg mail settings.");
    case MailProvider::outlook:
        return L("Microsoft no longer allows IMAP sign-in with a password for outlook.com and Hotmail; it requires "
                 "signing in through the browser, which this app does not support yet.");
    case MailProvider::other:
        return L("Enter your provider's IMAP server (port 993, SSL/TLS). Many providers require an app password.");
    }
    return {};
}

std::optional<QUrl> helpURL(MailProvider provider)
{
    switch (provider) {
    case MailProvider::icloud: return QUrl(QStringLiteral("https://appleid.apple.com"));
    case MailProvider::gmail: return QUrl(QStringLiteral("https://myaccount.google.com/apppasswords"));
    // Because of this default, a new kind gets no link and no compiler warning, unlike in the
    // switches above.
    default: return std::nullopt;
    }
}

bool isSupported(MailProvider provider) { return provider != MailProvider::outlook; }

MailProvider guess(const QString& email)
{
    const QStringList fields = email.split(u'@', Qt::SkipEmptyParts);
    const QString domain = fields.isEmpty() ? QString() : fields.last().toLower();
    // The lists are static, so they are built once, on the first call. contains() compares whole
    // entries, so a subdomain such as "mail.icloud.com" matches none of them.
    static const QStringList icloud = {QStringLiteral("icloud.com"), QStringLiteral("me.com"), QStringLiteral("mac.com")};
    static const QStringList gmail = {QStringLiteral("gmail.com"), QStringLiteral("googlemail.com")};
    static const QStringList outlook = {QStringLiteral("outlook.com"), QStringLiteral("hotmail.com"),
                                        QStringLiteral("live.com"), QStringLiteral("msn.com")};
    if (icloud.contains(domain))
        return MailProvider::icloud;
    if (gmail.contains(domain))
        return MailProvider::gmail;
    if (domain == QLatin1String("abv.bg"))
        return MailProvider::abv;
    if (outlook.contains(domain))
        return MailProvider::outlook;
    return MailProvider::other;
}

} // namespace MailProviders

} // namespace velmora
