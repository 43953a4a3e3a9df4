#include "bolt/director/console/Console.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bolt/director/DirectorHooks.h"
#include "bolt/director/console/ConsoleEngine.h"
#include "bolt/director/console/ConsoleSession.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/MainThreadQueue.h"

namespace bolt {

namespace console_detail {

constexpr int kPollMilliseconds = 16;
constexpr int kSendFormattedBuffer = 16386;
// Forwarded lines kept while the serving thread is busy; older ones give way.
constexpr std::size_t kMaxPendingMessages = 1024;
// More connections than a developer needs are turned away rather than run the process out of
// descriptors.
constexpr std::size_t kMaxClients = 64;

// Hears every log line for its console, from any thread, for as long as the console lives.
class ConsoleLogListener : public LogListener {
public:
    explicit ConsoleLogListener(Console* console) : _console(console) {}
    void logLine(const char* line, std::size_t) override { _console->log(line); }

private:
    Console* _console;
};

void closeSocket(int fd) {
    if (fd >= 0) ::close(fd);
}

}  // namespace console_detail

void Console::installDirectorHooks() {
    ConsoleHooks hooks;
    hooks.create = []() { return new Console(); };
    hooks.destroy = [](Console* console) { console->release(); };
    bolt::installConsoleHooks(hooks);
}

Console::Console() {
    if (FileUtils* files = FileUtils::getInstance()) _writablePath = files->getWritablePath();
    addBuiltInCommands();
    _logListener = std::make_unique<console_detail::ConsoleLogListener>(this);
    addLogListener(_logListener.get());
}

Console::~Console() {
    *_alive = false;
    removeLogListener(_logListener.get());
    stop();
    // A listener given but never served.
    if (_listenFd >= 0) console_detail::closeSocket(_listenFd);
}

bool Console::listenOnTCP(int port) {
    if (_running.load()) {
        printLog("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    if (port < 0 || port > 65535) {
        BOLT_LOG_ERROR("Console: port %d is out of range", port);
        return false;
    }
    // Never every interface by accident: without a configured address only this machine reaches
    // the console, and an address that does not parse is refused rather than widened.
    std::string host;
    {
        std::lock_guard<std::mutex> lock(_settingsMutex);
        host = _bindAddress.empty() ? "127.0.0.1" : _bindAddress;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        BOLT_LOG_ERROR("Console: bind address '%s' is not a numeric IPv4 address", host.c_str());
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        BOLT_LOG_ERROR("net_listen: %s", std::strerror(errno));
        return false;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 50) != 0) {
        BOLT_LOG_ERROR("net_listen: %s : %d: %s", host.c_str(), port, std::strerror(errno));
        console_detail::closeSocket(fd);
        return false;
    }
    sockaddr_in bound{};
    socklen_t boundLength = sizeof(bound);
    int actualPort = port;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0)
        actualPort = ntohs(bound.sin_port);
    char text[INET_ADDRSTRLEN] = {0};
    if (::inet_ntop(AF_INET, &bound.sin_addr, text, sizeof(text))) {
        printLog("Console: listening on  %s : %d", text, actualPort);
    } else {
        BOLT_LOG_ERROR("inet_ntop: %s", std::strerror(errno));
    }
    if (!listenOnFileDescriptor(fd)) {
        console_detail::closeSocket(fd);
        return false;
    }
    _boundPort = actualPort;
    return true;
}

bool Console::listenOnFileDescriptor(int fd) {
    if (_running.load()) {
        printLog("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    if (fd < 0) return false;
    // A stopped thread that has not been joined yet (the loop ended on its own).
    if (_thread.joinable()) _thread.join();
    _listenFd = fd;
    _running = true;
    _stopRequested = false;
    _thread = std::thread([this] { serveClients(); });
    return true;
}

void Console::stop() {
    if (_running.load() || _thread.joinable()) {
        _stopRequested = true;
        if (_thread.joinable()) _thread.join();
    }
    _boundPort = 0;
}

void Console::addCommand(const CommandEntry& entry) {
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands[entry.name] = entry;
}

Console::CommandEntry Console::findCommand(const std::string& name, bool& found) {
    std::lock_guard<std::mutex> lock(_commandsMutex);
    auto it = _commands.find(name);
    found = it != _commands.end();
    return found ? it->second : CommandEntry{};
}

void Console::log(const char* text) {
    if (!_forwardDebugMessages.load() || !text) return;
    std::lock_guard<std::mutex> lock(_messagesMutex);
    if (_pendingMessages.size() >= console_detail::kMaxPendingMessages)
        _pendingMessages.erase(_pendingMessages.begin());
    _pendingMessages.emplace_back(text);
}

void Console::setBindAddress(const std::string& address) {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    _bindAddress = address;
}

void Console::setAccessToken(const std::string& token) {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    _accessToken = token;
}

std::string Console::accessToken() const {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    return _accessToken;
}

void Console::setEngine(std::shared_ptr<ConsoleEngine> engine) {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    _engine = std::move(engine);
}

std::shared_ptr<ConsoleEngine> Console::engine() const {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    return _engine;
}

std::string Console::uploadDirectory() const {
    std::string base = _writablePath;
    if (!base.empty() && base.back() != '/') base += '/';
    return base + "console-uploads/";
}

// ---- the serving thread ----

void Console::serveClients() {
    std::vector<pollfd> fds;
    char buffer[4096];
    while (!_stopRequested.load()) {
        fds.clear();
        fds.push_back(pollfd{_listenFd, POLLIN, 0});
        for (const auto& client : _clients) fds.push_back(pollfd{client->fd, POLLIN, 0});

        const int ready = ::poll(fds.data(), fds.size(), console_detail::kPollMilliseconds);
        if (ready < 0) {
            if (errno != EINTR) log("Abnormal error in poll()\n");
            continue;
        }
        if (ready > 0) {
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                // A listener that cannot accept would wake every round for nothing.
                BOLT_LOG_ERROR("Console: the listening socket failed; the console stops");
                break;
            }
            if (fds[0].revents & POLLIN) acceptClient();
            // Only the clients polled this round; one accepted above waits for the next.
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                console_detail::Session& session = *_clients[i - 1];
                if (session.closing) continue;
                const ssize_t got = ::recv(session.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (got == 0) {
                    // The peer closed: nothing more will come, so it goes now.
                    session.closing = true;
                } else if (got < 0) {
                    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) session.closing = true;
                } else {
                    session.feed(*this, buffer, static_cast<std::size_t>(got));
                }
            }
            for (std::size_t i = _clients.size(); i-- > 0;) {
                if (_clients[i]->closing) dropClient(i);
            }
        }
        sendPending();
    }
    // Lines logged just before the stop (a run's last report) still reach the clients.
    sendPending();
    while (!_clients.empty()) dropClient(_clients.size() - 1);
    console_detail::closeSocket(_listenFd);
    _listenFd = -1;
    _running = false;
}

void Console::acceptClient() {
    const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    if (_clients.size() >= console_detail::kMaxClients) {
        sendFormatted(fd, "console: too many clients\n");
        console_detail::closeSocket(fd);
        return;
    }
    auto session = std::make_unique<console_detail::Session>(fd);
    session->authenticated = accessToken().empty();
    if (!sendBytes(fd, "> ", 2)) {
        console_detail::closeSocket(fd);
        return;
    }
    _clients.push_back(std::move(session));
}

void Console::dropClient(std::size_t index) {
    const int fd = _clients[index]->fd;
    _clients.erase(_clients.begin() + static_cast<std::ptrdiff_t>(index));
    console_detail::closeSocket(fd);
}

void Console::sendPending() {
    std::vector<std::string> messages;
    {
        std::lock_guard<std::mutex> lock(_messagesMutex);
        if (_pendingMessages.empty()) return;
        messages.swap(_pendingMessages);
    }
    // Sent outside the lock: a slow client must not hold up the threads that log.
    for (const auto& client : _clients) {
        if (!client->authenticated || client->closing) continue;
        for (const auto& message : messages) {
            if (!sendBytes(client->fd, message.data(), message.size())) {
                client->closing = true;
                break;
            }
        }
    }
    for (std::size_t i = _clients.size(); i-- > 0;) {
        if (_clients[i]->closing) dropClient(i);
    }
}

// ---- output ----

bool Console::sendBytes(int fd, const char* data, std::size_t length) {
    // A client that does not read gets a little time, then loses the output (and its connection).
    constexpr int kWaitMilliseconds = 1000;
    std::size_t sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(fd, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, kWaitMilliseconds) > 0 && (p.revents & POLLOUT)) continue;
        }
        return false;
    }
    return true;
}

void Console::sendFormatted(int fd, const char* format, ...) {
    char buffer[console_detail::kSendFormattedBuffer];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n <= 0) return;
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(n), sizeof(buffer) - 1);
    sendBytes(fd, buffer, length);
}

// ---- main-thread hand-over ----

namespace console_detail {
struct MainThreadAnswer {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    std::string text;
};
}  // namespace console_detail

bool Console::postToMainThread(std::function<void()> work) {
    return queueOnMainThread(std::move(work));
}

bool Console::runOnMainThread(const std::function<std::string()>& work, std::string& answer) {
    // Shared with the queued work, which may run after this gave up waiting.
    auto state = std::make_shared<console_detail::MainThreadAnswer>();
    const bool queued = queueOnMainThread([state, work] {
        std::string text = work();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->text = std::move(text);
        state->answered = true;
        state->done.notify_all();
    });
    if (!queued) return false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(_mainThreadSeconds.load()));
    std::unique_lock<std::mutex> lock(state->mutex);
    // In short waits, so a stop (the director going away on the main thread) is not held up.
    while (!state->answered) {
        if (_stopRequested.load() || std::chrono::steady_clock::now() >= deadline) return false;
        state->done.wait_for(lock, std::chrono::milliseconds(console_detail::kPollMilliseconds));
    }
    answer = state->text;
    return true;
}

void Console::answerFromMainThread(int fd, const std::function<std::string()>& work) {
    std::string answer;
    if (runOnMainThread(work, answer)) {
        sendBytes(fd, answer.data(), answer.size());
    } else {
        sendFormatted(fd, "console: the main thread did not answer (is the director paused or stopped?)\n");
    }
}

void Console::notAvailable(int fd, const char* command) {
    sendFormatted(fd, "%s: not available in this client\n", command);
}

}  // namespace bolt
