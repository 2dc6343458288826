#pragma once

#include <QString>

namespace velmora::app::BuildInfo {

// The project's version ("0.1.0"), set by the build.
QString version();
// The short hash of the commit the program was built from; empty when the
// sources were not a git checkout.
QString commit();

} // namespace velmora::app::BuildInfo
