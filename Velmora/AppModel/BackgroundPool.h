#pragma once

class QThreadPool;

namespace velmora::app {

// The worker threads of the program's background tasks that run for as long
// as the program does (a task hands its result back through a guard on its
// caller), kept apart from Qt's global pool: Qt's painting splits large fills
// over that one, which the program keeps to a single thread (PaintThreads),
// so a long task there would hold up the window's drawing.
QThreadPool& backgroundPool();

} // namespace velmora::app
