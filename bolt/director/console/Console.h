#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bolt/foundation/Ref.h"

namespace bolt {

class ConsoleEngine;

namespace console_detail {
struct Session;
struct ClientOutput;
struct MainThreadWork;
class ConsoleLogListener;
}  // namespace console_detail

// The developer console inside the running game: a plain-text, line-oriented TCP service. A
// client (telnet, nc) connects, gets the prompt "> ", types a command line and gets its output and
// the prompt again. One serving thread of its own reads and writes every client with poll; each
// client's commands run on a thread of the client's own, so that a command waiting for the main
// thread holds up only its own client (whose next lines wait for it), never the others. Whatever
// touches the director, the scenes or the textures is handed to the main thread, run there by the
// main run loop (which runs while the director is paused or its animation stopped) or the
// scheduler's next update, whichever comes first, and waited for.
// With "debugmsg on" the engine's log lines go to the clients.
//
// Nothing listens until the program asks: it is off unless the client is started with it. It
// listens on 127.0.0.1 unless another numeric address is set, and with an access token set, a
// client must send "auth TOKEN" before anything else.
//
// Output to a client is queued and written as the client reads, so a client that does not read
// holds up nobody: one whose queue passes the output limit, or whose connection fails, is dropped.
// A client that has not authenticated (or, without a token, not sent a command) within the login
// time-out is dropped, and after a wrong token no token is checked again for a while.
class Console : public Ref {
public:
    // What the program allows: set from its own settings (command line, user defaults) before
    // scripts run. Every new console takes the address and the token; a script may only start a
    // console (listenForScript) when enabled, and always with these.
    struct Settings {
        bool enabled = false;
        std::string bindAddress;
        std::string accessToken;
    };
    static void setSettings(const Settings& settings);
    static Settings getSettings();

    struct CommandEntry {
        std::string name;
        std::string help;
        // The client socket and the argument text (the words after the name, trimmed and joined
        // with single blanks). Runs on the client's own command thread, one command at a time;
        // the client's prompt follows when it returns.
        std::function<void(int fd, const std::string& args)> callback;
    };

    // The director makes its console through these (Console::installDirectorHooks puts them in).
    static void installDirectorHooks();

    Console();
    ~Console() override;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Opens an IPv4 listener on the bind address (127.0.0.1 when none is set) and starts serving.
    // Port 0 takes a free port (see boundPort). False when the address does not parse, the port
    // cannot be bound, or the console is already serving.
    bool listenOnTCP(int port);
    // Serves clients of an already listening socket, which the console then owns.
    bool listenOnFileDescriptor(int fd);
    // listenOnTCP as scripts have it: refused unless the program's settings enable the console,
    // and always on the settings' address with the settings' token.
    bool listenForScript(int port);
    // Ends serving (closing every client) and waits for the serving thread; nothing when idle.
    void stop();
    bool isRunning() const { return _running.load(); }
    // The port the TCP listener is bound to; 0 when not listening on TCP.
    int boundPort() const { return _boundPort.load(); }

    // Replaces an entry of the same name, built-ins included. Safe from any thread.
    void addCommand(const CommandEntry& entry);
    // Hands one log line to the clients when forwarding is on (the log sink calls it).
    void log(const char* text);

    // A numeric IPv4 address; empty means 127.0.0.1. Read by the next listenOnTCP.
    void setBindAddress(const std::string& address);
    // Empty: no token. Otherwise each client must send "auth TOKEN" first.
    void setAccessToken(const std::string& token);
    // The engine above the director that the resolution, touch, texture, scene-graph and end
    // commands use; without one they answer that they are not available. Set before listening.
    void setEngine(std::shared_ptr<ConsoleEngine> engine);
    // Largest file "upload" accepts, in decoded bytes.
    void setUploadLimit(std::size_t bytes) { _uploadLimit = bytes; }
    std::size_t uploadLimit() const { return _uploadLimit.load(); }
    // How long a command waits for the main thread to answer.
    void setMainThreadTimeout(double seconds) { _mainThreadSeconds = seconds; }
    // Bytes queued for one client that has not read them; past this the client is dropped.
    void setOutputLimit(std::size_t bytes) { _outputLimit = bytes; }
    std::size_t outputLimit() const { return _outputLimit.load(); }
    // Seconds a new connection has to authenticate (without a token: to send its first command).
    void setLoginTimeout(double seconds) { _loginSeconds = seconds; }
    // Seconds after a wrong token during which no token is checked: an attempt is refused.
    void setAuthRetryDelay(double seconds) { _authRetrySeconds = seconds; }

    bool isForwardingDebugMessages() const { return _forwardDebugMessages.load(); }
    // The folder below the writable path that uploads go to (with its trailing slash).
    std::string uploadDirectory() const;

    // Runs work on the main thread (as postToMainThread) and waits for its text, at most the
    // main-thread time-out. False when the main thread did not answer in time or the console is
    // stopping; the work may still run later. For command callbacks.
    bool runOnMainThread(const std::function<std::string()>& work, std::string& answer);
    // Queues work for the main thread without waiting: the main run loop runs it, paused director
    // or not, unless the scheduler's queue comes first (in a host that only runs frames). Work
    // runs in the order queued, and is dropped if the console has gone by then. False for empty
    // work.
    bool postToMainThread(std::function<void()> work);

    // Sends printf-style text to a client of a console, cut to 16385 characters.
    static void sendFormatted(int fd, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // Queues raw bytes (a zero byte included when asked) for a client of a console; never waits.
    // False when fd is no console's client, or the client's queue would pass its limit (the client
    // is then dropped). Safe from any thread.
    static bool sendBytes(int fd, const char* data, std::size_t length);

private:
    friend struct console_detail::Session;

    void serveClients();
    void acceptClient();
    void sendPending();
    void dropClient(std::size_t index);
    // Writes what the client's queue holds as far as the socket takes it; false when the client
    // is lost (its queue overflowed or its connection failed).
    bool flushOutput(console_detail::Session& session);
    bool hasPendingOutput(const console_detail::Session& session) const;
    bool isOutputOverflowed(const console_detail::Session& session) const;
    // After a failed write: closes an overflowed client, ends the input of a broken one.
    void loseOutput(console_detail::Session& session);
    // Whether a token may be checked now; false while a wrong token's delay lasts.
    bool mayCheckToken();
    void noteWrongToken();
    // Runs one complete command line of a client; false when the client is to be dropped.
    bool runCommandLine(console_detail::Session& session, const std::string& line);
    // Hands a command's callback to the client's runner; false when it is already done (within the
    // client's time of this round, or run here when no thread could be had).
    bool startCommand(console_detail::Session& session,
                      const std::function<void(int, const std::string&)>& callback, const std::string& args);
    // Once a client's command is done: sends the prompt and goes on with the client's kept input.
    void finishCommand(console_detail::Session& session);
    // The prompt after a command line; false when the client is to be dropped.
    bool endCommandLine(console_detail::Session& session);
    // Whether "exit" was given on that client (and forgets it).
    bool takeExitRequest(int fd);
    // Wakes the serving thread's poll (a command is done).
    void wakeServer();
    void addBuiltInCommands();
    CommandEntry findCommand(const std::string& name, bool& found);
    std::string accessToken() const;
    std::shared_ptr<ConsoleEngine> engine() const;

    // The built-in commands.
    void commandAllocator(int fd, const std::string& args);
    void commandConfig(int fd, const std::string& args);
    void commandDebugMsg(int fd, const std::string& args);
    void commandDirector(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTextures(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    void commandUpload(int fd, const std::string& args);
    void commandVersion(int fd, const std::string& args);

    // Sends the answer of main-thread work, or why there is none.
    void answerFromMainThread(int fd, const std::function<std::string()>& work);
    void notAvailable(int fd, const char* command);
    void queueTouch(int phase, intptr_t id, float x, float y);

    int _listenFd = -1;
    // Readable when a command is done; -1 when none could be made (the poll's time-out serves).
    int _wakeFd = -1;
    std::mutex _exitMutex;
    std::vector<int> _exitRequests;
    std::atomic<int> _boundPort{0};
    std::vector<std::unique_ptr<console_detail::Session>> _clients;
    std::thread _thread;
    std::atomic<bool> _running{false};
    std::atomic<bool> _stopRequested{false};
    std::string _writablePath;

    mutable std::mutex _commandsMutex;
    std::map<std::string, CommandEntry> _commands;

    std::atomic<bool> _forwardDebugMessages{false};
    std::unique_ptr<console_detail::ConsoleLogListener> _logListener;
    std::mutex _messagesMutex;
    std::vector<std::string> _pendingMessages;

    std::atomic<intptr_t> _touchId{0};
    // Work queued for the main thread; shared with the hand-overs that run it, and closed when the
    // console goes, so that work left over finds it gone.
    std::shared_ptr<console_detail::MainThreadWork> _mainThreadWork;
    // The settings may change while the console serves.
    mutable std::mutex _settingsMutex;
    std::string _bindAddress;
    std::string _accessToken;
    std::shared_ptr<ConsoleEngine> _engine;
    std::atomic<std::size_t> _uploadLimit{16 * 1024 * 1024};
    std::atomic<double> _mainThreadSeconds{2.0};
    std::atomic<std::size_t> _outputLimit{4 * 1024 * 1024};
    std::atomic<double> _loginSeconds{30.0};
    std::atomic<double> _authRetrySeconds{1.0};
    // Serving thread only.
    bool _hadWrongToken = false;
    std::chrono::steady_clock::time_point _lastWrongToken;
};

}  // namespace bolt
