/*
 * Delivers named notifications to registered observers, on the posting thread and in the order
 * they were added. One mutex guards the list and the token counter.
 */
#include "bolt/audio/ios/sound/CDNotifications.h"

#include <mutex>
#include <utility>
#include <vector>

namespace bolt {

const char* const kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";
const char* const kCDN_BadAlContext = "kCDN_BadAlContext";
const char* const kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";

namespace {

struct Entry {
    int token;
    std::string name;
    CDNotificationCenter::Observer observer;
};

std::mutex& centreLock() {
    static std::mutex lock;
    return lock;
}

// Built on first use, so observers can be added while the globals of other files are still being
// set up.
std::vector<Entry>& entries() {
    static std::vector<Entry> list;
    return list;
}

int nextToken = 1;

}  // namespace

int CDNotificationCenter::addObserver(const std::string& name, Observer observer) {
    std::lock_guard<std::mutex> guard(centreLock());
    const int token = nextToken++;
    entries().push_back({token, name, std::move(observer)});
    return token;
}

void CDNotificationCenter::removeObserver(int token) {
    std::lock_guard<std::mutex> guard(centreLock());
    auto& list = entries();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->token == token) {
            list.erase(it);
            return;
        }
    }
}

void CDNotificationCenter::postNotification(const std::string& name) {
    // Observers are copied out so that one may add or remove observers while it runs.
    std::vector<Observer> matching;
    {
        std::lock_guard<std::mutex> guard(centreLock());
        for (const Entry& entry : entries()) {
            if (entry.name == name) matching.push_back(entry.observer);
        }
    }
    // Called without the lock, which is not recursive; an observer removed after the copy still
    // gets this notification.
    for (const Observer& observer : matching) observer(name);
}

void CDNotificationCenter::reset() {
    std::lock_guard<std::mutex> guard(centreLock());
    // The counter goes on: after tokens 1 to 3 the next is 4, so an old token does not remove a
    // new observer.
    entries().clear();
}

}  // namespace bolt
