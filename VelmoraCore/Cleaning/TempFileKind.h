#pragma once

#include "Store/EnumText.h"

#include <QString>

namespace velmora {

// The group of a temporary-file item. The declared order is the order of the
// groups in a report and on screen.
enum class TempFileKind {
    temporaryFile,
    partialDownload,
    lockAndSwap,
    finderLeftover,
    oldLog,
    cacheFolder,
};

// The stored form: the case name.
QString toRaw(TempFileKind kind);
template <>
QList<TempFileKind> allCases<TempFileKind>();

// The group heading and its explanation, through L on every call.
QString title(TempFileKind kind);
QString explanation(TempFileKind kind);

} // namespace velmora
