/*
 * Builds the startup failures and turns each into translated text. Values come from the three
 * factories, of which only commandFailed carries text of its own, and what() hands out the same
 * description as UTF-8.
 */
#include "Cleaning/StartupError.h"

#include "Store/Localization.h"

namespace velmora {

StartupError::StartupError(Kind kind, QString text)
    : m_kind(kind)
    , m_text(std::move(text))
{
}

StartupError StartupError::commandFailed(const QString& text)
{
    return StartupError(Kind::commandFailed, text);
}

StartupError StartupError::automationDenied()
{
    return StartupError(Kind::automationDenied, {});
}

StartupError StartupError::notAllowed()
{
    return StartupError(Kind::notAllowed, {});
}

QString StartupError::errorDescription() const
{
    switch (m_kind) {
    case Kind::commandFailed: return L("macOS could not make the change: %@", {m_text});
    case Kind::automationDenied:
        return L("Quenfold may not read your Open at Login apps yet. Allow “System Events” for Quenfold in System "
                 "Settings › Privacy & Security › Automation.");
    case Kind::notAllowed:
        return L("This item can only be changed by an administrator. Use System Settings › General › Login Items.");
    }
    // Without a default label above, the compiler can warn when a kind is added but has no text.
    return {};
}

const char* StartupError::what() const noexcept
{
    // The caller gets a bare pointer, so the bytes must live in the object. Once made they are
    // kept, even if the language changes later.
    if (m_what.isEmpty())
        m_what = errorDescription().toUtf8();
    return m_what.constData();
}

} // namespace velmora
