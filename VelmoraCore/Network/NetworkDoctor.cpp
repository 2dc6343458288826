/*
 * Runs the network doctor: a fixed series of tests from the local link outwards, each reported as
 * soon as it is finished. run() draws its measurements from the functions in DoctorEnvironment,
 * which live() binds to the real network, and records each result through RunLog. Later steps
 * reuse what earlier ones found, above all whether the router and the internet answered, to choose
 * their wording or to be skipped. closingReport() then reduces the list to one status and one
 * sentence, except when there is no link at all.
 */
#include "Network/NetworkDoctor.h"

#include "Store/Localization.h"
#include "System/NetworkInfo.h"
#include "System/Ping.h"

#include <cmath>

namespace velmora {

namespace {

using Status = DoctorCheck::Status;

// A measured value cut toward zero to whole digits; "—" for a value that
// is not a finite number.
QString whole(double value)
{
    // This test has to come before the cast below, because converting NaN or infinity to an
    // integer is undefined.
    if (!std::isfinite(value))
        return QStringLiteral("—");
    return QString::number(qint64(std::trunc(value)));
}

QString titleOf(const QString& id)
{
    if (id == u"link")
        return L("Network connection");
    if (id == u"wifi")
        return L("Wi-Fi signal");
    if (id == u"router")
        return L("Router");
    if (id == u"internet")
        return L("Internet access");
    if (id == u"dns")
        return L("DNS (name lookup)");
    if (id == u"web")
        return L("Web access");
    // Serves "quality" and also any id not listed above, so a new check needs its own branch to
    // get its own title.
    return L("Connection quality");
}

// The checks of one run and the caller's callback: every check is
// appended, then announced.
class RunLog {
public:
    explicit RunLog(const std::function<void(const DoctorCheck&)>& onCheck) : m_onCheck(onCheck) {}

    void report(const QString& id, Status status, const QString& detail, std::optional<QString> fix = std::nullopt)
    {
        // Appended before the callback runs, so the callback receives a reference into m_checks. A
        // later append may move the elements, so a receiver that needs the check afterwards must
        // copy it.
        m_checks.append(DoctorCheck{id, titleOf(id), status, detail, std::move(fix)});
        // The callback is optional; calling an empty std::function would throw.
        if (m_onCheck)
            m_onCheck(m_checks.last());
    }

    const QList<DoctorCheck>& checks() const { return m_checks; }

private:
    // Only a reference, so the caller's function must outlive the log. In run() it does, because
    // the log is a local there.
    const std::function<void(const DoctorCheck&)>& m_onCheck;
    QList<DoctorCheck> m_checks;
};

// Finds the most serious status and names one check in the verdict. For example, a pass, a warning
// for DNS, a fail for web and a skipped quality check give the status fail and a verdict that
// names the web check, although the warning came earlier.
DoctorReport closingReport(const QList<DoctorCheck>& checks)
{
    Status worst = Status::pass;
    const DoctorCheck* firstFail = nullptr;
    const DoctorCheck* firstWarning = nullptr;
    for (const DoctorCheck& check : checks) {
        // Skipped has the highest raw value, so without this line std::max would rank it above a
        // fail.
        if (check.status == Status::skipped)
            continue;
        worst = std::max(worst, check.status);
        if (check.status == Status::fail && !firstFail)
            firstFail = &check;
        if (check.status == Status::warning && !firstWarning)
            firstWarning = &check;
    }
    // The first fail takes precedence over any warning; among equals the earliest check is chosen,
    // which is the one nearest to the local link. It stays null when everything passed.
    const DoctorCheck* focus = firstFail ? firstFail : firstWarning;
    const QString focusTitle = focus ? focus->title : QString();
    QString verdict;
    switch (worst) {
    case Status::pass: verdict = L("Your internet looks healthy."); break;
    case Status::warning: verdict = L("Works, with something to improve: %@", {focusTitle}); break;
    // Reached only with fail, since skipped checks never enter worst.
    default: verdict = L("Problem found: %@", {focusTitle}); break;
    }
    return DoctorReport{checks, verdict, worst};
}

} // namespace

DoctorEnvironment DoctorEnvironment::live(const NetworkEndpoints& endpoints)
{
    DoctorEnvironment environment;
    environment.snapshot = [] { return NetworkInfo::snapshot(); };
    environment.ping = [](const QString& host, int count, int timeout) { return Ping::run(host, count, timeout); };
    environment.tcp = [](const QString& host, std::uint16_t port, double timeout) {
        return Reachability::tcp(host, port, timeout);
    };
    environment.systemLookup = [](const QString& host) { return DNSProbe::systemLookup(host); };
    // Copied into a local so that the lambda captures the value. The environment can outlive the
    // endpoints passed in, and a captured reference would then dangle.
    const std::uint16_t dnsPort = endpoints.dnsPort;
    environment.ask = [dnsPort](const QString& server, const QString& host, double timeout) {
        return DNSProbe::ask(server, host, timeout, dnsPort);
    };
    // Captured by value for the same reason as the port above.
    const ConnectivityCheck check = endpoints.connectivityCheck;
    environment.web = [check](double timeout) { return Reachability::web(check, timeout); };
    return environment;
}

NetworkDoctor::NetworkDoctor(NetworkEndpoints endpoints, DoctorEnvironment environment)
    : m_endpoints(std::move(endpoints)), m_environment(std::move(environment))
{
}

// Runs the steps one after another on the calling thread, so onCheck is called on that thread and
// run() returns only after the last step. The ids come in a fixed order, but "wifi" appears only
// when the primary connection is Wi-Fi and the snapshot holds Wi-Fi data.
DoctorReport NetworkDoctor::run(const std::function<void(const DoctorCheck&)>& onCheck) const
{
    RunLog log(onCheck);
    const NetworkSnapshot snapshot = m_environment.snapshot();
    const std::optional<NetworkInterfaceInfo> primary = snapshot.primary();
    // value() gives an empty string when the list is too short, where indexing would be out of
    // range.
    const QString firstPublic = m_endpoints.publicDNS.value(0);
    const QString secondPublic = m_endpoints.publicDNS.value(1);

    // Link.
    if (!primary || !primary->isConnected()) {
        log.report(QStringLiteral("link"), Status::fail, L("This Mac is not connected to any network."),
                   L("Turn on Wi-Fi and pick your network, or plug in the network cable."));
        // Announces the remaining steps as skipped, so that a receiver waiting for them gets a
        // result for each. "wifi" is left out, as it is on any connection that is not Wi-Fi.
        for (const char* id : {"router", "internet", "dns", "web", "quality"})
            log.report(QString::fromLatin1(id), Status::skipped, L("Skipped: no network connection."));
        // Built directly instead of through closingReport(), because this verdict is a sentence of
        // its own and does not quote a check's title.
        return DoctorReport{log.checks(), L("You are not connected to a network."), Status::fail};
    }
    // Prefers the first IPv4 address, then the first IPv6 one; with neither, the text stays empty.
    const QString address = !primary->ipv4.isEmpty() ? primary->ipv4.first()
                            : !primary->ipv6.isEmpty() ? primary->ipv6.first()
                                                       : QString();
    log.report(QStringLiteral("link"), Status::pass, L("Connected through %@ (%@).", {primary->displayName, address}));

    // Wi-Fi.
    if (primary->kind == NetworkInterfaceInfo::Kind::wifi && snapshot.wifi) {
        // Signal strength in dBm is negative and stronger the closer it is to zero, so the tests
        // below go from the highest limit down and a value equal to a limit belongs to the better
        // class.
        const int rssi = snapshot.wifi->rssi;
        if (rssi >= strongSignal)
            log.report(QStringLiteral("wifi"), Status::pass,
                       L("Strong signal (%@ dBm), link speed %@ Mbit/s.", {rssi, whole(snapshot.wifi->transmitRate)}));
        else if (rssi >= averageSignal)
            log.report(QStringLiteral("wifi"), Status::warning,
                       L("Average signal (%@ dBm). Speed may drop at times.", {rssi}),
                       L("Move closer to the router or remove obstacles between you and it."));
        else
            log.report(QStringLiteral("wifi"), Status::fail,
                       L("Weak signal (%@ dBm). This often causes slow or dropping connections.", {rssi}),
                       L("Move closer to the router, or use a 5 GHz network or a Wi-Fi extender."));
    }

    // Router.
    bool routerAnswered = false;
    // Only an IPv4 gateway is pinged. A missing one or one of another form leads to the warning at
    // the end, and routerAnswered stays false.
    if (snapshot.gateway && Ping::isIPv4(*snapshot.gateway)) {
        const QString& gateway = *snapshot.gateway;
        const std::optional<PingResult> ping = m_environment.ping(gateway, routerPings, routerPingTimeout);
        // A single reply is enough. Silence is only a warning, because the connection may work
        // even if the router ignores pings; the next step settles that.
        if (ping && ping->received >= 1) {
            routerAnswered = true;
            log.report(QStringLiteral("router"), Status::pass,
                       L("The router (%@) answers in %@ ms.", {gateway, whole(ping->avgMs.value_or(0))}));
        } else {
            log.report(QStringLiteral("router"), Status::warning,
                       L("The router (%@) does not answer test messages. Some routers ignore them on purpose.", {gateway}));
        }
    } else {
        log.report(QStringLiteral("router"), Status::warning, L("No router address was found for this connection."));
    }

    // Internet.
    bool internet = false;
    // Tries the public servers in turn and stops at the first that accepts a TCP connection, so
    // the full wait for all of them occurs only when none can be reached. With an empty list,
    // internet stays false.
    for (const QString& resolver : m_endpoints.publicDNS) {
        if (m_environment.tcp(resolver, m_endpoints.reachabilityPort, internetTimeout)) {
            internet = true;
            break;
        }
    }
    // With no answer from outside, routerAnswered decides the advice: a router that replied points
    // to a fault beyond it, a silent one to the router itself.
    if (internet)
        log.report(QStringLiteral("internet"), Status::pass, L("The internet can be reached."));
    else if (routerAnswered)
        log.report(QStringLiteral("internet"), Status::fail, L("Your router works, but nothing beyond it answers."),
                   L("Restart the router (unplug it for 30 seconds). If that does not help, your internet provider may have an outage."));
    else
        log.report(QStringLiteral("internet"), Status::fail, L("Neither the router nor the internet answer."),
                   L("Check that the router is on and its lights look normal, then restart it."));

    // DNS: two system lookups, one after the other.
    const DNSProbe::Lookup lookups[] = {m_environment.systemLookup(m_endpoints.firstHost),
                                        m_environment.systemLookup(m_endpoints.secondHost)};
    bool anyLookup = false;
    double fastest = 0;
    // Keeps the shorter time of the successful lookups: 80 ms and 30 ms give 30. A failed lookup
    // also carries a time, which must not count. The first success is taken as it is, because a
    // minimum with the initial 0 would stay 0.
    for (const DNSProbe::Lookup& lookup : lookups) {
        if (!lookup.ok)
            continue;
        fastest = anyLookup ? std::min(fastest, lookup.ms) : lookup.ms;
        anyLookup = true;
    }
    // The && keeps the query from being sent when the internet step failed. The result matters
    // only if both system lookups failed, where it separates bad server settings from blocked DNS.
    const bool publicAnswered =
        internet && m_environment.ask(firstPublic, m_endpoints.secondHost, dnsQueryTimeout).has_value();
    // mid() copes with a list shorter than the limit, so no check of the length is needed.
    const QStringList considered = snapshot.dnsServers.mid(0, serversConsidered);
    QList<std::pair<QString, std::optional<double>>> serverResults;
    for (const QString& server : considered) {
        // Servers that are not IPv4 are not tested, since ask() takes only IPv4 literals, but they
        // still appear in serverList below.
        if (Ping::isIPv4(server))
            serverResults.append({server, m_environment.ask(server, m_endpoints.secondHost, dnsQueryTimeout)});
    }
    const QString serverList = considered.isEmpty() ? L("none configured") : considered.join(QStringLiteral(", "));
    const auto slowServer = std::find_if(serverResults.cbegin(), serverResults.cend(), [](const auto& result) {
        // A server without a timely valid answer counts the same as a slow one. Only the first
        // such server is named in the message.
        return !result.second || *result.second > slowServerMs;
    });
    // The order of these branches matters. Those with a successful lookup come first, so a working
    // resolver can lead to a warning at worst, and a slow lookup is reported ahead of a slow
    // single server. The rest explain a complete failure, from the most specific cause to the
    // plain lack of internet access.
    if (anyLookup && fastest > slowLookupMs)
        log.report(QStringLiteral("dns"), Status::warning,
                   L("Name lookups are slow (%@ ms). Pages take longer to start loading.", {whole(fastest)}),
                   L("Try a faster DNS such as %@ (System Settings › Network › Details › DNS).", {firstPublic}));
    else if (anyLookup && slowServer != serverResults.cend())
        log.report(QStringLiteral("dns"), Status::warning,
                   L("The DNS server %@ is slow or does not answer.", {slowServer->first}),
                   L("Remove that server or use %@ instead (System Settings › Network › Details › DNS).", {firstPublic}));
    else if (anyLookup)
        log.report(QStringLiteral("dns"), Status::pass,
                   L("Names are looked up quickly (%@ ms) using %@.", {whole(fastest), serverList}));
    else if (publicAnswered)
        log.report(QStringLiteral("dns"), Status::fail,
                   L("Website names cannot be looked up with your current DNS servers (%@), but a public DNS server works.",
                     {serverList}),
                   L("Change DNS to %@ and %@: System Settings › Network › your connection › Details › DNS. Or restart the router.",
                     {firstPublic, secondPublic}));
    else if (internet)
        log.report(QStringLiteral("dns"), Status::fail, L("Website names cannot be looked up, even though the internet answers."),
                   L("A firewall or filter may block DNS. Try another network or contact your provider."));
    else
        log.report(QStringLiteral("dns"), Status::skipped, L("Skipped: no internet access."));

    // Gives up only when both signs of access are missing. If the TCP test failed but a name was
    // resolved, the web step still runs, because web pages may load even so.
    if (!internet && !anyLookup) {
        log.report(QStringLiteral("web"), Status::skipped, L("Skipped: no internet access."));
        log.report(QStringLiteral("quality"), Status::skipped, L("Skipped: no internet access."));
        return closingReport(log.checks());
    }

    // Web.
    const Reachability::WebResult web = m_environment.web(webTimeout);
    // Each kind reports exactly one "web" entry, so a new kind needs a case here or the step would
    // go unannounced. The reason is read only for a failure.
    switch (web.kind()) {
    case Reachability::WebResult::Kind::ok:
        log.report(QStringLiteral("web"), Status::pass, L("Websites load normally."));
        break;
    case Reachability::WebResult::Kind::loginPage:
        log.report(QStringLiteral("web"), Status::fail, L("This network shows a login or terms page before you can browse."),
                   L("Open Safari and accept the network's login page."));
        break;
    case Reachability::WebResult::Kind::failed:
        log.report(QStringLiteral("web"), Status::fail, L("Websites do not load: %@", {web.reason()}),
                   L("Check any VPN, proxy or firewall app, or restart the router."));
        break;
    }

    // Quality.
    if (!internet) {
        // Reached when names could be looked up but no public server accepted a connection. The
        // ping below goes to one of those servers, so it is not attempted.
        log.report(QStringLiteral("quality"), Status::skipped, L("Skipped: no internet access."));
        return closingReport(log.checks());
    }
    const std::optional<PingResult> series = m_environment.ping(firstPublic, qualityPings, qualityPingTimeout);
    // No replies at all is a warning and not a fail, since a network may block pings while
    // everything else works. Returning here also keeps the figures below from being read from an
    // empty series.
    if (!series || series->received <= 0) {
        log.report(QStringLiteral("quality"), Status::warning,
                   L("Test messages are blocked on this network, so quality could not be measured."));
        return closingReport(log.checks());
    }
    QStringList problems;
    // Loss counts as a problem from the threshold itself, while delay and jitter must exceed
    // theirs. A missing average or jitter is not held against the connection.
    if (series->lossPercent() >= lossThreshold)
        problems.append(L("%@%% of test messages were lost", {whole(series->lossPercent())}));
    if (series->avgMs && *series->avgMs > delayThresholdMs)
        problems.append(L("delay is high (%@ ms)", {whole(*series->avgMs)}));
    if (series->jitterMs && *series->jitterMs > jitterThresholdMs)
        problems.append(L("delay varies a lot (%@ ms jitter)", {whole(*series->jitterMs)}));
    if (!problems.isEmpty()) {
        // Joins the fragments into one sentence: "delay is high (310 ms)" and "delay varies a lot
        // (60 ms jitter)" become "Delay is high (310 ms); delay varies a lot (60 ms jitter)." The
        // fragments start in lower case because any of them may come first or later. Reading the
        // first character relies on the list not being empty.
        QString detail = problems.join(QStringLiteral("; "));
        detail[0] = detail[0].toUpper();
        detail += u'.';
        log.report(QStringLiteral("quality"), Status::warning, detail,
                   L("Video calls and games may stutter. Use a cable or move closer to the router; pause big downloads on other devices."));
    } else {
        log.report(QStringLiteral("quality"), Status::pass,
                   L("Stable: %@ ms delay, %@ ms jitter, no loss.",
                     {whole(series->avgMs.value_or(0)), whole(series->jitterMs.value_or(0))}));
    }
    // Every step has been reported by now, so the verdict takes the whole list into account.
    return closingReport(log.checks());
}

} // namespace velmora
