#pragma once

#include <QByteArray>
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

    // The same for the entry `name` of the open folder `folder`, whose path
    // is `path`: the entry is taken from that folder itself, so a component
    // of `path` swapped after the caller's checks is never followed. The
    // default goes by `path`; the system Trash overrides it.
    virtual std::optional<QString> trashEntry(int folder, const QByteArray& name, const QString& path) const
    {
        (void)folder;
        (void)name;
        return trash(path);
    }
};

} // namespace velmora
