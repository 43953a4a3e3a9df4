/*
 * Keeps one process-wide record of the audio session, which callers set and read through static
 * methods, each taking the same mutex. Nothing here touches real audio: activation results, other
 * applications' sound and the route are whatever was last injected. Interruptions are passed on to
 * the registered observers outside the lock.
 */
#include "sim/AudioSession.h"

#include <mutex>
#include <utility>
#include <vector>

namespace sim {

namespace audio_session_detail {
struct State {
    std::vector<std::pair<int, AudioSession::InterruptionObserver>> observers;
    int nextToken = 1;
    bool active = false;
    int activationCalls = 0;
    int activationStatus = 0;
    std::string category;
    bool otherAudioPlaying = false;
    std::string route = "Speaker";
};
std::mutex mutex;
// Built on first use; callers must already hold the mutex, since the reference gives access to
// everything.
State& state() {
    static State s;
    return s;
}
}  // namespace audio_session_detail

using audio_session_detail::mutex;
using audio_session_detail::state;

int AudioSession::addInterruptionObserver(InterruptionObserver observer) {
    std::lock_guard<std::mutex> lock(mutex);
    int token = state().nextToken++;
    state().observers.emplace_back(token, std::move(observer));
    return token;
}

// An unknown token, or one already removed, changes nothing.
void AudioSession::removeInterruptionObserver(int token) {
    std::lock_guard<std::mutex> lock(mutex);
    auto& list = state().observers;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first == token) {
            list.erase(it);
            return;
        }
    }
}

int AudioSession::interruptionObserverCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(state().observers.size());
}

// Since the copy is what gets called, an observer removed during the delivery may still be called
// once; AudioPlayer's alive flag is there for such late calls. Empty observers are skipped.
void AudioSession::injectInterruption(long type) {
    // A copy, so that an observer may add or remove observers while it runs.
    std::vector<std::pair<int, InterruptionObserver>> observers;
    {
        std::lock_guard<std::mutex> lock(mutex);
        observers = state().observers;
    }
    for (auto& entry : observers)
        if (entry.second) entry.second(type);
}

// Failed attempts count too: with status 5 injected, the call count goes up, 5 is returned and the
// session stays active or inactive as it was.
int AudioSession::setActive(bool active) {
    std::lock_guard<std::mutex> lock(mutex);
    ++state().activationCalls;
    if (state().activationStatus != 0) return state().activationStatus;
    state().active = active;
    return 0;
}

bool AudioSession::isActive() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().active;
}

int AudioSession::activationCalls() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().activationCalls;
}

void AudioSession::setActivationStatus(int status) {
    std::lock_guard<std::mutex> lock(mutex);
    state().activationStatus = status;
}

void AudioSession::setCategory(const std::string& category) {
    std::lock_guard<std::mutex> lock(mutex);
    state().category = category;
}

std::string AudioSession::category() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().category;
}

void AudioSession::setOtherAudioPlaying(bool playing) {
    std::lock_guard<std::mutex> lock(mutex);
    state().otherAudioPlaying = playing;
}

bool AudioSession::isOtherAudioPlaying() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().otherAudioPlaying;
}

void AudioSession::setRouteName(const std::string& route) {
    std::lock_guard<std::mutex> lock(mutex);
    state().route = route;
}

std::string AudioSession::routeName() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().route;
}

// A fresh State also puts the call count back to 0, the route to "Speaker" and the next token to
// 1.
void AudioSession::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    state() = audio_session_detail::State();
}

}  // namespace sim
