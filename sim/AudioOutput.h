#pragma once

// Where the process's sound goes, decided once before the first OpenAL call (OpenAL Soft picks
// its backend then and never again): into a WAV file when asked (the mix of a headless run, for
// checks), else the machine's device, else OpenAL Soft's null backend when no device opens, so a
// machine without a sound card still runs the game, silently.

#include <AL/alc.h>

#include <string>

namespace sim {

class AudioOutput {
public:
    enum class Backend { Wave, Device, Null, Preset };

    // With a path: the wave backend writing there (a configuration file is written beside it in
    // a scratch folder). Without: a device is tried in a child process, and the null backend is
    // chosen when none opens. A backend the environment already names (ALSOFT_DRIVERS) is kept.
    // False, with `error`, when the WAV file's folder does not exist or the configuration
    // cannot be written.
    static bool configure(const std::string& wavPath, std::string& error);
    static Backend backend();
    // A context on the default device, for players that have no engine context to play beside:
    // opened on first use (after configure) and kept for the rest of the run. Null when no device
    // opens.
    static ALCcontext* sharedContext();
    // Closes that context and its device, if opened (at the end of the run, after its players).
    static void closeSharedContext();
    static const char* backendName(Backend backend);
};

}  // namespace sim
