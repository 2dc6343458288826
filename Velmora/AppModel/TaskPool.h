#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace velmora::app {

// The worker threads of one object's background tasks, for an object that
// takes their results with `future.then(object, …)`.
//
// Such a continuation is handed over on the worker thread right after the
// future is marked finished, so waitForFinished() on the future may already
// have returned when the hand-over checks that the object still exists; an
// object destroyed in between makes it fail. waitForDone() returns only once
// every task, hand-over included, has returned. So the owner runs its tasks
// here, raises its stop requests in its destructor and then calls
// waitForDone() before any member a task or a continuation uses is gone.
// Declared as the owner's last member, the pool also waits (in its own
// destructor) before every other member goes.
//
// Owned by value, not copyable; run() and waitForDone() are called on the
// owner's thread.
class TaskPool : public QThreadPool {
public:
    TaskPool() = default;
    ~TaskPool() override;

    // Runs `function` on this pool; the future carries what it returns.
    template <typename Function>
    auto run(Function&& function)
    {
        QThreadPool* pool = this;
        return QtConcurrent::run(pool, std::forward<Function>(function));
    }
};

} // namespace velmora::app
