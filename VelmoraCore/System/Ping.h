#pragma once

#include "System/PingResult.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora::Ping {

// Runs a program (absolute path, arguments, time-out in seconds) and gives
// its standard output, or nothing when it could not start; SystemCommand::run
// by default.
using Runner = std::function<std::optional<QString>(const QString&, const QStringList&, double)>;

inline constexpr auto program = "/usr/bin/ping";
// Seconds the runner waits beyond ping's own per-reply limit.
inline constexpr int runnerGraceSeconds = 3;
inline constexpr auto probeInterval = "0.2";

// Four dot-separated base-10 numbers from 0 to 255 (an optional sign allowed,
// no empty piece). Host names are never resolved.
bool isIPv4(const QString& host);

// The literal rebuilt from its four numbers ("0177.0.0.1" gives
// "177.0.0.1", "+1.2.3.4" gives "1.2.3.4"); absent when isIPv4 refuses it.
// Every program or socket is given this form, never the outside text.
std::optional<QString> canonicalIPv4(const QString& host);

// Pings an IPv4 literal `count` times, 0.2 s apart, waiting `timeoutSeconds`
// for each reply; absent for any other host (nothing is run), when ping does
// not start or prints no packet summary. The address is given to ping
// rebuilt from its four numbers, so "0177.0.0.1" means 177.0.0.1 and no sign
// reaches ping's options. Blocks up to the time-out plus 3 s; never throws.
std::optional<PingResult> run(const QString& host, int count, int timeoutSeconds, const Runner& runner = {});

// The summary of ping's output; absent without a packet summary line.
std::optional<PingResult> parse(const QString& output);

} // namespace velmora::Ping
