#include "bolt/director/console/Console.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <new>

#include "bolt/director/DirectorHooks.h"
#include "bolt/director/console/ConsoleEngine.h"
#include "bolt/director/console/ConsoleSession.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/MainThreadQueue.h"
#include "sim/RunLoop.h"

namespace bolt {

namespace console_detail {

constexpr int kPollMilliseconds = 16;
constexpr int kSendFormattedBuffer = 16386;
// Forwarded lines kept while the serving thread is busy; older ones give way.
constexpr std::size_t kMaxPendingMessages = 1024;
// More connections than a developer needs are turned away rather than run the process out of
// descriptors.
constexpr std::size_t kMaxClients = 64;
// Input a client sends while its command runs is kept up to this much; the rest waits in the
// socket.
constexpr std::size_t kMaxHeldInput = 64 * 1024;
// How long the answers of a client that has ended its input may wait for it to read them once
// its last command is done.
constexpr std::chrono::seconds kLingerTime{5};
// How long, in one round of the serving loop, the serving thread waits for one client's commands
// before it leaves the one running and serves the others. Most commands take microseconds: a
// burst of them runs within one round, as if run here.
constexpr std::chrono::milliseconds kClientRoundTime{5};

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

// The program's settings for every console. Never destroyed: consoles may outlive static teardown.
struct SharedSettings {
    std::mutex mutex;
    Console::Settings settings;
};
SharedSettings& sharedSettings() {
    static SharedSettings* shared = new SharedSettings();
    return *shared;
}

// The output queues of every console's clients, by descriptor.
struct Outputs {
    std::mutex mutex;
    std::map<int, std::shared_ptr<ClientOutput>> byFd;
};
Outputs& outputs() {
    static Outputs* shared = new Outputs();
    return *shared;
}

double secondsSince(std::chrono::steady_clock::time_point then) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
}

// The scheduler does not update while the director is paused, and the console is how a developer
// looks at a paused game: its work goes to the main run loop, which runs either way. Hosts that
// only run frames never run that loop, so the scheduler's queue is told too; whichever comes
// first runs the work, in the order it was queued.
struct MainThreadWork {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool closed = false;  // the console has gone: so has the director its work was for

    void runQueued() {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (closed || tasks.empty()) return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }
    void close() {
        std::deque<std::function<void()>> dropped;
        std::lock_guard<std::mutex> lock(mutex);
        closed = true;
        dropped.swap(tasks);
    }
};

}  // namespace console_detail

void Console::setSettings(const Settings& settings) {
    auto& shared = console_detail::sharedSettings();
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.settings = settings;
}

Console::Settings Console::getSettings() {
    auto& shared = console_detail::sharedSettings();
    std::lock_guard<std::mutex> lock(shared.mutex);
    return shared.settings;
}

void Console::installDirectorHooks() {
    ConsoleHooks hooks;
    hooks.create = []() { return new Console(); };
    hooks.destroy = [](Console* console) { console->release(); };
    bolt::installConsoleHooks(hooks);
}

Console::Console() : _mainThreadWork(std::make_shared<console_detail::MainThreadWork>()) {
    const Settings settings = getSettings();
    _bindAddress = settings.bindAddress;
    _accessToken = settings.accessToken;
    if (FileUtils* files = FileUtils::getInstance()) _writablePath = files->getWritablePath();
    addBuiltInCommands();
    _logListener = std::make_unique<console_detail::ConsoleLogListener>(this);
    addLogListener(_logListener.get());
}

Console::~Console() {
    _mainThreadWork->close();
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
    _wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    _running = true;
    _stopRequested = false;
    _thread = std::thread([this] { serveClients(); });
    return true;
}

bool Console::listenForScript(int port) {
    const Settings settings = getSettings();
    if (!settings.enabled) {
        BOLT_LOG_ERROR("Console: the console is off in this client; a script cannot start it");
        return false;
    }
    setBindAddress(settings.bindAddress);
    setAccessToken(settings.accessToken);
    return listenOnTCP(port);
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
    // The listener and the wake-up come first in the poll, then the clients in their order.
    constexpr std::size_t kFirstClient = 2;
    std::vector<pollfd> fds;
    char buffer[4096];
    while (!_stopRequested.load()) {
        fds.clear();
        fds.push_back(pollfd{_listenFd, POLLIN, 0});
        fds.push_back(pollfd{_wakeFd, POLLIN, 0});
        for (const auto& client : _clients) {
            const short events = static_cast<short>(POLLIN | (hasPendingOutput(*client) ? POLLOUT : 0));
            // A client is not read once it has ended its input or is being closed (its socket would
            // report the hang-up every round), nor while its command runs once it has sent its fill;
            // its output is still written below.
            const bool waits = client->inputEnded || client->closing ||
                               (client->busy() && client->heldBytes() >= console_detail::kMaxHeldInput);
            fds.push_back(pollfd{waits ? -1 : client->fd, events, 0});
        }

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
            if (fds[1].revents & POLLIN) {
                uint64_t count = 0;
                (void)!::read(_wakeFd, &count, sizeof(count));
            }
            if (fds[0].revents & POLLIN) acceptClient();
            // Only the clients polled this round; one accepted above waits for the next.
            for (std::size_t i = kFirstClient; i < fds.size(); ++i) {
                console_detail::Session& session = *_clients[i - kFirstClient];
                if (fds[i].revents & POLLOUT) {
                    if (!flushOutput(session)) loseOutput(session);
                }
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                if (session.closing || session.inputEnded) continue;
                const ssize_t got = ::recv(session.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (got == 0) {
                    // The peer has sent all it will; what it sent may still wait behind a command.
                    session.inputEnded = true;
                } else if (got < 0) {
                    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) session.inputEnded = true;
                } else {
                    session.roundEnds = std::chrono::steady_clock::now() + console_detail::kClientRoundTime;
                    session.feed(*this, buffer, static_cast<std::size_t>(got));
                }
            }
        }
        // Commands done since the last round: their prompts, and the clients' next lines.
        for (auto& client : _clients) {
            if (!client->busy() || !client->runner->done()) continue;
            client->roundEnds = std::chrono::steady_clock::now() + console_detail::kClientRoundTime;
            finishCommand(*client);
        }
        sendPending();
        // What the commands answered goes out now, as far as each client takes it; connections
        // that never logged in go when their time is up.
        const double loginSeconds = _loginSeconds.load();
        for (auto& client : _clients) {
            if (!client->closing && !flushOutput(*client)) loseOutput(*client);
            if (!client->closing && !client->established && console_detail::secondsSince(client->connectedAt) > loginSeconds) {
                sendFormatted(client->fd, "\nconsole: no login in time; closing\n");
                client->closing = true;
            }
        }
        // A client whose command still runs keeps its descriptor until the command is done: the
        // command may still write to it, and a new client could get the same number. One that
        // has ended its input has run all it sent once none of its commands runs (its kept lines
        // go on as each command ends).
        const auto now = std::chrono::steady_clock::now();
        for (std::size_t i = _clients.size(); i-- > 0;) {
            console_detail::Session& client = *_clients[i];
            if (client.busy()) continue;
            if (client.closing) {
                dropClient(i);
            } else if (client.inputEnded) {
                if (!hasPendingOutput(client)) {
                    dropClient(i);
                } else if (!client.lingering) {
                    client.lingering = true;
                    client.lingerEnds = now + console_detail::kLingerTime;
                } else if (now >= client.lingerEnds) {
                    dropClient(i);
                }
            }
        }
    }
    // Commands still waiting for the main thread give up now (the listener may have failed
    // without a stop), and are joined before their clients go.
    _stopRequested = true;
    for (auto& client : _clients) client->runner.reset();
    // Lines logged just before the stop (a run's last report) still reach the clients.
    sendPending();
    while (!_clients.empty()) dropClient(_clients.size() - 1);
    console_detail::closeSocket(_listenFd);
    _listenFd = -1;
    console_detail::closeSocket(_wakeFd);
    _wakeFd = -1;
    _running = false;
}

bool Console::startCommand(console_detail::Session& session,
                           const std::function<void(int, const std::string&)>& callback,
                           const std::string& args) {
    const int fd = session.fd;
    if (!session.runner) {
        auto runner = std::make_unique<console_detail::CommandRunner>();
        if (runner->start([this] { wakeServer(); })) session.runner = std::move(runner);
    }
    if (!session.runner) {
        // No thread to be had: the command runs here, holding up the others as long as it takes.
        callback(fd, args);
        return false;
    }
    session.runner->run([callback, fd, args] { callback(fd, args); });
    if (session.runner->waitDone(session.roundEnds)) return false;
    session.commandRunning = true;
    return true;
}

void Console::finishCommand(console_detail::Session& session) {
    session.commandRunning = false;
    if (session.closing) return;
    if (!endCommandLine(session)) {
        session.closing = true;
        return;
    }
    session.resume(*this);
}

bool Console::takeExitRequest(int fd) {
    std::lock_guard<std::mutex> lock(_exitMutex);
    auto found = std::find(_exitRequests.begin(), _exitRequests.end(), fd);
    if (found == _exitRequests.end()) return false;
    _exitRequests.erase(found);
    return true;
}

void Console::wakeServer() {
    if (_wakeFd < 0) return;
    const uint64_t one = 1;
    (void)!::write(_wakeFd, &one, sizeof(one));
}

void Console::acceptClient() {
    const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (_clients.size() >= console_detail::kMaxClients) {
        static const char kTooMany[] = "console: too many clients\n";
        (void)::send(fd, kTooMany, sizeof(kTooMany) - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        console_detail::closeSocket(fd);
        return;
    }
    auto session = std::make_unique<console_detail::Session>(fd);
    session->authenticated = accessToken().empty();
    session->output = std::make_shared<console_detail::ClientOutput>();
    {
        auto& shared = console_detail::outputs();
        std::lock_guard<std::mutex> lock(shared.mutex);
        session->output->limit = _outputLimit.load();
        shared.byFd[fd] = session->output;
    }
    _clients.push_back(std::move(session));
    sendBytes(fd, "> ", 2);
}

void Console::dropClient(std::size_t index) {
    console_detail::Session& session = *_clients[index];
    const int fd = session.fd;
    // An "exit" of this client that was not taken (the client went first) is no one else's.
    takeExitRequest(fd);
    // What is still queued goes if the socket takes it at once; nobody waits for it.
    flushOutput(session);
    {
        auto& shared = console_detail::outputs();
        std::lock_guard<std::mutex> lock(shared.mutex);
        auto found = shared.byFd.find(fd);
        if (found != shared.byFd.end() && found->second == session.output) shared.byFd.erase(found);
    }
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
    // Queued outside the lock: the threads that log never wait for a client.
    for (const auto& client : _clients) {
        if (!client->authenticated || client->closing) continue;
        for (const auto& message : messages) {
            if (!sendBytes(client->fd, message.data(), message.size())) {
                loseOutput(*client);
                break;
            }
        }
    }
}

bool Console::flushOutput(console_detail::Session& session) {
    if (!session.output) return true;
    auto& shared = console_detail::outputs();
    std::lock_guard<std::mutex> lock(shared.mutex);
    console_detail::ClientOutput& output = *session.output;
    if (output.overflowed || output.failed) return false;
    while (output.sent < output.bytes.size()) {
        const ssize_t n = ::send(session.fd, output.bytes.data() + output.sent, output.bytes.size() - output.sent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            output.sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        output.failed = true;
        output.bytes.clear();
        output.sent = 0;
        return false;
    }
    if (output.sent == output.bytes.size()) {
        output.bytes.clear();
        output.sent = 0;
    }
    return true;
}

bool Console::hasPendingOutput(const console_detail::Session& session) const {
    if (!session.output) return false;
    auto& shared = console_detail::outputs();
    std::lock_guard<std::mutex> lock(shared.mutex);
    return session.output->sent < session.output->bytes.size();
}

bool Console::isOutputOverflowed(const console_detail::Session& session) const {
    if (!session.output) return false;
    auto& shared = console_detail::outputs();
    std::lock_guard<std::mutex> lock(shared.mutex);
    return session.output->overflowed;
}

void Console::loseOutput(console_detail::Session& session) {
    // A client that lets its answers pile up unread is cut off and nothing more of it runs. One
    // whose connection broke can send nothing more, but the lines it sent before still run.
    if (isOutputOverflowed(session)) {
        session.closing = true;
    } else {
        session.inputEnded = true;
    }
}

bool Console::mayCheckToken() {
    return !_hadWrongToken || console_detail::secondsSince(_lastWrongToken) >= _authRetrySeconds.load();
}

void Console::noteWrongToken() {
    _hadWrongToken = true;
    _lastWrongToken = std::chrono::steady_clock::now();
}

// ---- output ----

bool Console::sendBytes(int fd, const char* data, std::size_t length) {
    auto& shared = console_detail::outputs();
    std::lock_guard<std::mutex> lock(shared.mutex);
    auto found = shared.byFd.find(fd);
    if (found == shared.byFd.end()) return false;
    console_detail::ClientOutput& output = *found->second;
    if (output.overflowed || output.failed) return false;
    if (!length) return true;
    const std::size_t pending = output.bytes.size() - output.sent;
    if (pending > output.limit || length > output.limit - pending) {
        // A client that asks for more than it reads would hold its output here without end.
        output.overflowed = true;
        std::string().swap(output.bytes);
        output.sent = 0;
        return false;
    }
    try {
        if (output.sent > 0 && output.sent >= output.bytes.size() / 2) {
            output.bytes.erase(0, output.sent);
            output.sent = 0;
        }
        output.bytes.append(data, length);
    } catch (const std::bad_alloc&) {
        output.overflowed = true;
        std::string().swap(output.bytes);
        output.sent = 0;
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
    if (!work) return false;
    {
        std::lock_guard<std::mutex> lock(_mainThreadWork->mutex);
        if (_mainThreadWork->closed) return false;
        _mainThreadWork->tasks.push_back(std::move(work));
    }
    std::weak_ptr<console_detail::MainThreadWork> queued = _mainThreadWork;
    const auto run = [queued] {
        if (auto work = queued.lock()) work->runQueued();
    };
    sim::RunLoop::main().post(run);
    queueOnMainThread(run);
    return true;
}

bool Console::runOnMainThread(const std::function<std::string()>& work, std::string& answer) {
    // Shared with the queued work, which may run after this gave up waiting.
    auto state = std::make_shared<console_detail::MainThreadAnswer>();
    const bool queued = postToMainThread([state, work] {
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
        sendFormatted(fd, "console: the main thread did not answer in time\n");
    }
}

void Console::notAvailable(int fd, const char* command) {
    sendFormatted(fd, "%s: not available in this client\n", command);
}

}  // namespace bolt
