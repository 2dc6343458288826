#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Moves items to the user's Trash. Engines hold it as
// std::shared_ptr<const FileTrashing> so that tests can hand in their own.
// Implementations are safe to call from any thread.
class FileTrashing {
public:
    virtual ~FileTrashing() = default;

    // Moves the item at `path` to the Trash and returns its path there, or no
    // value when the system does not say. Throws the system's error (pass it
    // to FileErrorMapper::map with the path).
    virtual std::optional<QString> trash(const QString& path) const = 0;
};

} // namespace velmora
