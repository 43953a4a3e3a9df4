#pragma once

// The notifications the two-channel audio engine posts and observes, and the default centre
// they travel through. Posting is synchronous: observers run on the posting thread (a background
// buffer load posts from its own thread), with no lock held, in the order they were added.

#include <functional>
#include <string>

namespace bolt {

extern const char* const kCDN_AudioManagerInitialised;  // the audio manager exists
extern const char* const kCDN_BadAlContext;             // a play failed with no current OpenAL context
extern const char* const kCDN_AsynchLoadComplete;       // a background buffer load finished

class CDNotificationCenter {
public:
    using Observer = std::function<void(const std::string& name)>;

    // A token for removeObserver (never 0). Safe from any thread.
    static int addObserver(const std::string& name, Observer observer);
    // Once this returns the observer is not called again, except by a post already running.
    static void removeObserver(int token);
    static void postNotification(const std::string& name);
    // Drops every observer (tests).
    static void reset();
};

}  // namespace bolt
