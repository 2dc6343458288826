#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::SystemCommand {

// Runs `program` (absolute path) with `arguments` and gives what it wrote to
// its standard output, or nullopt when it could not be started. Standard
// error is discarded and the exit status is not looked at: a program that
// failed or was stopped at the time-out (`timeoutSeconds`) still yields what
// it printed. Blocks until the program ends or is stopped
// (CommandProcess::run tells the bound); safe from any thread.
std::optional<QString> run(const QString& program, const QStringList& arguments, double timeoutSeconds);

} // namespace velmora::SystemCommand
