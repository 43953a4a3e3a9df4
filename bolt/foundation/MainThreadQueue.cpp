#include "bolt/foundation/MainThreadQueue.h"

#include <mutex>
#include <utility>

#include "bolt/foundation/Log.h"

namespace bolt {
namespace main_thread_queue_detail {

struct Hook {
    std::mutex mutex;
    MainThreadQueueFunction queue;
    bool warnedMissing = false;
};

// Never destroyed: worker threads may still hand work over while static destructors run.
Hook& hook() {
    static Hook* instance = new Hook();
    return *instance;
}

}  // namespace main_thread_queue_detail

void setMainThreadQueue(MainThreadQueueFunction queue) {
    auto& h = main_thread_queue_detail::hook();
    MainThreadQueueFunction previous;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        previous = std::move(h.queue);
        h.queue = std::move(queue);
        if (h.queue) h.warnedMissing = false;
    }
    // The old queue's captures are released outside the lock in case their destructors log.
}

bool queueOnMainThread(std::function<void()> fn) {
    if (!fn) {
        printLog("queueOnMainThread: empty function ignored");
        return false;
    }
    auto& h = main_thread_queue_detail::hook();
    std::unique_lock<std::mutex> lock(h.mutex);
    if (!h.queue) {
        const bool first = !h.warnedMissing;
        h.warnedMissing = true;
        lock.unlock();
        if (first) printLog("queueOnMainThread: no main-thread queue installed; work dropped");
        return false;
    }
    h.queue(std::move(fn));
    return true;
}

}  // namespace bolt
