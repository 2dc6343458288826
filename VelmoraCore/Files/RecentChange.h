#pragma once

#include <QtGlobal>

namespace velmora {

// A temporary file, unfinished download or lock file changed within this
// many seconds may still be in use: a download still being written, a
// document still open in its editor. Free Up Space and the organizer's
// clean-up both leave such a file out of what they offer (a change time
// after "now" counts as recent too).
inline constexpr qint64 kRecentChangeSeconds = 86'400;

} // namespace velmora
