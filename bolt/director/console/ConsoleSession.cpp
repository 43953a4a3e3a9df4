/*
 * Turns the bytes a console client sends into command lines and file uploads, and runs each
 * client's commands on a thread of their own. Session::feed passes bytes one at a time to the
 * handler that the current mode selects; a complete line goes to Console::runCommandLine, while
 * upload data is decoded in groups of four into a scratch file. While a command runs, later input
 * is held, and resume() takes it up again. A false result from runCommandLine sets closing, after
 * which no further input is interpreted.
 */
#include "bolt/director/console/ConsoleSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "bolt/director/console/Console.h"
#include "bolt/director/console/ConsoleText.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/TextUtils.h"

namespace bolt {
namespace console_detail {

namespace {

// A line is handed on as a command once it holds 511 bytes; a file name may have 511 bytes, and
// one more refuses the upload.
constexpr std::size_t kMaxLine = 511;
constexpr std::size_t kMaxFileName = 511;

// Texts that go out with their terminating zero byte, as clients of the console have always
// received them.
void sendWithZero(int fd, const char* text) {
    Console::sendBytes(fd, text, std::strlen(text) + 1);
}

void sendPrompt(int fd) {
    Console::sendBytes(fd, "> ", 2);
}

bool isForbiddenNameByte(char byte) {
    // strchr also matches the string's own terminator, so a zero byte has to be excluded by hand;
    // isSafeFileName refuses it with a check of its own.
    return std::strchr(":/\\?%*<>\"|\r\n\t", byte) != nullptr && byte != '\0';
}

// Only a plain name in the upload folder: nothing that climbs out of it or hides in it.
bool isSafeFileName(const std::string& name) {
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    if (name.find('\0') != std::string::npos) return false;
    for (char c : name)
        if (isForbiddenNameByte(c)) return false;
    return true;
}

}  // namespace

CommandRunner::~CommandRunner() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Set under the lock, so that loop() cannot miss it between testing its condition and
        // going to sleep. A command not yet picked up is dropped, while one already running is
        // waited for by the join.
        _quit = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

bool CommandRunner::start(std::function<void()> onDone) {
    // Stored before the thread exists, so loop() can read it without the lock.
    _onDone = std::move(onDone);
    try {
        _thread = std::thread([this] { loop(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CommandRunner::run(std::function<void()> command) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Cleared together with the hand-over, so that waitDone cannot take the previous command's
        // result for this one's.
        _done = false;
        _command = std::move(command);
    }
    _wake.notify_all();
}

void CommandRunner::loop() {
    for (;;) {
        std::function<void()> command;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _quit || static_cast<bool>(_command); });
            if (_quit) return;
            // The swap leaves _command empty, so the next wait sleeps until run() is called again.
            // The command itself runs without the lock, so a long one does not keep waitDone past
            // its deadline.
            command.swap(_command);
        }
        command();
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // Changed under the mutex although it is atomic: otherwise waitDone could find it
            // false, miss the notification and sleep on until its deadline.
            _done = true;
        }
        _finished.notify_all();
        if (_onDone) _onDone();
    }
}

bool CommandRunner::waitDone(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(_mutex);
    return _finished.wait_until(lock, deadline, [this] { return _done.load(); });
}

Session::~Session() {
    abandonUpload();
}

// May be called at any time and more than once: a closed descriptor is -1 and a removed or renamed
// file leaves an empty path, and both are skipped.
void Session::abandonUpload() {
    if (scratchFd >= 0) ::close(scratchFd);
    scratchFd = -1;
    if (!scratchPath.empty()) ::unlink(scratchPath.c_str());
    scratchPath.clear();
}

void Session::feed(Console& console, const char* data, std::size_t length) {
    if (busy()) {
        // Amortised: the front is dropped only once it is half of what is kept.
        if (heldStart > 0 && heldStart >= held.size() / 2) {
            held.erase(0, heldStart);
            heldStart = 0;
        }
        held.append(data, length);
        return;
    }
    const std::size_t taken = take(console, data, length);
    // take() stopped behind the byte that started a command which is still running; what follows
    // waits in held until resume().
    if (taken < length && busy() && !closing) {
        held.assign(data + taken, length - taken);
        heldStart = 0;
    }
}

void Session::resume(Console& console) {
    while (heldStart < held.size() && !busy() && !closing)
        heldStart += take(console, held.data() + heldStart, held.size() - heldStart);
    // With nothing running the loop has used up the input, and with closing set the rest is not
    // wanted. If another command started, heldStart marks where the next call goes on.
    if (!busy() || closing) {
        held.clear();
        heldStart = 0;
    }
}

std::size_t Session::take(Console& console, const char* data, std::size_t length) {
    std::size_t i = 0;
    for (; i < length && !closing && !busy(); ++i) {
        switch (mode) {
            case Mode::Line:
                takeLineByte(console, data[i]);
                break;
            case Mode::UploadName:
                takeNameByte(console, data[i]);
                break;
            case Mode::UploadData:
                takeDataByte(console, data[i]);
                break;
            case Mode::Discard:
                if (data[i] == '\n') mode = Mode::Line;
                break;
        }
    }
    return i;
}

void Session::takeLineByte(Console& console, char byte) {
    // The byte after "upload" decides: a blank starts a transfer, anything else is refused.
    if (authenticated && line == "upload") {
        line.clear();
        if (byte == ' ') {
            mode = Mode::UploadName;
            uploadName.clear();
            return;
        }
        sendWithZero(fd, "upload: invalid args! Type 'help' for options\n");
        sendPrompt(fd);
        return;
    }
    if (byte == '\n') {
        // Taken out before the command runs, so that the next byte starts an empty line.
        std::string complete;
        complete.swap(line);
        if (!console.runCommandLine(*this, complete)) closing = true;
        return;
    }
    line += byte;
    // A longer line is cut: its first bytes form the command, the rest is read as the next line.
    if (line.size() >= kMaxLine && line != "upload") {
        std::string complete;
        complete.swap(line);
        if (!console.runCommandLine(*this, complete)) closing = true;
    }
}

void Session::refuseUpload(const char* message, std::size_t length, bool restOfLineFollows) {
    Console::sendBytes(fd, message, length);
    sendPrompt(fd);
    abandonUpload();
    // The remainder of a refused line is skipped up to its newline, or its data would be read as
    // commands. When the refused byte was the newline itself, the line is already over.
    mode = restOfLineFollows ? Mode::Discard : Mode::Line;
}

void Session::takeNameByte(Console& console, char byte) {
    if (byte == ' ') {
        if (!isSafeFileName(uploadName)) {
            static const char kInvalid[] = "upload: invalid file name!\n";
            refuseUpload(kInvalid, sizeof(kInvalid), true);
            return;
        }
        startUpload(console);
        return;
    }
    if (isForbiddenNameByte(byte) || uploadName.size() >= kMaxFileName) {
        static const char kInvalid[] = "upload: invalid file name!\n";
        refuseUpload(kInvalid, sizeof(kInvalid), byte != '\n');
        return;
    }
    uploadName += byte;
}

void Session::startUpload(Console& console) {
    // Written under a scratch name beside the target and renamed at the end, so a broken or
    // refused transfer never leaves a half file under the real name.
    const std::string folder = console.uploadDirectory();
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        static const char kCannot[] = "can't create file!\n";
        refuseUpload(kCannot, sizeof(kCannot), true);
        return;
    }
    // The name is appended without a separator, here and in finishUpload, so uploadDirectory() has
    // to end in one.
    std::string pattern = folder + ".upload-XXXXXX";
    // mkstemp writes the name it chose over the X's, so it needs a writable buffer with a
    // terminating zero.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    scratchFd = ::mkstemp(path.data());
    if (scratchFd < 0) {
        static const char kCannot[] = "can't create file!\n";
        refuseUpload(kCannot, sizeof(kCannot), true);
        return;
    }
    scratchPath = path.data();
    group.clear();
    uploadBytes = 0;
    uploadTooLarge = false;
    uploadWriteFailed = false;
    mode = Mode::UploadData;
}

void Session::takeDataByte(Console& console, char byte) {
    if (byte == '\n') {
        // An incomplete last group is dropped: the data must be padded to whole groups.
        finishUpload(console);
        return;
    }
    group += byte;
    // Four base64 characters give at most three bytes. A carriage return before the newline begins
    // a new group after whole ones and is dropped with it.
    if (group.size() < 4) return;
    unsigned char decoded[4];
    unsigned int decodedLength = 0;
    const bool ok = base64DecodeInternal(reinterpret_cast<const unsigned char*>(group.data()), 4, decoded,
                                         &decodedLength) == 0;
    group.clear();
    // Once a failure is flagged, the data is still read up to the newline, where finishUpload
    // reports it.
    if (!ok || uploadTooLarge || uploadWriteFailed) return;
    // With a limit of 10 and 9 bytes written, a group of one byte still fits and a group of two
    // sets the flag.
    if (uploadBytes + decodedLength > console.uploadLimit()) {
        uploadTooLarge = true;
        return;
    }
    std::size_t written = 0;
    // write may take fewer bytes than asked or be interrupted by a signal, so it is repeated for
    // what is left.
    while (written < decodedLength) {
        const ssize_t n = ::write(scratchFd, decoded + written, decodedLength - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            uploadWriteFailed = true;
            return;
        }
        written += static_cast<std::size_t>(n);
    }
    uploadBytes += decodedLength;
}

void Session::finishUpload(Console& console) {
    mode = Mode::Line;
    group.clear();
    if (uploadTooLarge) {
        Console::sendFormatted(fd, "upload: file too large (more than %zu bytes)!\n", console.uploadLimit());
        abandonUpload();
    } else {
        // Closed before the rename because close can still report a write error. Setting -1 keeps
        // abandonUpload from closing the descriptor a second time.
        const bool closed = ::close(scratchFd) == 0;
        scratchFd = -1;
        const std::string target = console.uploadDirectory() + uploadName;
        if (uploadWriteFailed || !closed || ::rename(scratchPath.c_str(), target.c_str()) != 0) {
            static const char kCannot[] = "can't create file!\n";
            Console::sendBytes(fd, kCannot, sizeof(kCannot));
            abandonUpload();
        } else {
            // The scratch name is gone after the rename; clearing it keeps a later abandonUpload
            // from unlinking anything.
            scratchPath.clear();
        }
    }
    sendPrompt(fd);
}

}  // namespace console_detail

bool Console::runCommandLine(console_detail::Session& session, const std::string& line) {
    const int fd = session.fd;
    const std::vector<std::string> words = console_text::splitWords(line);
    static const char kUnknown[] = "Unknown command. Type 'help' for options\n";

    if (!session.authenticated) {
        // Nothing but the token until it has been given; a wrong token ends the connection.
        if (words.size() == 2 && console_text::trimWhitespace(words[0]) == "auth") {
            // Guessing is slowed to one try per delay, whichever connection it comes from.
            if (!mayCheckToken()) {
                sendFormatted(fd, "auth: too many wrong tokens; try again later\n");
                return false;
            }
            if (console_text::sameSecret(console_text::trimWhitespace(words[1]), accessToken())) {
                session.authenticated = true;
                session.established = true;
                sendFormatted(fd, "auth: ok\n");
                console_detail::sendPrompt(fd);
                return true;
            }
            noteWrongToken();
            sendFormatted(fd, "auth: wrong token\n");
            return false;
        }
        // A client that ends lines with CRLF sends a lone carriage return for an empty line; it
        // gets the prompt without a complaint.
        if (line != "\r") sendFormatted(fd, "auth: send 'auth TOKEN' first\n");
        console_detail::sendPrompt(fd);
        return true;
    }

    session.established = true;
    if (words.empty()) {
        sendBytes(fd, kUnknown, sizeof(kUnknown));
    } else {
        bool found = false;
        const CommandEntry entry = findCommand(console_text::trimWhitespace(words[0]), found);
        if (found) {
            // Joined again with single blanks, where empty words keep repeated blanks: "cmd a  b"
            // splits into "cmd", "a", "" and "b" and gives the arguments "a  b". Trimming takes
            // off the carriage return of a CRLF line.
            std::string args;
            for (std::size_t i = 1; i < words.size(); ++i) {
                if (i > 1) args += ' ';
                args += console_text::trimWhitespace(words[i]);
            }
            // Its prompt follows when it is done (finishCommand), unless it is done already.
            if (entry.callback && startCommand(session, entry.callback, args)) return true;
        } else if (line != "\r") {
            sendBytes(fd, kUnknown, sizeof(kUnknown));
        }
    }
    return endCommandLine(session);
}

bool Console::endCommandLine(console_detail::Session& session) {
    // A client whose output piled up unread is dropped; nothing more runs for it. So is one that
    // asked to leave. One whose connection broke still runs the lines it sent.
    if (takeExitRequest(session.fd) || session.closing || isOutputOverflowed(session)) return false;
    console_detail::sendPrompt(session.fd);
    return true;
}

}  // namespace bolt
