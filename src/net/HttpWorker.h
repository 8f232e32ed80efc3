// The one worker thread of the Internet commands: it runs one request at a
// time, started by the GUI thread, which then waits for it to be done.
#pragma once

#include "net/HttpRequest.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace qv {

class THttpWorker {
public:
    THttpWorker() = default;
    // Cancels a request still running and waits for the thread.
    ~THttpWorker();
    THttpWorker(const THttpWorker&) = delete;
    THttpWorker& operator=(const THttpWorker&) = delete;

    static constexpr int kNotifyIntervalMs = 15;

    // Hands the request to the thread (started on first use). The request's
    // Notify is wrapped so that WaitForChange also wakes. False when one is
    // still running.
    bool Start(std::shared_ptr<THttpRequest> request);
    // Blocks the caller until the running request notifies, or for at most
    // `milliseconds`.
    void WaitForChange(int milliseconds);
    // Blocks until the request is done.
    void WaitDone(THttpRequest& request);

private:
    void Loop();

    std::mutex Lock;
    std::condition_variable Wake;    // the thread: a job arrived, or stop
    std::condition_variable Changed; // the waiter: progress or done
    uint64_t Changes = 0;
    std::shared_ptr<THttpRequest> Job;
    std::shared_ptr<THttpRequest> Running;
    bool Stop = false;
    std::thread Thread;
};

} // namespace qv
