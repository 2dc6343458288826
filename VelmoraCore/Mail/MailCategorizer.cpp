/*
 * Sorts a message into one category from its sender, subject and headers, using fixed word and
 * domain tables and no stored state. The sender's domain, the local part and the lowercased
 * subject are prepared once, then tested rule by rule until one returns. The bulk test sits
 * between the two order rules: an order word in the subject counts even in bulk mail, a shop's
 * domain does not. Mail that no rule claims counts as personal.
 */
#include "Mail/MailCategorizer.h"
#include "Mail/MIMEText.h"

namespace velmora::MailCategorizer {

// Entries are lowercase and have no leading dot, because isSocial compares them case-sensitively
// and checks for the dot itself.
const std::array<QLatin1String, 19> socialDomains{
    QLatin1String("facebook.com"),  QLatin1String("facebookmail.com"), QLatin1String("instagram.com"),
    QLatin1String("twitter.com"),   QLatin1String("x.com"),            QLatin1String("linkedin.com"),
    QLatin1String("tiktok.com"),    QLatin1String("pinterest.com"),    QLatin1String("reddit.com"),
    QLatin1String("redditmail.com"), QLatin1String("snapchat.com"),    QLatin1String("discord.com"),
    QLatin1String("tumblr.com"),    QLatin1String("quora.com"),        QLatin1String("youtube.com"),
    QLatin1String("whatsapp.com"),  QLatin1String("telegram.org"),     QLatin1String("meetup.com"),
    QLatin1String("vk.com"),
};

// Entries must be lowercase, since they are searched in the lowercased subject. They are QString
// because the Cyrillic words do not fit in a Latin-1 string. The size must equal the number of
// words here and in the header: a larger one would add empty strings, and every subject contains
// the empty string.
const std::array<QString, 22> orderWords{
    QStringLiteral("order"),        QStringLiteral("receipt"),   QStringLiteral("invoice"),
    QStringLiteral("your purchase"), QStringLiteral("shipped"),  QStringLiteral("shipment"),
    QStringLiteral("delivery"),     QStringLiteral("delivered"), QStringLiteral("payment"),
    QStringLiteral("statement"),    QStringLiteral("bill"),      QStringLiteral("subscription renewal"),
    QStringLiteral("поръчка"),      QStringLiteral("фактура"),   QStringLiteral("разписка"),
    QStringLiteral("доставка"),     QStringLiteral("пратка"),    QStringLiteral("плащане"),
    QStringLiteral("сметка"),       QStringLiteral("касов бон"), QStringLiteral("извлечение"),
    QStringLiteral("бележка"),
};

// Shops and marketplaces (10), payment (3), travel (4), food delivery (2),
// couriers (2), banks (4): 15 brands followed by a dot, 4 whole domains and
// 6 bare brand words.
const std::array<QLatin1String, 25> shopDomains{
    QLatin1String("amazon."),   QLatin1String("ebay."),     QLatin1String("aliexpress."), QLatin1String("etsy."),
    QLatin1String("zalando."),  QLatin1String("ikea."),     QLatin1String("emag."),       QLatin1String("temu.com"),
    QLatin1String("shein.com"), QLatin1String("walmart"),   QLatin1String("paypal."),     QLatin1String("stripe.com"),
    QLatin1String("revolut"),   QLatin1String("booking."),  QLatin1String("airbnb."),     QLatin1String("uber"),
    QLatin1String("ryanair.com"), QLatin1String("glovo"),   QLatin1String("deliveroo."),  QLatin1String("dhl."),
    QLatin1String("econt"),     QLatin1String("dskbank."),  QLatin1String("postbank."),   QLatin1String("fibank."),
    QLatin1String("unicredit"),
};

// Lowercase, to match what localPart returns.
const std::array<QLatin1String, 21> automatedLocalParts{
    QLatin1String("noreply"),       QLatin1String("no-reply"),   QLatin1String("donotreply"),
    QLatin1String("do-not-reply"),  QLatin1String("notifications"), QLatin1String("notification"),
    QLatin1String("alerts"),        QLatin1String("alert"),      QLatin1String("mailer-daemon"),
    QLatin1String("postmaster"),    QLatin1String("bounce"),     QLatin1String("automated"),
    QLatin1String("system"),        QLatin1String("info"),       QLatin1String("news"),
    QLatin1String("newsletter"),    QLatin1String("updates"),    QLatin1String("support"),
    QLatin1String("security"),      QLatin1String("account"),    QLatin1String("accounts"),
};

namespace {

QString localPart(const QString& email)
{
    for (QStringView piece : QStringView(email).split(u'@')) {
        if (!piece.isEmpty())
            return piece.toString().toLower();
    }
    return {};
}

bool isSocial(const QString& domain)
{
    for (QLatin1String entry : socialDomains) {
        if (domain == entry)
            return true;
        // The dot before the entry keeps lookalike endings out. For "mail.x.com" and "x.com" the
        // index is 10 - 5 - 1 = 4, a dot, so it matches; for "abx.com" it is 7 - 5 - 1 = 1, a "b",
        // so it does not. The size test comes first so that the index cannot go below zero.
        if (domain.size() > entry.size() && domain.endsWith(entry) && domain[domain.size() - entry.size() - 1] == u'.')
            return true;
    }
    return false;
}

bool isMachineSender(const QString& local)
{
    for (QLatin1String entry : automatedLocalParts) {
        if (local == entry)
            return true;
        // The size test guarantees a character after the prefix. "noreply-42" matches through its
        // "-", while "newsroom" starts with "news" but goes on with "r" and stays unmatched.
        if (local.size() > entry.size() && local.startsWith(entry)) {
            const QChar next = local[entry.size()];
            if (next == u'-' || next == u'.' || next == u'+')
                return true;
        }
    }
    return false;
}

} // namespace

bool isBulk(const MIME::HeaderMap& headers)
{
    // The presence of either header is enough; its value is not read. Header names are looked up
    // in lowercase.
    if (headers.contains(QStringLiteral("list-unsubscribe")) || headers.contains(QStringLiteral("list-id")))
        return true;
    // toString() copies the trimmed view before the temporary lowercased string it points into is
    // destroyed. Without the header the value is empty and matches none of the three words.
    const QString precedence =
        MIME::detail::trimSpacesAndTabs(headers.value(QStringLiteral("precedence")).toLower()).toString();
    return precedence == u"bulk" || precedence == u"list" || precedence == u"junk";
}

MailCategory categorize(const MIME::Address& from, const QString& subject, const MIME::HeaderMap& headers)
{
    const QString domain = from.domain();
    const QString local = localPart(from.email);
    const QString lowerSubject = subject.toLower();

    if (isSocial(domain))
        return MailCategory::social;
    // Tried before the bulk test, so "Your Invoice 7" is an order even when it carries a list-id
    // header.
    for (const QString& word : orderWords) {
        if (lowerSubject.contains(word))
            return MailCategory::orders;
    }
    const bool bulk = isBulk(headers);
    // Bulk mail from a shop skips this rule and ends up under newsletters, unless its subject
    // already made it an order.
    if (!bulk) {
        for (QLatin1String fragment : shopDomains) {
            if (domain.contains(fragment))
                return MailCategory::orders;
        }
    }
    if (bulk)
        return MailCategory::newsletters;
    if (headers.value(QStringLiteral("auto-submitted"), QStringLiteral("no")).toLower() != u"no")
        return MailCategory::notifications;
    if (isMachineSender(local))
        return MailCategory::notifications;
    return MailCategory::personal;
}

} // namespace velmora::MailCategorizer
