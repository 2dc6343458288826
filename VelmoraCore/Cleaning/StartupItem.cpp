/*
 * Gives startup items their textual identity and decides which labels may be listed or switched.
 * An item's id joins the raw text of its kind with its identifier, so equal names of different
 * kinds stay apart.
 */
#include "Cleaning/StartupItem.h"

namespace velmora {

QString StartupItem::id() const
{
    return toRaw(kind) + u':' + identifier;
}

bool isChangeableStartupLabel(const QString& label)
{
    constexpr qsizetype maximumCharacters = 200;
    if (label.isEmpty() || label.startsWith(QLatin1String("com.apple.")))
        return false;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < label.size(); ++i) {
        char32_t c = label[i].unicode();
        // A surrogate pair is judged as one code point and its second half skipped. A lone
        // surrogate is neither letter, number nor mark, so it is refused.
        if (label[i].isHighSurrogate() && i + 1 < label.size() && label[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(label[i], label[i + 1]);
            ++i;
        }
        const bool allowed = QChar::isLetterOrNumber(c) || c == U'.' || c == U'_' || c == U'-';
        // Combining marks belong to the character before them.
        const bool mark = QChar::category(c) == QChar::Mark_NonSpacing
            || QChar::category(c) == QChar::Mark_SpacingCombining || QChar::category(c) == QChar::Mark_Enclosing;
        // A mark needs a counted character before it. "e" followed by a combining acute accent
        // passes and counts as one, while a label that starts with the accent is refused.
        if (!allowed && !(mark && characters > 0))
            return false;
        if (!mark)
            ++characters;
    }
    return characters <= maximumCharacters;
}

QString toRaw(StartupItem::Kind kind)
{
    switch (kind) {
    case StartupItem::Kind::loginItem: return QStringLiteral("loginItem");
    case StartupItem::Kind::userAgent: return QStringLiteral("userAgent");
    case StartupItem::Kind::globalAgent: return QStringLiteral("globalAgent");
    case StartupItem::Kind::systemDaemon: return QStringLiteral("systemDaemon");
    }
    return {};
}

template <>
QList<StartupItem::Kind> allCases<StartupItem::Kind>()
{
    using K = StartupItem::Kind;
    return {K::loginItem, K::userAgent, K::globalAgent, K::systemDaemon};
}

} // namespace velmora
