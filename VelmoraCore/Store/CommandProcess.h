#pragma once

#include "Store/CommandResult.h"

#include <QStringList>

namespace velmora::CommandProcess {

// Seconds between the terminate signal at the time-out and the kill signal.
inline constexpr double kTerminationGrace = 0.5;
// Seconds the pipes are still read after the kill signal; whatever holds them
// open after that (a process that left the group) is no longer waited for.
inline constexpr double kKillGrace = 0.2;

enum class ErrorOutput { discard, capture };

struct Outcome {
    bool started = false;
    CommandResult result; // status -1 and the reason in errorOutput when not started
};

// The one runner of system programs behind SystemCommand and CheckedCommand.
//
// Starts `program` (an absolute path, never looked up and never given to a
// shell) with `arguments` as its argv, one element per argument, standard
// input from /dev/null, and standard error to a pipe or to /dev/null. The
// child leads a process group of its own. Both pipes are read together, so
// neither can fill up and stall the program. When `timeoutSeconds` have passed
// and the pipes are still open, the group gets SIGTERM, then SIGKILL after
// kTerminationGrace; the call returns at the latest kKillGrace after that, with
// everything read so far. Blocks the calling thread; safe from any thread, as
// nothing is shared between calls.
Outcome run(const QString& program, const QStringList& arguments, double timeoutSeconds, ErrorOutput errorOutput);

} // namespace velmora::CommandProcess
