#pragma once

#include "Files/PauseGate.h"
#include "Store/ToolError.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace velmora {

// Runs `job(index)` for the indices 0 … count − 1 on a few worker threads
// ahead of the caller, who takes the results strictly in index order. Each
// worker waits at the pause gate and checks for cancellation before every
// index, as a single thread would; a job started is always finished. The
// job may throw ToolError only.
template <typename Result>
class OrderedWorkers {
public:
    using Job = std::function<Result(size_t index)>;

    // At most `maxThreads` workers, never more than the machine's cores nor
    // than `count`.
    OrderedWorkers(size_t count, unsigned maxThreads, Job job, const std::stop_token& stop, const PauseGate* pause)
        : m_results(count)
        , m_job(std::move(job))
        , m_forwardStop(stop, [this] { m_stop.request_stop(); })
        , m_pause(pause)
    {
        const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
        const size_t threads = std::min<size_t>(count, std::clamp(cores, 1u, std::max(maxThreads, 1u)));
        for (size_t i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    // Stops handing out indices (a worker waiting at the pause gate leaves
    // it) and waits for the running jobs.
    ~OrderedWorkers()
    {
        m_stop.request_stop();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    // The result of `index`; throws ToolError::cancelled when it was not run
    // because the work was cancelled.
    Result take(size_t index)
    {
        std::unique_lock lock(m_mutex);
        if (!m_results[index]) {
            // Woken when a run of results is ready rather than for each one:
            // the caller takes them far faster than they are made, so it
            // would otherwise sleep and wake once per result.
            m_wanted = std::min(index + kWakeAfter, m_results.size() - 1);
            m_ready.wait(lock, [&] { return m_results[m_wanted].has_value(); });
            // A slow job can still be running behind the run.
            m_wanted = index;
            m_ready.wait(lock, [&] { return m_results[index].has_value(); });
        }
        Outcome outcome = std::move(*m_results[index]);
        if (outcome.cancelled)
            throw ToolError::cancelled();
        return std::move(*outcome.result);
    }

private:
    // How many results past the wanted one the caller waits for.
    static constexpr size_t kWakeAfter = 32;

    struct Outcome {
        std::optional<Result> result;
        bool cancelled = false;
    };

    void work()
    {
        const std::stop_token stop = m_stop.get_token();
        for (size_t index = m_next++; index < m_results.size(); index = m_next++) {
            Outcome outcome;
            try {
                checkpoint(stop, m_pause);
                outcome.result = m_job(index);
            } catch (const ToolError&) {
                outcome.cancelled = true; // the only failure that reaches here
            }
            bool wanted;
            {
                std::lock_guard lock(m_mutex);
                m_results[index] = std::move(outcome);
                wanted = index == m_wanted;
            }
            // Only the result the caller waits for wakes it: woken by every
            // other one it would sleep again at once, a wake-up per result.
            if (wanted)
                m_ready.notify_all();
        }
    }

    std::mutex m_mutex; // guards m_results and m_wanted
    std::condition_variable m_ready;
    std::vector<std::optional<Outcome>> m_results;
    size_t m_wanted = std::numeric_limits<size_t>::max(); // the index the caller waits for
    std::atomic<size_t> m_next{0};
    Job m_job;
    std::stop_source m_stop; // the caller's cancellation, or the end of the run
    std::stop_callback<std::function<void()>> m_forwardStop;
    const PauseGate* m_pause;
    std::vector<std::thread> m_threads;
};

} // namespace velmora
