#pragma once

#include <QString>

#include <optional>

namespace velmora::CanonicalPath {

// The path forms every layer compares paths in. Pure functions over path
// texts (normalize and realPath look at the disk); safe from any thread.

// Resolves ".", ".." and doubled slashes without touching the disk; always absolute.
QString lexicallyNormalize(const QString& path);
// realpath(3) of `path`, absent when it fails (errno tells why).
std::optional<QString> realPath(const QString& path);
// The canonical form: symbolic links of the deepest existing part resolved
// (before any ".." that follows them, as the kernel does), the missing tail
// appended with its own "." and ".." applied.
QString normalize(const QString& path);
// Component-wise containment; a path lies inside itself and inside "/".
bool isDescendant(const QString& path, const QString& root);

} // namespace velmora::CanonicalPath
