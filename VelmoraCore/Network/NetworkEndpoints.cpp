#include "Network/NetworkEndpoints.h"

namespace velmora {

NetworkEndpoints NetworkEndpoints::defaults(const QString& root)
{
    NetworkEndpoints endpoints;
    // Cloudflare and Google resolvers: both answer DNS on 53 and DNS over
    // HTTPS on 443, so a TCP connect to 443 tests the way out.
    endpoints.publicDNS = {QStringLiteral("1.1.1.1"), QStringLiteral("8.8.8.8")};
    endpoints.firstHost = QStringLiteral("www.wikipedia.org");
    endpoints.secondHost = QStringLiteral("www.google.com");
    endpoints.connectivityCheck = ConnectivityCheck::ofSystem(root);
    endpoints.speedTestURL = QUrl(QStringLiteral("https://speed.cloudflare.com/"));
    return endpoints;
}

} // namespace velmora
