#pragma once

#include "Store/CommandResult.h"

#include <QStringList>

#include <functional>

namespace velmora::CheckedCommand {

// Seconds after which a program that is still running is stopped.
inline constexpr double kWatchdogSeconds = 120;

// A command runner as engines hold it, so that tests can put their own in.
using Runner = std::function<CommandResult(const QString& program, const QStringList& arguments)>;

// Runs `program` (absolute path) with `arguments` and gives its status, its
// standard output and its standard error. A program that cannot be started
// gives status -1 and the reason as error output; a non-zero exit is not an
// error. Stopped after kWatchdogSeconds (CommandProcess::run tells how).
// Blocks; safe from any thread.
CommandResult run(const QString& program, const QStringList& arguments);

} // namespace velmora::CheckedCommand
