// The console's built-in commands. They run on their client's command thread; whatever reads or
// changes the director, the scenes or the textures runs on the main thread, and the command waits
// for its answer (or only queues it when there is nothing to answer).

#include <chrono>
#include <random>
#include <sstream>

#include "bolt/director/Configuration.h"
#include "bolt/director/Director.h"
#include "bolt/director/console/Console.h"
#include "bolt/director/console/ConsoleEngine.h"
#include "bolt/director/console/ConsoleSession.h"
#include "bolt/director/console/ConsoleText.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/TextUtils.h"
#include "bolt/foundation/Utils.h"
#include "bolt/foundation/math/NumberCast.h"

namespace bolt {

namespace {

const char* onOff(bool on) {
    return on ? "on" : "off";
}

}  // namespace

// Enters the rows of a fixed table through addCommand. Since addCommand replaces an entry of the
// same name, a command the program adds afterwards under one of these names takes the built-in's
// place, and running this again would put the built-in back.
void Console::addBuiltInCommands() {
    using Callback = void (Console::*)(int, const std::string&);
    struct BuiltIn {
        const char* name;
        const char* help;
        Callback callback;
    };
    // Row order has no effect on what "help" prints: the entries end up in _commands, a std::map,
    // and are listed sorted by name. The table is static, so it is built on the first call and
    // shared by later ones.
    static const BuiltIn kBuiltIns[] = {
        {"allocator", "Display allocator diagnostics for all allocators", &Console::commandAllocator},
        {"config", "Print the Configuration object", &Console::commandConfig},
        {"debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
         &Console::commandDebugMsg},
        {"director", "director commands, type -h or [director help] to list supported directives",
         &Console::commandDirector},
        {"exit", "Close connection to the console", &Console::commandExit},
        {"fileutils", "Flush or print the FileUtils info. Args: [flush | ] ", &Console::commandFileUtils},
        {"fps", "Turn on / off the FPS. Args: [on | off] ", &Console::commandFps},
        {"help", "Print this message", &Console::commandHelp},
        {"projection", "Change or print the current projection. Args: [2d | 3d]",
         &Console::commandProjection},
        {"resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
         &Console::commandResolution},
        {"scenegraph", "Print the scene graph", &Console::commandSceneGraph},
        {"texture", "Flush or print the TextureCache info. Args: [flush | ] ", &Console::commandTextures},
        {"touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
         &Console::commandTouch},
        {"upload", "upload file. Args: [filename base64_encoded_data]", &Console::commandUpload},
        {"version", "print version string ", &Console::commandVersion},
    };
    for (const BuiltIn& builtIn : kBuiltIns) {
        // Copied out of the row so that the lambda can hold the member pointer by value. The
        // lambda also holds a bare this, so an entry must not be called once its console is
        // destroyed.
        const Callback callback = builtIn.callback;
        addCommand({builtIn.name, builtIn.help,
                    [this, callback](int fd, const std::string& args) { (this->*callback)(fd, args); }});
    }
}

// Ignores its arguments and answers with fixed text, so it needs neither the main thread nor the
// engine.
void Console::commandAllocator(int fd, const std::string&) {
    sendFormatted(fd,
                  "allocator diagnostics not available. BT_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in "
                  "btConfig");
}

void Console::commandConfig(int fd, const std::string&) {
    // The work captures nothing by reference, and work handed over in this file must keep to that:
    // after a time-out the command returns while its work may still run later, when the command's
    // locals are gone.
    answerFromMainThread(fd, [] { return Configuration::getInstance()->getInfo(); });
}

// Needs no main thread because the flag is atomic. Only the exact words "on" and "off" set it;
// other text, "ON" and an empty argument included, prints the present state.
void Console::commandDebugMsg(int fd, const std::string& args) {
    if (args == "on" || args == "off") {
        _forwardDebugMessages = args == "on";
    } else {
        sendFormatted(fd, "Debug message is: %s\n", onOff(_forwardDebugMessages.load()));
    }
}

// Directives are matched whole and queued without waiting, so the prompt can come back before the
// director has acted. An unknown or empty directive queues nothing and sends no text of its own.
void Console::commandDirector(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        static const char kHelp[] =
            "available director directives:\n"
            "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
            "\tend, exit this app.\n"
            "\tresume, resume all scheduled timers\n"
            "\tstop, Stops the animation. Nothing will be drawn.\n"
            "\tstart, Restart the animation again, Call this function only if [director stop] was called "
            "earlier\n";
        // The minus one leaves out the literal's terminating zero, so the client gets the text
        // alone.
        sendBytes(fd, kHelp, sizeof(kHelp) - 1);
        return;
    }
    // Starts as true so that a directive that queues nothing does not produce the message at the
    // end.
    bool posted = true;
    if (args == "pause") {
        posted = postToMainThread([] { Director::getInstance()->pause(); });
    } else if (args == "stop") {
        posted = postToMainThread([] { Director::getInstance()->stopAnimation(); });
    } else if (args == "resume" || args == "start" || args == "end") {
        // In one queue with every other directive, so that each acts after the ones given before
        // it; the main run loop runs it while the director is paused or stopped. The director they
        // act on is the one that owns this console; once the console has gone, so has it, and the
        // work is dropped.
        const std::shared_ptr<ConsoleEngine> current = engine();
        // Held weakly so that an "end" waiting in the queue does not keep the engine alive.
        std::weak_ptr<ConsoleEngine> weakEngine = current;
        // Tells apart two cases that both look like an empty pointer when the work runs. With no
        // engine set at the time of the command, "end" falls back to Director::end(); with an
        // engine that has since been destroyed, it does nothing.
        const bool hasEngine = current != nullptr;
        const std::string directive = args;
        posted = postToMainThread([weakEngine, hasEngine, directive] {
            if (directive == "resume") {
                Director::getInstance()->resume();
            } else if (directive == "start") {
                Director::getInstance()->startAnimation();
            } else if (hasEngine) {
                // The locked pointer keeps the engine alive until endDirector returns.
                if (auto e = weakEngine.lock()) e->endDirector();
            } else {
                Director::getInstance()->end();
            }
        });
    }
    if (!posted) sendFormatted(fd, "director: the main thread is not taking work\n");
}

void Console::commandExit(int fd, const std::string&) {
    // The serving thread owns the clients: it closes this one when the command is done.
    std::lock_guard<std::mutex> lock(_exitMutex);
    // The request is recorded by socket, and takeExitRequest looks it up and forgets it. The lock
    // is needed because commands of several clients run on threads of their own and may push at
    // the same time.
    _exitRequests.push_back(fd);
}

// A flush is queued and gets no answer, while the listing waits for its text. Main-thread work
// runs in the order queued, so a listing asked for after a flush shows the cache as the flush left
// it.
void Console::commandFileUtils(int fd, const std::string& args) {
    if (args == "flush") {
        postToMainThread([] { FileUtils::getInstance()->purgeCachedEntries(); });
    } else if (!args.empty()) {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing",
                      args.c_str());
    } else {
        // The whole text is put together on the main thread, so the command thread never walks the
        // FileUtils containers itself; it receives a finished string.
        answerFromMainThread(fd, [] {
            FileUtils* files = FileUtils::getInstance();
            std::string text = "\nSearch Paths:\n";
            for (const auto& path : files->getSearchPaths()) text += path + "\n";
            text += "\nResolution Order:\n";
            for (const auto& order : files->getSearchResolutionsOrder()) text += order + "\n";
            text += "\nWriteble Path:\n" + files->getWritablePath() + "\n";
            text += "\nFull Path Cache:\n";
            for (const auto& entry : files->getFullPathCache())
                text += entry.first + " -> " + entry.second + "\n";
            return text;
        });
    }
}

// Setting is queued without waiting; any argument other than "on" or "off" asks for the present
// state and waits for it.
void Console::commandFps(int fd, const std::string& args) {
    if (args == "on" || args == "off") {
        const bool on = args == "on";
        postToMainThread([on] { Director::getInstance()->setDisplayStats(on); });
    } else {
        answerFromMainThread(fd, [] {
            return std::string("FPS is: ") + onOff(Director::getInstance()->isDisplayStats()) + "\n";
        });
    }
}

void Console::commandHelp(int fd, const std::string&) {
    static const char kHeader[] = "\nAvailable commands:\n";
    // The length is given because the header holds a zero byte, at which construction from a bare
    // pointer would stop. The string therefore has 22 characters, the last of them zero, and
    // sending by text.size() keeps it.
    std::string text(kHeader, sizeof(kHeader));  // with its zero byte
    std::lock_guard<std::mutex> lock(_commandsMutex);
    for (const auto& entry : _commands) {
        text += "\t" + entry.first;
        // Lines the help texts up at column 32 with tab stops of eight. The leading tab puts the
        // name at column 8; "fps" (3 / 8 = 0) then gets three tabs, "allocator" (9 / 8 = 1) gets
        // two. A name of 24 characters or more gets none and its help follows directly. The size
        // is cast to int before subtracting because an unsigned result would wrap round to a huge
        // count for names of 32 characters or more.
        const int tabs = 3 - static_cast<int>(entry.first.size() / 8);
        if (tabs > 0) text.append(static_cast<std::size_t>(tabs), '\t');
        text += entry.second.help + "\n";
    }
    sendBytes(fd, text.data(), text.size());
}

// "custom" can be reported but not set: the command accepts "2d" and "3d", and answers any other
// non-empty argument with the supported ones.
void Console::commandProjection(int fd, const std::string& args) {
    if (args.empty()) {
        answerFromMainThread(fd, [] {
            // Stands when the director returns a value that none of the cases below names.
            const char* kind = "unknown";
            switch (Director::getInstance()->getProjection()) {
                case Director::Projection::_2D:
                    kind = "2d";
                    break;
                case Director::Projection::_3D:
                    kind = "3d";
                    break;
                case Director::Projection::CUSTOM:
                    kind = "custom";
                    break;
            }
            return std::string("Current projection: ") + kind + "\n";
        });
    } else if (args == "2d" || args == "3d") {
        // Worked out here so that the queued work carries a plain enum value and has no need of
        // args.
        const Director::Projection kind =
            args == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
        postToMainThread([kind] { Director::getInstance()->setProjection(kind); });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
    }
}

void Console::commandResolution(int fd, const std::string& args) {
    // A shared pointer of its own, copied into the work below, keeps this engine alive until that
    // work has run, even if setEngine replaces it meanwhile. The local hides the method of the
    // same name, hence the explicit this.
    std::shared_ptr<ConsoleEngine> engine = this->engine();
    if (!engine) {
        notAvailable(fd, "resolution");
        return;
    }
    if (args.empty()) {
        answerFromMainThread(fd, [engine] {
            ConsoleEngine::Resolution resolution;
            // The engine fills the structure in place; on false its figures are not used and the
            // client gets this line instead.
            if (!engine->resolution(resolution)) return std::string("resolution: there is no GL view\n");
            const Size points = Director::getInstance()->getWinSize();
            // The %d fields below need int. A float handed to a variadic function arrives as a
            // double, which would not match them.
            const auto whole = [](float value) { return clampToInteger<int>(value); };
            // Every figure with its unit: the game works in design points, while "touch" and the
            // screenshot count the view's pixels, and the two differ by the view's scale and borders.
            char text[768];
            // Fifteen %d fields and two %.3g fields are matched to the arguments by position
            // alone, so a line added to the format needs its arguments at the same place. Text
            // longer than the buffer would be cut, not written past its end.
            std::snprintf(
                text, sizeof(text),
                "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels of the view, as touch takes them)\n"
                "\t%d x %d (design resolution, in points)\nResolution Policy: %d\n"
                "Visible Rect (points):\n\torigin: %d x %d\n\tsize: %d x %d\n"
                "Design Area on the View (pixels):\n\torigin: %d x %d\n\tsize: %d x %d\n"
                "Scale: %.3g x %.3g (pixels per point)\n",
                whole(points.width), whole(points.height), whole(resolution.frame.width),
                whole(resolution.frame.height), whole(resolution.design.width), whole(resolution.design.height),
                resolution.policy, whole(resolution.visible.origin.x), whole(resolution.visible.origin.y),
                whole(resolution.visible.size.width), whole(resolution.visible.size.height),
                whole(resolution.viewport.origin.x), whole(resolution.viewport.origin.y),
                whole(resolution.viewport.size.width), whole(resolution.viewport.size.height),
                static_cast<double>(resolution.scaleX), static_cast<double>(resolution.scaleY));
            return std::string(text);
        });
        return;
    }
    // Extraction stops at the first word that is not a number or does not fit an int. "960 640 2"
    // gives all three values; "960 640" fails at the policy and "960x640 2" at the "x". Either
    // failure leads to the message below, before anything is queued.
    std::istringstream stream(args);
    int width = 0, height = 0, policy = 0;
    // The view's policies are 0 (exact fit) to 4 (fixed width).
    if (!(stream >> width >> height >> policy) || width <= 0 || height <= 0 || policy < 0 || policy > 4) {
        sendFormatted(fd, "resolution: expected width height policy (positive sizes, policy 0 to 4)\n");
        return;
    }
    postToMainThread([engine, width, height, policy] {
        engine->setDesignResolution(static_cast<float>(width), static_cast<float>(height), policy);
    });
}

void Console::commandSceneGraph(int fd, const std::string&) {
    std::shared_ptr<ConsoleEngine> engine = this->engine();
    if (!engine) {
        notAvailable(fd, "scenegraph");
        return;
    }
    // The text is built inside the work and returned by value, so nodes are visited on the main
    // thread alone and the command thread sees just the result.
    answerFromMainThread(fd, [engine] {
        std::string text = "\n";
        int count = 0;
        // Capturing by reference relies on walkSceneGraph calling the visitor before it returns;
        // text and count live in this work's own frame.
        const bool running = engine->walkSceneGraph(
            [&](int depth, const std::string& description, const std::string& name) {
                // One dash for each level: depth 2 gives "--" before the description, depth 0
                // none. A negative depth counts as 0, since the cast would otherwise turn it into
                // an enormous length.
                text.append(static_cast<std::size_t>(depth > 0 ? depth : 0), '-');
                text += " " + description;
                // The name a script finds the node by (and --tap taps it by). After a tab: a
                // blank after the description's closing ">" would read as the prompt to a client
                // that waits for "> " at the end of what it has received.
                if (!name.empty()) text += "\tname \"" + name + "\"";
                text += "\n";
                ++count;
            });
        if (!running) return std::string("scenegraph: no scene is running\n");
        return text + "Total Nodes: " + std::to_string(count) + "\n";
    });
}

// The argument is checked before the engine, so an unsupported word gets the usage text even when
// no engine is set.
void Console::commandTextures(int fd, const std::string& args) {
    std::shared_ptr<ConsoleEngine> engine = this->engine();
    if (!args.empty() && args != "flush") {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing",
                      args.c_str());
        return;
    }
    if (!engine) {
        notAvailable(fd, "texture");
        return;
    }
    if (args == "flush") {
        postToMainThread([engine] { engine->removeAllTextures(); });
    } else {
        answerFromMainThread(fd, [engine] { return engine->cachedTextureInfo(); });
    }
}

// The phase travels as an int because Console.h only forward-declares ConsoleEngine and cannot
// name its nested enum; the cast below restores it. Without an engine the event is dropped
// silently, as commandTouch has by then checked for one and told the client.
void Console::queueTouch(int phase, intptr_t id, float x, float y) {
    std::shared_ptr<ConsoleEngine> engine = this->engine();
    if (!engine) return;
    postToMainThread([engine, phase, id, x, y] {
        engine->touch(static_cast<ConsoleEngine::TouchPhase>(phase), id, x, y);
    });
}

void Console::commandTouch(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        static const char kHelp[] =
            "available touch directives:\n"
            "\ttap x y: simulate touch tap at (x,y)\n"
            "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";
        sendBytes(fd, kHelp, sizeof(kHelp) - 1);
        return;
    }
    const std::vector<std::string> words = console_text::splitWords(args);
    // An empty line or an unknown directive ends here without any text; the message about invalid
    // arguments is kept for "tap" and "swipe".
    if (words.empty() || (words[0] != "tap" && words[0] != "swipe")) return;
    const bool tap = words[0] == "tap";
    // The directive itself is counted: "tap x y" is three words, "swipe x1 y1 x2 y2" five.
    const std::size_t expected = tap ? 3 : 5;
    bool valid = words.size() == expected;
    // Starts at 1 to skip the directive and stops at the first word that is not a number. With a
    // wrong word count it does not run at all.
    for (std::size_t i = 1; valid && i < words.size(); ++i) valid = console_text::isFloatText(words[i]);
    if (!valid) {
        sendFormatted(fd, "touch: invalid arguments.\n");
        return;
    }
    if (!engine()) {
        notAvailable(fd, "touch");
        return;
    }
    // Four slots suffice because the checks above leave three or five words, so the index i - 1
    // reaches 3 at most. For "tap 10 20" the first two become 10 and 20 and the others stay 0.
    float values[4] = {0, 0, 0, 0};
    for (std::size_t i = 1; i < words.size(); ++i)
        values[i - 1] = static_cast<float>(utils::stringToDouble(words[i]));

    // A fresh finger for each command; the events carry the id they were made with.
    thread_local std::mt19937 random(
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // The mask keeps 31 bits, so the id is not negative and fits intptr_t on 32-bit platforms too.
    // The generator belongs to the thread, so commands of different clients can draw from theirs
    // without a lock.
    const intptr_t id = static_cast<intptr_t>(random() & 0x7fffffff);
    _touchId = id;
    const int began = static_cast<int>(ConsoleEngine::TouchPhase::Began);
    const int moved = static_cast<int>(ConsoleEngine::TouchPhase::Moved);
    const int ended = static_cast<int>(ConsoleEngine::TouchPhase::Ended);
    if (tap) {
        // Both events carry the same id and position. They are queued separately, and the queue
        // keeps their order, so the end cannot overtake the beginning.
        queueTouch(began, id, values[0], values[1]);
        queueTouch(ended, id, values[0], values[1]);
        return;
    }
    const Vec2 from(values[0], values[1]);
    const Vec2 to(values[2], values[3]);
    queueTouch(began, id, from.x, from.y);
    // The moves are queued one after another with no pause between them; their number and
    // positions come from swipeMoves. The end is then queued at the exact target, under the same
    // id as the rest.
    for (const Vec2& point : console_text::swipeMoves(from, to)) queueTouch(moved, id, point.x, point.y);
    queueTouch(ended, id, to.x, to.y);
}

void Console::commandUpload(int fd, const std::string&) {
    // A transfer starts only with "upload" and a blank at the very beginning of the line.
    static const char kInvalid[] = "upload: invalid args! Type 'help' for options\n";
    // Here sizeof is used without taking one off, so the terminating zero goes out with the text,
    // unlike in the help texts above.
    sendBytes(fd, kInvalid, sizeof(kInvalid));
}

void Console::commandVersion(int fd, const std::string&) {
    // The version goes in as an argument, not as the format, so a percent sign in it would be sent
    // as it stands. The temporary string lasts until the call has returned.
    sendFormatted(fd, "%s\n", engineVersionString().c_str());
}

}  // namespace bolt
