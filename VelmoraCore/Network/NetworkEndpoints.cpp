#include "Network/NetworkEndpoints.h"

namespace velmora {

NetworkEndpoints NetworkEndpoints::defaults()
{
    NetworkEndpoints endpoints;
    // Cloudflare and Google resolvers: both answer DNS on 53 and DNS over
    // HTTPS on 443, so a TCP connect to 443 tests the way out.
    endpoints.publicDNS = {QStringLiteral("1.1.1.1"), QStringLiteral("8.8.8.8")};
    endpoints.firstHost = QStringLiteral("www.wikipedia.org");
    endpoints.secondHost = QStringLiteral("www.google.com");
    endpoints.captiveURL = QUrl(QStringLiteral("http://captive.apple.com/hotspot-detect.html"));
    endpoints.speedTestURL = QUrl(QStringLiteral("https://speed.cloudflare.com/"));
    return endpoints;
}

} // namespace velmora
