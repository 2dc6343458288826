#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The stable identifier of the running application: the name of its own
// folder in the per-user cache and data folders (Qt names them after the
// organization, or after the application when no organization is set).
// Absent when neither is set. Call after the application object exists.
std::optional<QString> ownApplicationIdentifier();

} // namespace velmora
