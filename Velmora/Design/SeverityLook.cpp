/*
 * Maps a severity to its symbol and colour through one switch, without any state.
 */
#include "Design/SeverityLook.h"

#include "Design/Brand.h"

namespace velmora::app {

SeverityLook SeverityLook::of(HealthSeverity severity)
{
    switch (severity) {
    case HealthSeverity::good: return {QStringLiteral("checkmark.circle.fill"), SystemColor::green()};
    case HealthSeverity::info: return {QStringLiteral("info.circle.fill"), SystemColor::blue()};
    case HealthSeverity::warning: return {QStringLiteral("exclamationmark.triangle.fill"), SystemColor::orange()};
    case HealthSeverity::critical: return {QStringLiteral("xmark.octagon.fill"), SystemColor::red()};
    }
    // Reached only by a value outside the four cases: the symbol is empty and the colour invalid.
    return {};
}

} // namespace velmora::app
