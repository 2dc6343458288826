/*
 * Sends the badge state as one D-Bus signal built afresh on each call; no count is remembered
 * between calls.
 */
#include "Platform/LauncherBadge.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace velmora {

LauncherBadge::LauncherBadge(QDBusConnection bus, QString desktopEntry)
    : m_bus(std::move(bus))
    , m_desktopEntry(std::move(desktopEntry))
{
}

bool LauncherBadge::setCount(std::optional<qint64> count) const
{
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath), QString::fromLatin1(interface),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    // The API types the count as a 64-bit integer.
    properties.insert(QStringLiteral("count"), QVariant::fromValue<qint64>(count.value_or(0)));
    // An absent count travels as 0 with count-visible false, so a badge shown earlier is hidden
    // rather than left showing a zero.
    properties.insert(QStringLiteral("count-visible"), count.has_value());
    signal << applicationUri() << properties;
    return m_bus.send(signal);
}

} // namespace velmora
