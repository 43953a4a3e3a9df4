#include "TerminationRequests.h"

#include <pthread.h>
#include <semaphore.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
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
sem_t deadlineStarted;
bool installed = false;
bool watching = false;

// A silent end would look like a crash.
const char kSecondRequest[] = "error: mirbolt: a second termination request: ending now\n";
const char kEndScriptStopped[] =
    "warning: mirbolt: a script of the run's end still ran after the request to end: it is stopped\n";

void say(const char* text, std::size_t length) {
    const ssize_t written = write(STDERR_FILENO, text, length);
    (void)written;
}

// In the signal handler: only what is safe there. The two threads do the rest.
void endSoon() {
    if (ending) _exit(kSecondRequestStatus);  // asked again while saving: at once
    ending = 1;
    say(kSecondRequest, sizeof kSecondRequest - 1);
    sem_post(&deadlineStarted);
    sem_post(&saveRequested);
}

// The scripts' thread takes every signal of this file: scripts and their coroutines may only be
// touched on the thread that runs them. One the system handed to another thread is passed on.
bool onScriptThread(int signal) {
    if (pthread_equal(pthread_self(), scriptThread)) return true;
    pthread_kill(scriptThread, signal);
    return false;
}

void onRequest(int signal) {
    if (!onScriptThread(signal)) return;
    const bool first = !requests;
    requests = 1;
    asked = 1;
    // A script call that runs on, or a long engine loop it started, would keep the run loop from
    // ever seeing the request.
    if (!scriptsStopped && bolt::LuaEngine::interruptScripts()) {
        bolt::StopRequest::raise();
        scriptsStopped = 1;
        return;
    }
    if (!first) endSoon();
}

// The watch over the run's end after a request that stopped nothing (SIGALRM of the interval timer).
void onEndWatch(int signal) {
    if (!onScriptThread(signal)) return;
    if (scriptsStopped || !bolt::LuaEngine::interruptScripts()) return;
    bolt::StopRequest::raise();
    scriptsStopped = 1;
    say(kEndScriptStopped, sizeof kEndScriptStopped - 1);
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

// The save did not finish in time (a lock held by the stuck thread, a file system that hangs, a
// stream whose reader stopped reading): the end does not wait for it.
void endAfterDeadline() {
    while (sem_wait(&deadlineStarted) != 0 && errno == EINTR) {
    }
    std::this_thread::sleep_for(std::chrono::seconds(kSaveSeconds));
    // Straight to the descriptor: the stuck thread may hold the stream's lock.
    static const char kLate[] =
        "warning: mirbolt: the game's settings and open files could not be saved in time before the end\n";
    say(kLate, sizeof kLate - 1);
    _exit(kSecondRequestStatus);
}

void setWatchTimer(long firstMicroseconds, long intervalMicroseconds) {
    itimerval timer{};
    timer.it_value.tv_sec = firstMicroseconds / 1000000;
    timer.it_value.tv_usec = firstMicroseconds % 1000000;
    timer.it_interval.tv_sec = intervalMicroseconds / 1000000;
    timer.it_interval.tv_usec = intervalMicroseconds % 1000000;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

}  // namespace termination_detail

void install() {
    using namespace termination_detail;
    scriptThread = pthread_self();
    if (!installed) {
        installed = true;
        sem_init(&saveRequested, 0, 0);
        sem_init(&deadlineStarted, 0, 0);
        // The two threads never take a signal of this file themselves: they are made with them
        // blocked.
        sigset_t blocked, previous;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGINT);
        sigaddset(&blocked, SIGTERM);
        sigaddset(&blocked, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &blocked, &previous);
        std::thread(saveThenEnd).detach();
        std::thread(endAfterDeadline).detach();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    struct sigaction action {};
    action.sa_handler = onRequest;
    // One at a time: the next waits until this one has been taken.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGALRM);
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
    namespace detail = termination_detail;
    if (detail::scriptsStopped || detail::watching) return;
    bolt::StopRequest::clear();
    if (!detail::requests) return;
    // The request stays given: what still runs once the end has had its time is stopped as the
    // request would have stopped it, tried every tenth of a second until the end is over.
    detail::watching = true;
    struct sigaction watch {};
    watch.sa_handler = detail::onEndWatch;
    sigemptyset(&watch.sa_mask);
    sigaddset(&watch.sa_mask, SIGINT);
    sigaddset(&watch.sa_mask, SIGTERM);
    watch.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &watch, nullptr);
    detail::setWatchTimer(static_cast<long>(kEndScriptsSeconds * 1e6), 100000);
}

void runEnded() {
    if (termination_detail::watching) termination_detail::setWatchTimer(0, 0);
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
