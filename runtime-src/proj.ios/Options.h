#pragma once

#include <string>
#include <vector>

namespace mirbolt {

// The program's own command line (the simulator's flags are taken out before).
struct Options {
    // Frames to run; 0 means the default: 180 on the real clock headless, no limit in a window.
    int frames = 0;
    // --frames runs on the virtual clock: as fast as the machine goes, the same every time.
    bool virtualClock = false;
    bool window = false;
    // Where the last frame goes; empty means the Documents folder.
    std::string screenshot;
    // Seconds the launch is made to take longer, to try the demo on a slow start.
    double launchDelay = 0.0;
    // --console[=PORT]: the debug console listens (on 127.0.0.1 unless the settings say otherwise).
    // Port -1 means the setting's port or the default; 0 takes any free port.
    bool console = false;
    int consolePort = -1;
    // What the platform sends during the run: the application goes to the background after this
    // frame (0: never) and comes back this many seconds later; URLs handed to it as if another
    // application opened them, once it runs.
    int backgroundAtFrame = 0;
    double backgroundSeconds = 0.5;
    std::vector<std::string> openURLs;
    // --tap NAME[,SECONDS]: a tap lands on the centre of the node named NAME this many seconds of
    // game time after it first shows in the running scene (empty: no tap is sent).
    std::string tapNode;
    double tapSeconds = 0.2;
    // --audio-wav FILE: the sound mix goes to this WAV file instead of a device.
    std::string audioWav;
    bool help = false;
};

// False, with `error` set, for an unknown argument or a malformed value.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

extern const char* const kUsage;

}  // namespace mirbolt
