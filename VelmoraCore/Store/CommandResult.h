#pragma once

#include <QString>

namespace velmora {

// What a system program left behind: its termination status (the exit code,
// or the number of the signal that ended it; -1 when it could not be
// started) and its two output streams decoded as UTF-8, invalid bytes
// replaced by U+FFFD. When the program could not be started, `errorOutput`
// holds the reason.
struct CommandResult {
    qint32 status = 0;
    QString output;
    QString errorOutput;

    bool operator==(const CommandResult&) const = default;
};

} // namespace velmora
