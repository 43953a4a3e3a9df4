#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

namespace bolt {
namespace experimental {

class AudioEngineImpl;

constexpr int kMaxAudioInstances = 32;
constexpr int kInvalidAudioId = -1;
constexpr float kTimeUnknown = -1.0f;
constexpr double kDelayPrecision = 0.0001;

// Limits shared by the instances played under one name.
class AudioProfile {
public:
    std::string name;
    // 0: no limit.
    unsigned int maxInstances = 0;
    // Seconds that must pass between two accepted plays; 0.0001 or less never refuses.
    double minDelay = 0.0;
};

// Numbered audio instances for the game's scripts: plays files with limits per engine and per
// profile, keeps each instance's volume, loop and state, and forwards playback to the one OpenAL
// implementation, made on first use. Main thread only.
class AudioEngine {
public:
    struct ProfileSlot {
        AudioProfile profile;
        std::list<int> instanceIds;
        double lastPlayTime = 0.0;
    };

    enum InstanceState : int { FAILED = -1, LOADING = 0, PLAYING = 1, PAUSED = 2 };

    struct InstanceRecord {
        const std::string* filePath = nullptr;
        ProfileSlot* profileSlot = nullptr;
        float volume = 1.0f;
        bool loop = false;
        float duration = kTimeUnknown;
        InstanceState state = LOADING;
        bool is3d = false;
    };

    static bool lazyInit();
    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr);
    static void setLoop(int audioID, bool loop);
    static bool isLoop(int audioID);
    static void setVolume(int audioID, float volume);
    static float getVolume(int audioID);
    static void pause(int audioID);
    static void pauseAll();
    static void resume(int audioID);
    static void resumeAll();
    static void stop(int audioID);
    static void stopAll();
    static bool setCurrentTime(int audioID, float sec);
    static float getCurrentTime(int audioID);
    static float getDuration(int audioID);
    static int getState(int audioID);
    static void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
    static int getMaxAudioInstance();
    static bool setMaxAudioInstance(int maxInstances);
    static void uncache(const std::string& filePath);
    static void uncacheAll();
    static AudioProfile* getProfile(int audioID);
    static AudioProfile* getProfile(const std::string& profileName);
    static AudioProfile* getDefaultProfile();
    static void end();
    // Drops an instance's bookkeeping (the implementation's tick calls it for ended instances).
    static void forget(int audioID);

private:
    friend class AudioEngineImpl;
    // The implementation started the instance's player.
    static void instanceStarted(int audioID);
    // The path an instance was played with ("" for unknown ids).
    static std::string pathOf(int audioID);
};

}  // namespace experimental
}  // namespace bolt
