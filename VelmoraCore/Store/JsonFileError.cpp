/*
 * Makes the errors for JSON files that cannot be read, understood or written. The static makers
 * are the way to create one, as the constructor is private, and errorDescription puts path and
 * reason into a sentence translated by L.
 */
#include "Store/JsonFileError.h"

#include "Store/Localization.h"

namespace velmora {

JsonFileError::JsonFileError(Kind kind, QString path, QString reason)
    : m_kind(kind), m_path(std::move(path)), m_reason(std::move(reason))
{
}

JsonFileError JsonFileError::unreadable(const QString& path, const QString& reason)
{
    return JsonFileError(Kind::unreadable, path, reason);
}

JsonFileError JsonFileError::damaged(const QString& path, const QString& reason)
{
    return JsonFileError(Kind::damaged, path, reason);
}

JsonFileError JsonFileError::unwritable(const QString& path, const QString& reason)
{
    return JsonFileError(Kind::unwritable, path, reason);
}

QString JsonFileError::errorDescription() const
{
    switch (m_kind) {
    case Kind::unreadable: return L("Could not read %@: %@", {m_path, m_reason});
    case Kind::damaged: return L("%@ is damaged: %@", {m_path, m_reason});
    case Kind::unwritable: return L("Could not write %@: %@", {m_path, m_reason});
    }
    return {};
}

// The first call fixes the text in the language loaded at that moment; later calls return the same
// bytes, owned by this error.
const char* JsonFileError::what() const noexcept
{
    if (m_what.isEmpty())
        m_what = errorDescription().toUtf8();
    return m_what.constData();
}

} // namespace velmora
