#pragma once

#include <functional>

namespace bolt {

// Foundation code that finishes work on another thread hands its result to the main thread
// through this hook. The director installs its scheduler's main-thread queue here, so this layer
// never has to know about the scheduler.
using MainThreadQueueFunction = std::function<void(std::function<void()>)>;

// Installs the queue (an empty function uninstalls it). Once this returns, the previous queue is
// no longer being called from any thread, so its owner may be torn down.
void setMainThreadQueue(MainThreadQueueFunction queue);

// Hands fn to the installed queue; safe from any thread. Answers false when fn is empty or no
// queue is installed (the latter is logged once until a queue is installed again). The queue is
// called under the hook's lock: it must not call back into this hook.
bool queueOnMainThread(std::function<void()> fn);

}  // namespace bolt
