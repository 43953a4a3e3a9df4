#pragma once

// Where the process's sound goes, decided once before the first OpenAL call (OpenAL Soft picks
// its backend then and never again): into a WAV file when asked (the mix of a headless run, for
// checks), else the machine's device, else OpenAL Soft's null backend when no device opens, so a
// machine without a sound card still runs the game, silently. A program that plays nothing (a
// fuzzer reading files) asks for no output at all: no device is opened, and the sound libraries of
// the machine are never loaded, so it runs alike whatever the machine has installed.

#include <AL/alc.h>

#include <string>

namespace sim {

class AudioOutput {
public:
    enum class Backend { Wave, Device, Null, Preset, None };

    // With a path: the wave backend writing there (a configuration file is written beside it in
    // a scratch folder). Without: a device is tried in a child process, and the null backend is
    // chosen when none opens. A backend the environment already names (ALSOFT_DRIVERS) is kept.
    // False, with `error`, when the WAV file's folder does not exist or the configuration
    // cannot be written.
    static bool configure(const std::string& wavPath, std::string& error);
    // No output, in place of configure: openDevice gives no device, so the sound engines start
    // without one and play nothing. OpenAL is pointed at its null backend as well, in case anything
    // asks it for what it supports.
    static void configureNone();
    static Backend backend();

    // With the wave backend, right after configure: opens the device with a context of its own
    // and holds both until finishWave, so that the file covers the whole run (silence where nothing
    // plays) and is written even when the game plays nothing. False, with `error`, when the device
    // does not open (the file cannot be made). True at once for the other backends.
    static bool startWave(std::string& error);
    // At the end of the run, after every engine and player has let go of the device: closes it,
    // which writes the file's sizes, and checks the file: every write went through (the device was
    // not disconnected by a failed one) and its header gives the sizes the file has. False, with
    // `error`, otherwise: a mix that was not written whole is never a success.
    static bool finishWave(std::string& error);

    // The process's one output device, shared by both sound engines, their players and the
    // recorder: each keeps a context of its own on it and the device mixes every context, so a
    // WAV file gets the whole mix (two devices would each write the file from its start). Opened
    // by the first call (after configure), each call holding it once more; null when none opens.
    // `opened`, when given, says whether this call opened it (no other context is on it yet).
    // Always null after configureNone.
    static ALCdevice* openDevice(bool* opened = nullptr);
    // Lets go of one hold on the device; the last one closes it, so every context made on it must
    // be destroyed before its holder lets go. A device openDevice did not give is left alone.
    static void closeDevice(ALCdevice* device);
    // One more hold, for whoever adds a context of its own on a device another holder gave it (a
    // player beside an engine's context). False, and no hold, for a device openDevice did not give.
    static bool holdDevice(ALCdevice* device);

    // A context on the shared device, for players that have no engine context to play beside:
    // made on first use (after configure) and kept for the rest of the run. Null when no device
    // opens.
    static ALCcontext* sharedContext();
    // Destroys that context and lets go of its hold on the device (at the end of the run, after
    // its players).
    static void closeSharedContext();
    static const char* backendName(Backend backend);
};

}  // namespace sim
