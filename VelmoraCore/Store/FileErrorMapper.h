#pragma once

#include "Store/ToolError.h"

#include <QString>

#include <exception>

namespace velmora::FileErrorMapper {

// The one place where system errors become user-facing: a ToolError comes
// back unchanged, a PlatformError is mapped by its domain and code (the
// file-manager codes, else its POSIX underlying error, else its own POSIX
// code), a std::system_error of the POSIX categories by its code, anything
// else becomes ioError with the error's text. Never throws.
ToolError map(const std::exception& error, const QString& path);

// The same for a caught exception of any type (catch (...) with
// std::current_exception()).
ToolError map(const std::exception_ptr& error, const QString& path);

// EPERM/EACCES, ENOENT, EEXIST, ENOTDIR, EISDIR by name; any other code
// becomes ioError with the system's message for it.
ToolError mapPOSIX(int code, const QString& path);

} // namespace velmora::FileErrorMapper
