#include "TerminationRequests.h"

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <thread>

#include "bolt/foundation/StopRequest.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "sim/UserDefaultsStore.h"

namespace mirbolt {
namespace termination {

namespace termination_detail {

volatile std::sig_atomic_t asked = 0;
volatile std::sig_atomic_t requests = 0;
volatile std::sig_atomic_t scriptsStopped = 0;
volatile std::sig_atomic_t ending = 0;
pthread_t scriptThread;
sem_t saveRequested;
bool installed = false;

// A silent end would look like a crash.
const char kSecondRequest[] = "error: mirbolt: a second termination request: ending now\n";

// The save did not finish in time (a lock held by the stuck thread, a file system that hangs).
void onSaveTimeout(int) {
    _exit(kSecondRequestStatus);
}

// In the signal handler: only what is safe there. The saving thread does the rest.
void endSoon() {
    if (ending) _exit(kSecondRequestStatus);  // asked again while saving: at once
    ending = 1;
    const ssize_t written = write(STDERR_FILENO, kSecondRequest, sizeof kSecondRequest - 1);
    (void)written;
    struct sigaction timeout {};
    timeout.sa_handler = onSaveTimeout;
    sigemptyset(&timeout.sa_mask);
    sigaction(SIGALRM, &timeout, nullptr);
    alarm(kSaveSeconds);
    sem_post(&saveRequested);
}

void onRequest(int signal) {
    // Scripts and their coroutines may only be touched on the thread that runs them; a request
    // that the system handed to another thread is passed on to it.
    if (!pthread_equal(pthread_self(), scriptThread)) {
        pthread_kill(scriptThread, signal);
        return;
    }
    if (!requests) {
        requests = 1;
        asked = 1;
        // A script call that runs on, or a long engine loop it started, would keep the run loop from
        // ever seeing the request.
        bolt::StopRequest::raise();
        if (bolt::LuaEngine::interruptScripts()) scriptsStopped = 1;
        return;
    }
    if (!scriptsStopped && bolt::LuaEngine::interruptScripts()) {
        bolt::StopRequest::raise();
        scriptsStopped = 1;
        return;
    }
    endSoon();
}

// The game's settings live in memory until the store writes them, and what a script wrote to a
// file it has not closed waits in the C library's buffer: both would be lost by an end at once.
void saveThenEnd() {
    while (sem_wait(&saveRequested) != 0 && errno == EINTR) {
    }
    const auto patience = std::chrono::milliseconds(kSaveSeconds * 1000 / 2);
    if (!sim::UserDefaultsStore::synchronizeStandardWithin(patience))
        std::fprintf(stderr, "warning: mirbolt: the game's settings could not be saved before the end\n");
    std::fflush(nullptr);
    _exit(kSecondRequestStatus);
}

}  // namespace termination_detail

void install() {
    using namespace termination_detail;
    scriptThread = pthread_self();
    if (!installed) {
        installed = true;
        sem_init(&saveRequested, 0, 0);
        // The saving thread never takes a request itself: it is made with them blocked.
        sigset_t blocked, previous;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGINT);
        sigaddset(&blocked, SIGTERM);
        sigaddset(&blocked, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &blocked, &previous);
        std::thread(saveThenEnd).detach();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    struct sigaction action {};
    action.sa_handler = onRequest;
    // One request at a time: the next waits until this one has been taken.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool asked() {
    return termination_detail::asked != 0;
}

void askToEnd() {
    termination_detail::asked = 1;
}

bool scriptsStopped() {
    return termination_detail::scriptsStopped != 0;
}

void runEnds() {
    if (!termination_detail::scriptsStopped) bolt::StopRequest::clear();
}

void sleepUnlessAsked(double seconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // In short steps: a request that comes just before a step begins waits for that step only.
    constexpr auto kStep = std::chrono::milliseconds(20);
    while (!asked()) {
        const Clock::time_point now = Clock::now();
        if (now >= end) break;
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kStep));
    }
}

}  // namespace termination
}  // namespace mirbolt
