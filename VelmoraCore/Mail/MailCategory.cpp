/*
 * Maps each mail category to its stored name, its place in the full list, its heading and its
 * symbol. The functions share no state, and each keeps its own list of the cases, so a new
 * category has to be added to every one of them.
 */
#include "Mail/MailCategory.h"

#include "Store/Localization.h"

namespace velmora {

// These strings are the stored form, so changing one would stop it matching values saved earlier.
// A value outside the enum gives an empty string.
QString toRaw(MailCategory category)
{
    switch (category) {
    case MailCategory::newsletters:
        return QStringLiteral("newsletters");
    case MailCategory::social:
        return QStringLiteral("social");
    case MailCategory::orders:
        return QStringLiteral("orders");
    case MailCategory::notifications:
        return QStringLiteral("notifications");
    case MailCategory::personal:
        return QStringLiteral("personal");
    }
    return {};
}

// Written out by hand in the declared order of the enum; a case left out here is missing for
// whoever walks the list.
template <>
QList<MailCategory> allCases<MailCategory>()
{
    return {MailCategory::newsletters, MailCategory::social, MailCategory::orders, MailCategory::notifications,
            MailCategory::personal};
}

QString title(MailCategory category)
{
    switch (category) {
    case MailCategory::newsletters:
        return L("Newsletters & promotions");
    case MailCategory::social:
        return L("Social networks");
    case MailCategory::orders:
        return L("Orders, receipts & bills");
    case MailCategory::notifications:
        return L("Automatic notifications");
    case MailCategory::personal:
        return L("From people");
    }
    return {};
}

// Fixed names that do not pass through L, unlike the headings.
QString symbol(MailCategory category)
{
    switch (category) {
    case MailCategory::newsletters:
        return QStringLiteral("newspaper");
    case MailCategory::social:
        return QStringLiteral("person.2");
    case MailCategory::orders:
        return QStringLiteral("bag");
    case MailCategory::notifications:
        return QStringLiteral("bell");
    case MailCategory::personal:
        return QStringLiteral("envelope");
    }
    return {};
}

} // namespace velmora
