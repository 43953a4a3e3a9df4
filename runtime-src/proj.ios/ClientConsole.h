#pragma once

// The debug console of the client: off unless the client is started with --console[=PORT] or the
// "mirbolt.console.enabled" setting. It listens on 127.0.0.1 (or the numeric address in
// "mirbolt.console.bind_address") and, when "mirbolt.console.token" is set, wants "auth TOKEN"
// from each client first.

#include <functional>
#include <string>

#include "Options.h"

namespace bolt {
class GLView;
}

namespace mirbolt {

struct ConsoleSettings {
    bool enabled = false;
    int port = 0;
    std::string bindAddress;
    std::string token;
};

// The port the console takes when neither the flag nor the setting names one.
constexpr int kDefaultConsolePort = 6010;
// How long a console command waits for the main thread before it answers that it did not run (its
// connection alone waits).
constexpr double kConsoleMainThreadSeconds = 60.0;

// From the command line first, then the settings.
ConsoleSettings readConsoleSettings(const Options& options);

// Before any script runs: what every console of the process may do (scripts can start one only
// when the console is enabled, and only with the settings' address and token).
void applyConsoleSettings(const ConsoleSettings& settings);

// Before the director is made: the director then makes its console with itself.
void prepareConsole();

// Once the director has its GL view: gives the console the engine it drives, a "demo" command
// (the game's own summary and where its first tile is) and starts listening. `endRun` ends the run
// as an interrupt does ("director end"). False, with the reason logged, when the console cannot
// listen.
bool startConsole(const ConsoleSettings& settings, bolt::GLView* glView,
                  std::function<std::string()> gameSummary, std::function<void()> endRun);

}  // namespace mirbolt
