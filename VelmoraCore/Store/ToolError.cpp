/*
 * Builds the errors a tool can report and words them for display. Each factory fixes the kind and
 * stores one text, usually the path concerned; two of them add further details. errorDescription
 * chooses the sentence by kind, and what() caches it as UTF-8.
 */
#include "Store/ToolError.h"

#include "Store/Localization.h"

namespace velmora {

// The meaning of the text depends on the kind: a path, a message or a description of the bad
// arguments.
ToolError::ToolError(Kind kind, QString text) : m_kind(kind), m_text(std::move(text))
{
}

ToolError ToolError::invalidArguments(const QString& what) { return ToolError(Kind::invalidArguments, what); }

// The allowed folders are set after construction because only this kind carries them; they let the
// message say where access is possible.
ToolError ToolError::pathNotAuthorized(const QString& path, const QStringList& authorizedRoots)
{
    ToolError error(Kind::pathNotAuthorized, path);
    error.m_authorizedRoots = authorizedRoots;
    return error;
}

ToolError ToolError::notFound(const QString& path) { return ToolError(Kind::notFound, path); }
ToolError ToolError::notADirectory(const QString& path) { return ToolError(Kind::notADirectory, path); }
ToolError ToolError::isADirectory(const QString& path) { return ToolError(Kind::isADirectory, path); }
ToolError ToolError::permissionDenied(const QString& path) { return ToolError(Kind::permissionDenied, path); }

// The path goes in as the text, while the size and limit, both in bytes, are set separately and
// read only for this kind.
ToolError ToolError::fileTooLarge(const QString& path, qint64 size, qint64 limit)
{
    ToolError error(Kind::fileTooLarge, path);
    error.m_size = size;
    error.m_limit = limit;
    return error;
}

ToolError ToolError::unsupportedEncoding(const QString& path) { return ToolError(Kind::unsupportedEncoding, path); }
ToolError ToolError::alreadyExists(const QString& path) { return ToolError(Kind::alreadyExists, path); }
ToolError ToolError::ioError(const QString& message) { return ToolError(Kind::ioError, message); }
// This kind and the cancelled one carry no text, and their sentences have no placeholder for one.
ToolError ToolError::noAuthorizedDirectories() { return ToolError(Kind::noAuthorizedDirectories); }
ToolError ToolError::cancelled() { return ToolError(Kind::cancelled); }

QString ToolError::errorDescription() const
{
    switch (m_kind) {
    case Kind::invalidArguments: return L("Invalid arguments: %@", {m_text});
    case Kind::pathNotAuthorized:
        // Two roots "/a" and "/b" appear as "/a, /b". An empty list shows a localized "(none)" so
        // that the sentence does not end in a gap.
        return L("Access to %@ is not authorized. Authorized directories: %@.",
                 {m_text, m_authorizedRoots.isEmpty() ? L("(none)") : m_authorizedRoots.join(QStringLiteral(", "))});
    case Kind::notFound: return L("No such file or directory: %@", {m_text});
    case Kind::notADirectory: return L("Not a directory: %@", {m_text});
    case Kind::isADirectory: return L("Is a directory, not a file: %@", {m_text});
    case Kind::permissionDenied: return L("Permission denied by macOS: %@", {m_text});
    case Kind::fileTooLarge:
        // The arguments must keep the order of the placeholders: path, actual size, limit.
        return L("File %@ is %@ bytes, which exceeds the %@-byte limit.", {m_text, m_size, m_limit});
    case Kind::unsupportedEncoding:
        return L("%@ is not a UTF-8/UTF-16 text file (binary or unsupported encoding).", {m_text});
    case Kind::alreadyExists: return L("%@ already exists. It was not changed.", {m_text});
    case Kind::ioError: return L("File system error: %@", {m_text});
    case Kind::noAuthorizedDirectories: return L("No directories are authorized. Add one in Settings › Folders first.");
    case Kind::cancelled: return L("The operation was cancelled before it ran.");
    }
    // Reached only by a value outside the enumeration, since each listed kind returns above.
    return {};
}

const char* ToolError::what() const noexcept
{
    // The bytes are kept in the object because a pointer into a temporary would dangle on return.
    // Later calls reuse the first text.
    if (m_what.isEmpty())
        m_what = errorDescription().toUtf8();
    return m_what.constData();
}

} // namespace velmora
