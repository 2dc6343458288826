/*
 * Turns bursts of inotify events into few folder listings and reports the new files they show.
 * start() records the present files, opens the descriptors and launches the thread; run() sleeps
 * in poll() until an event, a due time or a wake-up from stop(), and calls check() when the
 * debounce has passed. Events serve only as a signal: names come from the listing. The two atomic
 * flags and the eventfd link the owner's thread with the loop.
 */
#include "Organizer/FolderWatcher.h"

#include "Store/DirectoryAuthorizer.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <optional>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// Every change that can add, finish or take away a loose file.
constexpr uint32_t watchMask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE | IN_MODIFY |
                               IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr size_t eventBufferBytes = 64 * 1024;

Clock::duration seconds(double value)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(value));
}

// No deadline gives -1, which lets poll() wait without limit; a deadline already past gives 0.
// Rounding up turns 0.4 ms into 1 ms, so the loop does not spin on zero timeouts just before a
// deadline.
int pollTimeoutMs(std::optional<Clock::time_point> until)
{
    if (!until)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

// Reads everything queued on a non-blocking descriptor; the contents do not
// matter, only that something happened.
void drain(int fd)
{
    char buffer[eventBufferBytes];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace

FolderWatcher::FolderWatcher(const QStringList& folders, double debounce, double settleSeconds, Handler handler,
                             double latency, std::shared_ptr<OwnChanges> ownChanges)
    : m_folders([&folders] {
        QStringList normalized;
        for (const QString& folder : folders)
            normalized.append(DirectoryAuthorizer::normalize(folder));
        return normalized;
    }())
    , m_debounce(debounce)
    , m_latency(latency)
    , m_handler(std::move(handler))
    , m_ownChanges(std::move(ownChanges))
    , m_detector(settleSeconds)
{
}

FolderWatcher::~FolderWatcher()
{
    stop();
}

bool FolderWatcher::start()
{
    // The flag turns false when the loop ends, but the thread and its descriptors remain until
    // stop() joins and closes them.
    if (m_running.load())
        return true;
    // A thread that ended by a stop() from its own handler is collected here.
    stop();

    // The baseline is taken before the watches exist: a file arriving in between is not in it and
    // still counts as new at the next check. The other order could record it as known without a
    // report.
    for (const QString& folder : m_folders) {
        const std::optional<NewFileDetector::Listing> listing = NewFileDetector::looseFiles(folder);
        QSet<QString> names;
        if (listing) {
            for (auto entry = listing->cbegin(); entry != listing->cend(); ++entry)
                names.insert(entry.key());
        }
        m_detector.setBaseline(folder, names);
    }

    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0)
        return false;
    m_watchedFolders.clear();
    for (const QString& folder : m_folders) {
        // A folder that does not exist yet is left out; the others still work.
        if (::inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(), watchMask) >= 0)
            m_watchedFolders.append(folder);
    }
    // Lets stop() interrupt a poll() that has no timeout.
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_watchedFolders.isEmpty() || m_wake < 0) {
        m_watchedFolders.clear();
        ::close(m_inotify);
        m_inotify = -1;
        if (m_wake >= 0)
            ::close(m_wake);
        m_wake = -1;
        return false;
    }

    // Both flags are set before the thread exists; otherwise the loop could see the old stop
    // request and end at once.
    m_stopRequested.store(false);
    m_running.store(true);
    m_thread = std::thread([this] { run(); });
    return true;
}

void FolderWatcher::stop()
{
    // Set before the wake-up, so the loop finds the request when poll() returns.
    m_stopRequested.store(true);
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id())
        return; // inside the handler: the loop ends once it returns
    if (m_wake >= 0) {
        const uint64_t one = 1;
        // Nothing to do on failure: the counter is already non-zero then.
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    }
    // The thread polls both descriptors, so they are closed only after it has ended; a number
    // closed earlier could be reused for another file.
    if (m_thread.joinable())
        m_thread.join();
    if (m_inotify >= 0)
        ::close(m_inotify);
    if (m_wake >= 0)
        ::close(m_wake);
    m_inotify = -1;
    m_wake = -1;
    m_running.store(false);
}

void FolderWatcher::run()
{
    // checkAt is when the next listing is due, quietUntil when inotify may be read again. With a
    // debounce of 1 s and a latency of 2 s, an event at 0 s leads to a check at 1 s; another at
    // 0.5 s stays queued, is read at 2 s and leads to a check at 3 s.
    std::optional<Clock::time_point> checkAt;
    std::optional<Clock::time_point> quietUntil;
    while (!m_stopRequested.load()) {
        const bool listening = !quietUntil || Clock::now() >= *quietUntil;
        if (listening)
            quietUntil.reset();
        std::optional<Clock::time_point> wakeAt = checkAt;
        if (quietUntil && (!wakeAt || *quietUntil < *wakeAt))
            wakeAt = quietUntil;

        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_inotify, POLLIN, 0}};
        // During the quiet time only the wake descriptor is polled: queued events would make
        // poll() return at once, again and again. The timeout is the nearer of the two times.
        const int ready = ::poll(fds, listening ? 2 : 1, pollTimeoutMs(wakeAt));
        if (ready < 0 && errno != EINTR)
            break;
        if (m_stopRequested.load())
            break;
        if (listening && ready > 0 && (fds[1].revents & POLLIN)) {
            drain(m_inotify);
            // Each read moves the check back by the full debounce, so steady activity with a
            // latency shorter than the debounce keeps postponing it.
            checkAt = Clock::now() + seconds(m_debounce);
            quietUntil = Clock::now() + seconds(m_latency);
        }
        if (checkAt && Clock::now() >= *checkAt) {
            checkAt.reset();
            check();
            if (m_pendingRecheck)
                checkAt = Clock::now() + seconds(m_debounce);
        }
    }
    m_running.store(false);
}

void FolderWatcher::check()
{
    m_pendingRecheck = false;
    // Goes through all configured folders, also those that could not be watched at the start. The
    // stop request is tested before each one because the handler may have made it.
    for (const QString& folder : m_folders) {
        if (m_stopRequested.load())
            return;
        const std::optional<NewFileDetector::Listing> listing = NewFileDetector::looseFiles(folder);
        // Runs before known() is asked below, so that files settling in this check are already
        // counted there.
        QStringList names = m_detector.newFiles(folder, listing, QDateTime::currentDateTimeUtc());
        if (m_ownChanges) {
            // Known now: settled files, reported or not. An own arrival that
            // has not settled stays registered until it has.
            const QSet<QString> own = m_ownChanges->take(folder, m_detector.known(folder));
            names.removeIf([&](const QString& name) { return own.contains(name); });
        }
        if (!names.isEmpty())
            m_handler(folder, names);
        // One unsettled file in one folder is enough for run() to plan another check without a new
        // event.
        if (listing && m_detector.hasUnsettled(folder, *listing))
            m_pendingRecheck = true;
    }
}

} // namespace velmora
