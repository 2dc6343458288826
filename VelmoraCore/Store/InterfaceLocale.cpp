/*
 * Prefers the default locale when it shares the loaded language, else uses the loaded language's
 * own.
 */
#include "Store/InterfaceLocale.h"

#include "Store/Localization.h"

namespace velmora {

QLocale interfaceLocale()
{
    const QLocale language(Localization::loadedLanguage());
    const QLocale current;
    if (current.language() == language.language())
        return current;
    return language;
}

} // namespace velmora
