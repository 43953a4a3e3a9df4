#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace bolt {

class Console;

namespace console_detail {

// Bytes waiting to go to one client. Reached by the client's descriptor from any thread that
// sends to it (under the console's output lock); written out by the serving thread.
struct ClientOutput {
    std::string bytes;
    std::size_t sent = 0;  // bytes at the front already written
    std::size_t limit = 0;
    bool overflowed = false;
    bool failed = false;
};

// Runs one client's commands, one at a time, on a thread of its own, so that a command waiting for
// the main thread holds up only its own client. Made at the client's first command; its thread
// ends with it. The serving thread waits a little for each command (most take microseconds) and
// leaves the ones that take longer running.
class CommandRunner {
public:
    CommandRunner() = default;
    ~CommandRunner();
    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;

    // Starts the thread; `onDone` is called on it after each command. False when no thread can be
    // had.
    bool start(std::function<void()> onDone);
    // Hands a command over; only once the one before is done.
    void run(std::function<void()> command);
    // The command handed over last has returned.
    bool done() const { return _done.load(); }
    // Waits until it has, or the deadline has passed; whether it has.
    bool waitDone(std::chrono::steady_clock::time_point deadline);

private:
    void loop();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _finished;
    std::function<void()> _command;
    bool _quit = false;
    std::atomic<bool> _done{true};
    std::function<void()> _onDone;
    std::thread _thread;
};

// One connected client: its socket and the state of its input. Bytes are taken as they come (a
// slow or silent client never holds up the others); a command runs when its line is complete.
// An upload line is decoded as it arrives into a scratch file, renamed into place at its end.
struct Session {
    enum class Mode {
        Line,        // a command line
        UploadName,  // after "upload ": the file name up to the next blank
        UploadData,  // base64 groups up to the newline
        Discard,     // the rest of a refused upload line
    };

    explicit Session(int socket) : fd(socket) {}
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Takes bytes the client sent; runs the commands they complete. While a command runs, what
    // the client sends after it is kept, in order, for when it is done.
    void feed(Console& console, const char* data, std::size_t length);
    // Goes on with the kept input once the running command is done.
    void resume(Console& console);
    bool busy() const { return commandRunning; }
    // Bytes kept while a command runs.
    std::size_t heldBytes() const { return held.size() - heldStart; }
    // Removes an unfinished upload's scratch file.
    void abandonUpload();

    int fd;
    bool authenticated = false;
    // Authenticated, or (without a token) has sent a command: the login time-out is over.
    bool established = false;
    std::chrono::steady_clock::time_point connectedAt = std::chrono::steady_clock::now();
    std::shared_ptr<ClientOutput> output;
    // Set by "exit", a refused token or output piling up unread: the serving loop closes the
    // socket once no command of the client runs, and runs nothing more for it.
    bool closing = false;
    // The client sends nothing more: it ended its side (a pipe into nc ends it with the last line
    // pasted) or the connection broke. The lines it sent still run, in order; then the answers go
    // out (for a while, if it does not read them) and the socket is closed.
    bool inputEnded = false;
    // Once nothing of it runs: until when its unread answers may keep it.
    bool lingering = false;
    std::chrono::steady_clock::time_point lingerEnds;
    Mode mode = Mode::Line;
    std::string line;
    // Runs this client's commands; one is running, and its prompt follows when it is done.
    std::unique_ptr<CommandRunner> runner;
    bool commandRunning = false;
    // Until when, in this round of the serving loop, the serving thread waits for this client's
    // commands; later ones are left running and the others are served.
    std::chrono::steady_clock::time_point roundEnds;
    std::string held;
    std::size_t heldStart = 0;

    // The upload in progress.
    std::string uploadName;
    std::string scratchPath;
    int scratchFd = -1;
    std::string group;
    std::size_t uploadBytes = 0;
    bool uploadTooLarge = false;
    bool uploadWriteFailed = false;

private:
    // Takes bytes up to the end or up to one that starts a command; the count taken.
    std::size_t take(Console& console, const char* data, std::size_t length);
    void takeLineByte(Console& console, char byte);
    void takeNameByte(Console& console, char byte);
    void takeDataByte(Console& console, char byte);
    void startUpload(Console& console);
    void finishUpload(Console& console);
    void refuseUpload(const char* message, std::size_t length, bool restOfLineFollows);
};

}  // namespace console_detail
}  // namespace bolt
