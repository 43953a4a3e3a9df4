#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>

namespace bolt {

// Runs work off the main thread: one worker thread per task kind, each running its tasks strictly
// in the order they were queued. When a task has run, its completion callback is handed to the
// main thread (queueOnMainThread) and called there with the parameter given at enqueue time.
class AsyncTaskPool {
public:
    // Selects the worker, 0 to KIND_COUNT - 1.
    using TaskKind = int;
    static constexpr TaskKind TASK_FILE_LOADING = 0;
    static constexpr int KIND_COUNT = 3;

    using TaskCallback = std::function<void(void*)>;
    using Task = std::function<void()>;

    static AsyncTaskPool* getInstance();
    // Stops the workers (2, 1, 0): queued tasks are dropped, a running one is waited for.
    static void destroyInstance();

    // Drops every task of that kind that has not started; a running task finishes and its callback
    // is still delivered.
    void stopTasks(TaskKind kind);

    // Queues task on the worker of that kind. The callback is required. Answers false when the kind
    // is out of range, the task or callback is empty (both logged), or the worker has stopped.
    bool enqueue(TaskKind kind, TaskCallback callback, void* callbackParam, Task task);

    class ThreadTasks {
    public:
        ThreadTasks();
        ~ThreadTasks();
        ThreadTasks(const ThreadTasks&) = delete;
        ThreadTasks& operator=(const ThreadTasks&) = delete;

        bool enqueue(TaskCallback callback, void* callbackParam, Task task);
        void clear();

    private:
        struct AsyncTaskCallBack {
            TaskCallback callback;
            void* callbackParam;
        };

        void workerLoop();

        std::deque<Task> _tasks;
        std::queue<AsyncTaskCallBack> _taskCallBacks;
        std::mutex _queueMutex;
        std::condition_variable _condition;
        bool _stop = false;
        // Started last, once the queues and the lock it uses exist.
        std::thread _thread;
    };

private:
    AsyncTaskPool() = default;
    ~AsyncTaskPool();
    AsyncTaskPool(const AsyncTaskPool&) = delete;
    AsyncTaskPool& operator=(const AsyncTaskPool&) = delete;

    static bool isValidKind(TaskKind kind, const char* operation);

    // Built 0, 1, 2 and destroyed 2, 1, 0 as array elements are.
    ThreadTasks _threadTasks[KIND_COUNT];
};

}  // namespace bolt
