#include "bolt/foundation/AsyncTaskPool.h"

#include <exception>
#include <utility>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/MainThreadQueue.h"
#include "bolt/foundation/Ref.h"

namespace bolt {
namespace async_task_pool_detail {

std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

AsyncTaskPool*& instancePointer() {
    static AsyncTaskPool* instance = nullptr;
    return instance;
}

}  // namespace async_task_pool_detail

AsyncTaskPool* AsyncTaskPool::getInstance() {
    std::lock_guard<std::mutex> lock(async_task_pool_detail::instanceMutex());
    auto*& instance = async_task_pool_detail::instancePointer();
    if (!instance) instance = new AsyncTaskPool();
    return instance;
}

void AsyncTaskPool::destroyInstance() {
    AsyncTaskPool* pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(async_task_pool_detail::instanceMutex());
        std::swap(pool, async_task_pool_detail::instancePointer());
    }
    // Joined outside the lock: a running task may still ask for the pool.
    delete pool;
}

// Scripts are handed the pool and can destroy it: their handle goes with it. The workers are
// joined after this, as members.
AsyncTaskPool::~AsyncTaskPool() {
    forgetScriptHandles(this);
}

bool AsyncTaskPool::isValidKind(TaskKind kind, const char* operation) {
    if (kind >= 0 && kind < KIND_COUNT) return true;
    printLog("AsyncTaskPool::%s: task kind %d is out of range", operation, kind);
    return false;
}

void AsyncTaskPool::stopTasks(TaskKind kind) {
    if (!isValidKind(kind, "stopTasks")) return;
    _threadTasks[kind].clear();
}

bool AsyncTaskPool::enqueue(TaskKind kind, TaskCallback callback, void* callbackParam, Task task) {
    if (!isValidKind(kind, "enqueue")) return false;
    return _threadTasks[kind].enqueue(std::move(callback), callbackParam, std::move(task));
}

AsyncTaskPool::ThreadTasks::ThreadTasks() {
    _thread = std::thread([this] { workerLoop(); });
}

AsyncTaskPool::ThreadTasks::~ThreadTasks() {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stop = true;
        _tasks.clear();
        _taskCallBacks = {};
    }
    _condition.notify_all();
    if (_thread.joinable()) _thread.join();
}

void AsyncTaskPool::ThreadTasks::clear() {
    std::lock_guard<std::mutex> lock(_queueMutex);
    _tasks.clear();
    _taskCallBacks = {};
}

bool AsyncTaskPool::ThreadTasks::enqueue(TaskCallback callback, void* callbackParam, Task task) {
    // Both would otherwise be called unchecked, one on the worker and one on the main thread.
    if (!task || !callback) {
        printLog("AsyncTaskPool::enqueue: a task and a callback are both required");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stop) return false;
        _tasks.push_back(std::move(task));
        _taskCallBacks.push(AsyncTaskCallBack{std::move(callback), callbackParam});
    }
    _condition.notify_one();
    return true;
}

void AsyncTaskPool::ThreadTasks::workerLoop() {
    for (;;) {
        Task task;
        AsyncTaskCallBack record;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            _condition.wait(lock, [this] { return _stop || !_tasks.empty(); });
            if (_tasks.empty()) return;  // stopped with nothing left to run
            task = std::move(_tasks.front());
            _tasks.pop_front();
            record = std::move(_taskCallBacks.front());
            _taskCallBacks.pop();
        }

        // An exception leaving a thread ends the process; the callback still runs so that the
        // caller can release its parameter.
        try {
            task();
        } catch (const std::exception& e) {
            printLog("AsyncTaskPool: a task threw: %s", e.what());
        } catch (...) {
            printLog("AsyncTaskPool: a task threw an unknown exception");
        }

        queueOnMainThread([record]() { record.callback(record.callbackParam); });
    }
}

}  // namespace bolt
