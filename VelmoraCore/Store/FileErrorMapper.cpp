/*
 * Turns a caught exception or an errno value into the ToolError that names the path concerned. The
 * map() overloads find the concrete type, and codes with a meaning of their own become specific
 * errors through mapCocoaCode() or mapPOSIX(). The rest end as ioError, with text from
 * FailureReason that logs the system's message on the way.
 */
#include "Store/FileErrorMapper.h"

#include "Platform/PlatformError.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"

#include <cerrno>
#include <system_error>

namespace velmora::FileErrorMapper {

namespace {

// An empty result means the code is not listed, which lets mapPlatform() go on to the underlying
// error.
std::optional<ToolError> mapCocoaCode(int code, const QString& path)
{
    switch (code) {
    case CocoaErrorCode::fileNoSuchFile:
    case CocoaErrorCode::fileReadNoSuchFile: return ToolError::notFound(path);
    case CocoaErrorCode::fileReadNoPermission:
    case CocoaErrorCode::fileWriteNoPermission: return ToolError::permissionDenied(path);
    case CocoaErrorCode::fileReadInapplicableStringEncoding: return ToolError::unsupportedEncoding(path);
    case CocoaErrorCode::fileWriteFileExists: return ToolError::alreadyExists(path);
    default: return std::nullopt;
    }
}

ToolError mapPlatform(const PlatformError& error, const QString& path)
{
    if (error.isCocoa()) {
        if (auto mapped = mapCocoaCode(error.code(), path))
            return *mapped;
        // A file-manager code that is not listed can still wrap a telling errno: EISDIR underneath
        // gives isADirectory instead of a general ioError.
        if (const PlatformError* underlying = error.underlying(); underlying && underlying->isPosix())
            return mapPOSIX(underlying->code(), path);
    }
    if (error.isPosix())
        return mapPOSIX(error.code(), path);
    return ToolError::ioError(failureDescription(error));
}

} // namespace

ToolError map(const std::exception& error, const QString& path)
{
    // Returned first and as it is, so an error mapped earlier keeps its kind and its own path.
    if (const auto* tool = dynamic_cast<const ToolError*>(&error))
        return *tool;
    if (const auto* platform = dynamic_cast<const PlatformError*>(&error))
        return mapPlatform(*platform, path);
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        const std::error_category& category = system->code().category();
        // Codes of other categories are not errno values and fall through to the description
        // below.
        if (category == std::generic_category() || category == std::system_category())
            return mapPOSIX(system->code().value(), path);
    }
    return ToolError::ioError(failureDescription(error));
}

ToolError map(const std::exception_ptr& error, const QString& path)
{
    try {
        // Rethrowing a null exception_ptr is undefined, so null skips to the fallback at the end.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return map(caught, path);
    } catch (...) {
    }
    // Not a std::exception, or nothing was thrown: no text to carry.
    return ToolError::ioError(L("Unknown error"));
}

ToolError mapPOSIX(int code, const QString& path)
{
    switch (code) {
    case EPERM:
    case EACCES: return ToolError::permissionDenied(path);
    case ENOENT: return ToolError::notFound(path);
    case EEXIST: return ToolError::alreadyExists(path);
    case ENOTDIR: return ToolError::notADirectory(path);
    case EISDIR: return ToolError::isADirectory(path);
    // The system's message is English whatever the interface language: the
    // log keeps it, the error carries the reason.
    default: return ToolError::ioError(reasonOfErrnoText(code, path + u':'));
    }
}

} // namespace velmora::FileErrorMapper
