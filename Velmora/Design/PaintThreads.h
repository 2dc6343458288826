#pragma once

namespace velmora::app::PaintThreads {

// Qt's raster painting hands any fill taller than about a hundred lines to
// the threads of Qt's global pool, in pieces, and waits for them all. For a
// window that repaints a few panels every second (the statistics, the live
// badges) waking every core's thread for each panel cost more than the
// drawing itself: about a quarter of the statistics screen's processor
// time. With a single thread in that pool a fill's pieces go to the one
// thread, which stays awake through them. Called once at start, before any
// window paints; the program's own tasks run elsewhere (backgroundPool).
// Main thread.
void keepFillsOnOneThread();

} // namespace velmora::app::PaintThreads
