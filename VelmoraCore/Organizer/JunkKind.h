#pragma once

#include "Store/EnumText.h"

#include <QString>

namespace velmora {

// The group of a junk item. The declared order is the order of grouping and
// display.
enum class JunkKind {
    browserCache,
    appCache,
    packageManagerCache,
    developerCache,
    logs,
    iosBackup,
    xcodeArchive,
};

// The stored form: the case name.
QString toRaw(JunkKind kind);
template <>
QList<JunkKind> allCases<JunkKind>();

// The group heading, through L.
QString title(JunkKind kind);

} // namespace velmora
