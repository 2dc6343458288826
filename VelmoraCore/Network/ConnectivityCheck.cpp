/*
 * Decides which page the web check fetches and which answer counts as success. ofSystem() reads
 * the configuration, fromNetworkManager() takes the page from it or falls back to wellKnown(), and
 * isExpected() later judges a fetched answer against the chosen response.
 */
#include "Network/ConnectivityCheck.h"

#include "Platform/NetworkManagerConfig.h"

namespace velmora {

namespace {

constexpr auto connectivityGroup = "connectivity";
constexpr int httpOK = 200;
constexpr int httpNoContent = 204;

} // namespace

ConnectivityCheck ConnectivityCheck::wellKnown()
{
    return {QUrl(QStringLiteral("http://nmcheck.gnome.org/check_network_status.txt")),
            QByteArray(networkManagerResponse)};
}

ConnectivityCheck ConnectivityCheck::fromNetworkManager(const NetworkManagerConfig& config)
{
    const QString group = QString::fromLatin1(connectivityGroup);
    // A missing key becomes an empty string, which leaves checking on; only the three words below
    // switch it off.
    const QString enabled = config.value(group, QStringLiteral("enabled")).value_or(QString()).toLower();
    if (enabled == u"false" || enabled == u"0" || enabled == u"no")
        return wellKnown();
    const QUrl url(config.value(group, QStringLiteral("uri")).value_or(QString()).trimmed());
    // Only a page fetched over the web says whether the web works: a file://
    // or any other scheme would be read without a packet sent.
    const bool web = url.scheme() == u"http" || url.scheme() == u"https";
    if (!url.isValid() || !web || url.host().isEmpty())
        return wellKnown();
    // An absent response and an empty one differ: absent means the default text, while empty is
    // kept and makes isExpected() look for an answer without a body.
    const std::optional<QString> response = config.value(group, QStringLiteral("response"));
    return {url, response ? response->toUtf8() : QByteArray(networkManagerResponse)};
}

ConnectivityCheck ConnectivityCheck::ofSystem(const QString& root)
{
    return fromNetworkManager(NetworkManagerConfig(root));
}

bool ConnectivityCheck::isExpected(int status, const QByteArray& body) const
{
    if (response.isEmpty())
        return status == httpNoContent || (status == httpOK && body.isEmpty());
    // Only the beginning has to match, so a trailing newline in the page does no harm.
    return status == httpOK && body.startsWith(response);
}

} // namespace velmora
