#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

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

    // Takes bytes the client sent; runs the commands they complete.
    void feed(Console& console, const char* data, std::size_t length);
    // Removes an unfinished upload's scratch file.
    void abandonUpload();

    int fd;
    bool authenticated = false;
    // Authenticated, or (without a token) has sent a command: the login time-out is over.
    bool established = false;
    std::chrono::steady_clock::time_point connectedAt = std::chrono::steady_clock::now();
    std::shared_ptr<ClientOutput> output;
    // Set by "exit", a refused token or a failed send: the serving loop closes the socket.
    bool closing = false;
    Mode mode = Mode::Line;
    std::string line;

    // The upload in progress.
    std::string uploadName;
    std::string scratchPath;
    int scratchFd = -1;
    std::string group;
    std::size_t uploadBytes = 0;
    bool uploadTooLarge = false;
    bool uploadWriteFailed = false;

private:
    void takeLineByte(Console& console, char byte);
    void takeNameByte(Console& console, char byte);
    void takeDataByte(Console& console, char byte);
    void startUpload(Console& console);
    void finishUpload(Console& console);
    void refuseUpload(const char* message, std::size_t length, bool restOfLineFollows);
};

}  // namespace console_detail
}  // namespace bolt
