#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace velmora::test {

// Runs the event loop until `done` holds or `limitMs` passes; returns `done()`.
// For results that arrive through queued calls, animations or worker threads.
inline bool waitFor(const std::function<bool()>& done, int limitMs = 5000)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents leaves deleteLater() undone; the running application's
        // event loop would have carried it out by now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

// Runs what is already posted (repaints, layouts, queued calls), a few
// turns deep, without waiting for anything new.
inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace velmora::test
