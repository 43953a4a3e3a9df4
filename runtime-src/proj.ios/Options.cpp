/*
 * Turns the command line into an Options value in one pass from left to right. Each branch of
 * parseOptions recognizes a flag, gets its text, checks it completely and only then writes the
 * fields, so a refused value is never stored. The first bad argument ends the pass with an error,
 * while settings from the arguments before it stay in place. A repeated flag overwrites the
 * earlier value, except that URLs add up.
 */
#include "Options.h"

#include <cstdlib>

namespace mirbolt {

// The ranges and defaults are plain text here: a change to a check in parseOptions or to a default
// in Options.h has to be made here too. The extern declaration in Options.h gives this constant
// external linkage.
const char* const kUsage =
    "usage: mirbolt [--frames N] [--window] [--screenshot FILE] [--launch-delay SECONDS]\n"
    "               [--console[=PORT]] [--background FRAME[,SECONDS]] [--open-url URL]\n"
    "               [--tap NAME[,SECONDS]] [--audio-wav FILE]\n"
    "               [simulator flags]\n"
    "  --frames N           run N frames on the virtual clock (fast and repeatable), then stop\n"
    "  --window             show the game in a window on the real clock until it is closed\n"
    "                       (close button, Escape or q, or Ctrl-C; headless when there is no display)\n"
    "  --screenshot FILE    save the last frame to FILE: .png writes PNG, .jpg or .jpeg writes JPEG\n"
    "                       (default: Documents/mirbolt-last-frame.png)\n"
    "  --launch-delay S     make the launch take S seconds longer (0 to 60), to try a slow start\n"
    "  --console[=PORT]     start the debug console on 127.0.0.1:PORT (default 6010; 0 takes a free\n"
    "                       port); the run then lasts until it is ended (Ctrl-C, \"director end\")\n"
    "  --background F[,S]   send the application to the background after frame F and bring it\n"
    "                       back S seconds later (default 0.5)\n"
    "  --open-url URL       hand URL to the application as if another application opened it\n"
    "  --tap NAME[,S]       tap the node named NAME once, S seconds of game time (0 to 60, default\n"
    "                       0.2) after it first shows; the demo's first tile is tile0\n"
    "  --audio-wav FILE     write the run's sound mix, silence where nothing plays, to the WAV\n"
    "                       file FILE instead of a sound device (without it: the device, or\n"
    "                       silence when no device opens)\n"
    "  Without --frames or --window: 180 frames headless on the real clock.\n"
    "  Simulator flags: --bundle=DIR --documents=DIR --device-config=FILE --model=ID\n"
    "                   --idiom=phone|pad --languages=en,zh-Hans --screen=WxH --scale=N\n";

namespace options_detail {
// "--name value" or "--name=value"; advances i past a separate value.
bool takeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               std::string& value) {
    // Call this only after isFlag accepted args[i] for the same name; the substr below relies on
    // it. The return value is false only when a separate value is missing, so "--name=" succeeds
    // with an empty value and callers test for that themselves.
    const std::string& a = args[i];
    if (a == name) {
        if (i + 1 >= args.size()) return false;
        // The next argument is taken whatever it looks like: "--frames -5" yields "-5", which the
        // range check then refuses. Moving i keeps the loop from reading the value as a flag.
        value = args[++i];
        return true;
    }
    // Skips the name and the equals sign: for "--frames=180" the name has 8 characters, so the
    // value starts at index 9.
    value = a.substr(name.size() + 1);
    return true;
}

bool isFlag(const std::string& arg, const std::string& name) {
    // The equals sign is part of the prefix compared, so "--frames2" does not pass for "--frames".
    return arg == name || arg.rfind(name + "=", 0) == 0;
}
}  // namespace options_detail

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value;
        if (options_detail::isFlag(a, "--frames")) {
            // A missing value becomes an empty one, so both cases end in the same error below.
            if (!options_detail::takeValue(args, i, "--frames", value)) value.clear();
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            // A character left at `end` refuses "12x". A number too large for long comes back from
            // strtol as the largest or smallest long, which the range refuses as well, so the cast
            // to int cannot lose anything.
            if (value.empty() || *end || n <= 0 || n > 1000000) {
                error = "--frames needs a number from 1 to 1000000";
                return false;
            }
            options.frames = static_cast<int>(n);
            options.virtualClock = true;
        } else if (options_detail::isFlag(a, "--screenshot")) {
            if (!options_detail::takeValue(args, i, "--screenshot", value) || value.empty()) {
                error = "--screenshot needs a file name";
                return false;
            }
            options.screenshot = value;
        } else if (options_detail::isFlag(a, "--audio-wav")) {
            if (!options_detail::takeValue(args, i, "--audio-wav", value) || value.empty()) {
                error = "--audio-wav needs a file name";
                return false;
            }
            options.audioWav = value;
        } else if (options_detail::isFlag(a, "--launch-delay")) {
            if (!options_detail::takeValue(args, i, "--launch-delay", value)) value.clear();
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            // The negated test also refuses NaN.
            if (value.empty() || *end || !(seconds >= 0.0 && seconds <= 60.0)) {
                error = "--launch-delay needs a number of seconds from 0 to 60";
                return false;
            }
            // Zero is accepted and equals the default.
            options.launchDelay = seconds;
        } else if (a == "--console") {
            // The port is taken only with an equals sign, since a bare --console is complete by
            // itself. In "--console 6010" the 6010 is read as the next argument and refused as
            // unknown.
            options.console = true;
        } else if (a.rfind("--console=", 0) == 0) {
            value = a.substr(std::string("--console=").size());
            char* end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            // Port 0 is valid, so only the empty test keeps "--console=" from being read as port
            // 0.
            if (value.empty() || *end || port < 0 || port > 65535) {
                error = "--console needs a port from 0 to 65535";
                return false;
            }
            options.console = true;
            options.consolePort = static_cast<int>(port);
        } else if (options_detail::isFlag(a, "--background")) {
            if (!options_detail::takeValue(args, i, "--background", value)) value.clear();
            char* end = nullptr;
            const long frame = std::strtol(value.c_str(), &end, 10);
            // Starts from the value already held, so "--background 120" keeps the default 0.5, or
            // the seconds an earlier --background gave.
            double seconds = options.backgroundSeconds;
            bool good = !value.empty() && end != value.c_str() && frame > 0 && frame <= 1000000;
            // For "120,2.5" strtol stops at the comma with frame 120, and strtod reads 2.5 from
            // the character after it. "120," fails because strtod consumes nothing, and "120x"
            // fails in the other branch.
            if (good && *end == ',') {
                const char* start = end + 1;
                seconds = std::strtod(start, &end);
                good = end != start && !*end && seconds >= 0.0 && seconds <= 60.0;
            } else if (good && *end) {
                good = false;
            }
            if (!good) {
                error = "--background needs a frame from 1 to 1000000, optionally ,SECONDS from 0 to 60";
                return false;
            }
            options.backgroundAtFrame = static_cast<int>(frame);
            options.backgroundSeconds = seconds;
        } else if (options_detail::isFlag(a, "--open-url")) {
            if (!options_detail::takeValue(args, i, "--open-url", value) || value.empty()) {
                error = "--open-url needs a URL";
                return false;
            }
            options.openURLs.push_back(value);
        } else if (options_detail::isFlag(a, "--tap")) {
            if (!options_detail::takeValue(args, i, "--tap", value)) value.clear();
            // The seconds follow the last comma: a name holding a comma gives them.
            const std::size_t comma = value.rfind(',');
            // Without a comma rfind gives npos and substr takes the whole value. With "a,b,1.5"
            // the name is "a,b" and the seconds are 1.5; ",1" has an empty name and is refused.
            std::string name = value.substr(0, comma);
            double seconds = options.tapSeconds;
            bool good = !name.empty();
            if (good && comma != std::string::npos) {
                const std::string text = value.substr(comma + 1);
                char* end = nullptr;
                seconds = std::strtod(text.c_str(), &end);
                // The negated test also refuses NaN.
                good = !text.empty() && !*end && seconds >= 0.0 && seconds <= 60.0;
            }
            if (!good) {
                error = "--tap needs a node name, optionally ,SECONDS from 0 to 60";
                return false;
            }
            options.tapNode = name;
            options.tapSeconds = seconds;
        } else if (a == "--window") {
            // Compared exactly, so a form with a value, such as "--window=1", ends as an unknown
            // argument.
            options.window = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad argument later in the line still makes the call
            // fail.
            options.help = true;
        } else {
            error = "unknown argument " + a;
            return false;
        }
    }
    return true;
}

}  // namespace mirbolt
