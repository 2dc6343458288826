/*
 * Runs a command through CommandProcess with a fixed time limit and its error output captured.
 */
#include "Store/CheckedCommand.h"

#include "Store/CommandProcess.h"

namespace velmora::CheckedCommand {

CommandResult run(const QString& program, const QStringList& arguments)
{
    return CommandProcess::run(program, arguments, kWatchdogSeconds, CommandProcess::ErrorOutput::capture).result;
}

} // namespace velmora::CheckedCommand
