#pragma once

// Window tests use the X server in DISPLAY; without one they start a private Xvfb and stop it
// afterwards. Display numbers are picked per process and Xvfb refuses a taken one, so parallel
// test processes never share (and then kill) each other's server.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// Last: Xlib defines macros that other headers do not expect.
#include <X11/Xlib.h>

namespace bolt_test_support {

class PrivateXServer {
public:
    // Display numbers are tried from `firstDisplay` + pid % 200 on, so two suites give
    // different bases and do not race for the same numbers.
    explicit PrivateXServer(int firstDisplay) {
        if (std::getenv("DISPLAY")) {
            _available = true;
            return;
        }
        const int first = firstDisplay + static_cast<int>(getpid() % 200);
        for (int display = first; display < first + 20 && !_available; ++display) _available = start(display);
    }
    ~PrivateXServer() {
        if (_pid > 0) unsetenv("DISPLAY");
        stop();
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool available() const { return _available; }

private:
    bool start(int display) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const std::string name = ":" + std::to_string(display);
        const std::string fd = std::to_string(fds[1]);
        const pid_t parent = getpid();
        _pid = fork();
        if (_pid == 0) {
            // The server must not outlive a test process that is killed.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            close(fds[0]);
            const int devNull = open("/dev/null", O_WRONLY);
            if (devNull >= 0) dup2(devNull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (_pid < 0) {
            close(fds[0]);
            return false;
        }
        // Xvfb writes its display number once it accepts connections; it exits if the number is taken.
        std::string number;
        pollfd waitFor{fds[0], POLLIN, 0};
        while (poll(&waitFor, 1, 10000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number != std::to_string(display)) {
            stop();
            return false;
        }
        // The number comes as the sockets open, a little before clients are served.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (Display* connection = XOpenDisplay(name.c_str())) {
                XCloseDisplay(connection);
                setenv("DISPLAY", name.c_str(), 1);
                return true;
            }
            usleep(50000);
        }
        stop();
        return false;
    }

    void stop() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            int status = 0;
            waitpid(_pid, &status, 0);
            _pid = -1;
        }
    }

    pid_t _pid = -1;
    bool _available = false;
};

}  // namespace bolt_test_support
