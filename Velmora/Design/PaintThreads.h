#pragma once

namespace velmora::app::PaintThreads {

// Qt's raster painting hands any fill taller than about a hundred lines to
// the threads of Qt's global pool, one piece per thread, and waits for them
// all. For a window that repaints a few panels every second (the statistics,
// the live badges) waking every core's thread for each panel cost more than
// the drawing itself: a third of the statistics screen's processor time.
// With one thread the fills are drawn in one piece. Called once at start,
// before any window paints; the program's own tasks run elsewhere
// (backgroundPool). Main thread.
void keepFillsOnOneThread();

} // namespace velmora::app::PaintThreads
