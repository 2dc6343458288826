/*
 * Runs a program through CommandProcess and keeps only its standard output.
 */
#include "Store/SystemCommand.h"

#include "Store/CommandProcess.h"

namespace velmora::SystemCommand {

std::optional<QString> run(const QString& program, const QStringList& arguments, double timeoutSeconds)
{
    CommandProcess::Outcome outcome =
        CommandProcess::run(program, arguments, timeoutSeconds, CommandProcess::ErrorOutput::discard);
    // Separates a program that never started from one that started and printed nothing, which
    // yields an empty string.
    if (!outcome.started)
        return std::nullopt;
    return std::move(outcome.result.output);
}

} // namespace velmora::SystemCommand
