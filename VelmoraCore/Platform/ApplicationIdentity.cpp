/*
 * Takes the first non-empty name, organization before application, reading both from
 * QCoreApplication at every call, so a later change shows.
 */
#include "Platform/ApplicationIdentity.h"

#include <QCoreApplication>

namespace velmora {

std::optional<QString> ownApplicationIdentifier()
{
    const QString organization = QCoreApplication::organizationName();
    if (!organization.isEmpty())
        return organization;
    const QString application = QCoreApplication::applicationName();
    if (!application.isEmpty())
        return application;
    return std::nullopt;
}

} // namespace velmora
