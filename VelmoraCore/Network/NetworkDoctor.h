#pragma once

#include "Network/DNSProbe.h"
#include "Network/DoctorCheck.h"
#include "Network/NetworkEndpoints.h"
#include "Network/Reachability.h"
#include "System/NetworkSnapshot.h"
#include "System/PingResult.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace velmora {

// What the doctor reads of the world, injected so that tests run it over
// fixed answers. live() gives this machine's readers and probes.
struct DoctorEnvironment {
    std::function<NetworkSnapshot()> snapshot;
    // (IPv4 literal, count, time-out in whole seconds)
    std::function<std::optional<PingResult>(const QString&, int, int)> ping;
    // (host, port, time-out in seconds)
    std::function<bool(const QString&, std::uint16_t, double)> tcp;
    std::function<DNSProbe::Lookup(const QString&)> systemLookup;
    // (server, host, time-out in seconds): answer time in ms
    std::function<std::optional<double>(const QString&, const QString&, double)> ask;
    // (time-out in seconds)
    std::function<Reachability::WebResult(double)> web;

    // The real snapshot, ping and probes, aimed at `endpoints`.
    static DoctorEnvironment live(const NetworkEndpoints& endpoints);
};

// Walks the connection from the inside out (link, Wi-Fi, router, internet,
// DNS, web, quality) and explains where it breaks. One run is one blocking
// call: run it on a pool thread, never the main thread; steps are strictly
// sequential and every probe ends by its own time-out, so a run always
// finishes. Nothing throws or is logged. Two runs share nothing.
class NetworkDoctor {
public:
    static constexpr int routerPings = 3;
    static constexpr int routerPingTimeout = 3;
    static constexpr double internetTimeout = 4;
    static constexpr double slowLookupMs = 300;
    static constexpr double slowServerMs = 300;
    static constexpr double dnsQueryTimeout = 3;
    static constexpr int serversConsidered = 3;
    static constexpr double webTimeout = 6;
    static constexpr int qualityPings = 12;
    static constexpr int qualityPingTimeout = 6;
    static constexpr double lossThreshold = 3;
    static constexpr double delayThresholdMs = 100;
    static constexpr double jitterThresholdMs = 30;
    static constexpr int strongSignal = -67; // dBm and better passes
    static constexpr int averageSignal = -75; // down to this warns

    NetworkDoctor(NetworkEndpoints endpoints, DoctorEnvironment environment);

    const QStringList& publicDNS() const { return m_endpoints.publicDNS; }

    // Runs every step and returns the report. Each check is appended and
    // then handed to `onCheck` on this thread, in report order, before the
    // next step starts; `onCheck` is never called after run returns.
    DoctorReport run(const std::function<void(const DoctorCheck&)>& onCheck) const;

private:
    NetworkEndpoints m_endpoints;
    DoctorEnvironment m_environment;
};

} // namespace velmora
