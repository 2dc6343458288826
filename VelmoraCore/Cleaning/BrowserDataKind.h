#pragma once

#include "Store/EnumText.h"

#include <QString>

namespace velmora {

// The kinds of data a browser keeps that the browser cleaner offers to
// remove, in the order of a browser's items and of the rows on screen.
// Every kind but `cache` is personal data.
enum class BrowserDataKind { cache, cookies, history };

// "cache", "cookies", "history".
QString toRaw(BrowserDataKind kind);
template <>
QList<BrowserDataKind> allCases<BrowserDataKind>();

// The row title and its explanation, through L on every call.
QString title(BrowserDataKind kind);
QString explanation(BrowserDataKind kind);

} // namespace velmora
