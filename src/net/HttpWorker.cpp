/*
 * Runs Internet requests one at a time on a single thread, which is started on first use and
 * joined when the worker is destroyed. Start puts a request in Job and wakes Loop through Wake.
 * Loop moves the request into Running and runs it outside the lock, then clears Running,
 * increments Changes and signals Changed. On the waiting side, WaitForChange returns once Changes
 * moves or its timeout ends, and WaitDone returns once the request's Done flag is set. Lock guards
 * Job, Running, Changes and Stop.
 */
#include "net/HttpWorker.h"

#include <chrono>

namespace qv {

// Stop and the Cancel flags are set under Lock so that Loop sees them; join then waits for any
// running RunHttpRequest to return.
THttpWorker::~THttpWorker() {
    {
        std::lock_guard guard(Lock);
        Stop = true;
        if (Job)
            Job->Cancel = true;
        if (Running)
            Running->Cancel = true;
    }
    Wake.notify_all();
    if (Thread.joinable())
        Thread.join();
}

bool THttpWorker::Start(std::shared_ptr<THttpRequest> request) {
    std::unique_lock guard(Lock);
    // A request that is done may still be leaving the thread.
    Changed.wait(guard, [&] { return !Running || !Running->Done.load(std::memory_order_acquire); });
    if (Job || Running)
        return false;
    std::function<void()> notify = std::move(request->Notify);
    // Blocks arrive far faster than anyone can look at them: the waiter is
    // woken at most every kNotifyIntervalMs, and always at the end.
    THttpRequest* raw = request.get();
    // The wrapper's copies share one last-notify time. It starts at the clock's epoch, so the
    // first block always notifies.
    auto last = std::make_shared<std::chrono::steady_clock::time_point>();
    request->Notify = [this, raw, last, notify = std::move(notify)] {
        const auto now = std::chrono::steady_clock::now();
        if (!raw->Done.load(std::memory_order_acquire) &&
            now - *last < std::chrono::milliseconds(kNotifyIntervalMs))
            return;
        *last = now;
        {
            std::lock_guard inner(Lock);
            ++Changes;
        }
        Changed.notify_all();
        if (notify)
            notify();
    };
    Job = std::move(request);
    if (!Thread.joinable())
        Thread = std::thread([this] { Loop(); });
    Wake.notify_all();
    return true;
}

void THttpWorker::WaitForChange(int milliseconds) {
    std::unique_lock guard(Lock);
    const uint64_t seen = Changes;
    Changed.wait_for(guard, std::chrono::milliseconds(milliseconds),
                     [&] { return Changes != seen; });
}

void THttpWorker::WaitDone(THttpRequest& request) {
    std::unique_lock guard(Lock);
    Changed.wait(guard, [&] { return request.Done.load(std::memory_order_acquire); });
}

void THttpWorker::Loop() {
    for (;;) {
        std::shared_ptr<THttpRequest> job;
        {
            std::unique_lock guard(Lock);
            // When Stop is set and no job is queued, the loop ends. A job queued before Stop still
            // runs, but with Cancel already set.
            Wake.wait(guard, [&] { return Stop || Job; });
            if (!Job)
                return;
            job = std::move(Job);
            Running = job;
        }
        RunHttpRequest(*job);
        {
            std::lock_guard guard(Lock);
            Running.reset();
            ++Changes;
        }
        Changed.notify_all();
    }
}

} // namespace qv
