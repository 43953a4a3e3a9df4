#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bolt/foundation/image/Image.h"

extern char** environ;

namespace bolt {
namespace mirbolt_console_test {

using Clock = std::chrono::steady_clock;

// The client program started with its console, its two streams read through one pipe.
class ConsoleProgram {
public:
    bool start(const std::vector<std::string>& arguments) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> all = {MIRBOLT_PROGRAM};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        const int rc = posix_spawn(&_pid, MIRBOLT_PROGRAM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        _out = fds[0];
        return rc == 0;
    }
    ~ConsoleProgram() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        if (_out >= 0) ::close(_out);
    }
    // Reads standard output until the pattern matches; its first group, or empty on time-out.
    std::string waitForOutput(const std::regex& pattern, double seconds) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        std::smatch match;
        while (Clock::now() < deadline) {
            if (std::regex_search(output, match, pattern))
                return match.size() > 1 ? match[1].str() : match[0].str();
            if (!readSome()) break;
        }
        return std::regex_search(output, match, pattern) ? match[match.size() > 1 ? 1 : 0].str()
                                                         : std::string();
    }
    // The exit status once the program has ended, -1 when it did not end in time.
    int waitForExit(double seconds) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (Clock::now() < deadline) {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                readToEnd(seconds);  // the rest of its output
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    std::string output;

private:
    // Waits a little for output and appends what came; false once the pipe is closed.
    bool readSome() {
        pollfd p{_out, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) return true;
        char chunk[4096];
        const ssize_t n = ::read(_out, chunk, sizeof(chunk));
        if (n <= 0) return false;
        output.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    // Reads until the program's end of the pipe is closed, or the deadline.
    void readToEnd(double seconds) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (Clock::now() < deadline && readSome()) {
        }
    }
    pid_t _pid = -1;
    int _out = -1;
};

class Client {
public:
    ~Client() {
        if (_fd >= 0) ::close(_fd);
    }
    bool connectTo(int port) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    // Reads until the text ends with the prompt (or the connection closes); what came. The client
    // answers between frames, and a loaded machine makes its frames slow (taking and encoding a
    // screenshot can take seconds there): the deadline is generous, as an answer cut short leaves
    // its prompt to be taken for the next command's answer.
    std::string readAnswer(double seconds = 120.0) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (Clock::now() < deadline) {
            if (_buffer.size() >= 2 && _buffer.compare(_buffer.size() - 2, 2, "> ") == 0) break;
            if (!readSome()) break;
        }
        std::string out;
        out.swap(_buffer);
        return out;
    }
    std::string command(const std::string& line) {
        ::send(_fd, (line + "\n").data(), line.size() + 1, MSG_NOSIGNAL);
        return readAnswer();
    }
    // Everything until the server closes the connection.
    std::string readToEnd(double seconds) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (Clock::now() < deadline && readSome()) {
        }
        std::string out;
        out.swap(_buffer);
        return out;
    }

private:
    bool readSome() {
        pollfd p{_fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) return true;
        char chunk[4096];
        const ssize_t n = ::recv(_fd, chunk, sizeof(chunk), 0);
        if (n <= 0) return false;
        _buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    int _fd = -1;
    std::string _buffer;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    std::ofstream(path, std::ios::binary) << text;
}

bool contains(const std::string& text, const std::string& needle) {
    return text.find(needle) != std::string::npos;
}

// Asks for the demo's summary until it holds the text (the game sees what was sent on later
// frames); the last summary.
std::string demoUntil(Client& client, const std::string& needle) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::string demo = client.command("demo");
    while (!contains(demo, needle) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        demo = client.command("demo");
    }
    return demo;
}

class MirboltConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mirbolt-console-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string dir;
};

// The whole session a developer has with a running client: the console on a free loopback port,
// the commands, taps that reach the demo's tiles, an upload, forwarded log lines and the end.
TEST_F(MirboltConsoleTest, ADeveloperDrivesTheRunningClientThroughItsConsole) {
    ConsoleProgram program;
    // A screen of the design's shape (480x320 points at scale 2), so the view has no borders.
    ASSERT_TRUE(
        program.start({"--console=0", "--screen=320x480", "--scale=2", "--documents=" + dir + "/Documents"}));
    const std::string port =
        program.waitForOutput(std::regex("Console: listening on  127\\.0\\.0\\.1 : ([0-9]+)"), 60);
    ASSERT_FALSE(port.empty()) << program.output;

    Client client;
    ASSERT_TRUE(client.connectTo(std::stoi(port)));
    EXPECT_EQ(client.readAnswer(), "> ");
    const std::string help = client.command("help");
    EXPECT_EQ(help.compare(0, 22, std::string("\nAvailable commands:\n", 22)), 0) << help;
    EXPECT_TRUE(contains(help, "\tdemo\t\t\tPrint what the game did")) << help;
    EXPECT_TRUE(contains(help, "\tversion\t\t\tprint version string \n> ")) << help;
    EXPECT_EQ(client.command("nonsense"),
              std::string("Unknown command. Type 'help' for options\n", 42) + "> ");
    EXPECT_EQ(client.command("version"), "bolt 3.5\n> ");
    const std::string config = client.command("config");
    EXPECT_TRUE(contains(config, "\tbolt.version: bolt 3.5\n")) << config;
    EXPECT_TRUE(contains(config, "\tgl.renderer: ")) << config;

    // Taps at the first tile until the grid has come (it follows the first scene) and one lands.
    std::smatch match;
    std::string demo;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
        demo = client.command("demo");
        if (contains(demo, "demo: 1 tile hit")) break;
        // The first scene has no tiles: the answer tells where the first one is once the grid shows.
        if (std::regex_search(demo, match, std::regex("first tile at ([0-9]+) ([0-9]+)")))
            client.command("touch tap " + match[1].str() + " " + match[2].str());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_TRUE(contains(demo, "demo: 1 tile hit, 1 touch ended")) << demo;
    // The scene graph names the nodes that have names: what --tap takes.
    const std::string graph = client.command("scenegraph");
    EXPECT_TRUE(std::regex_search(graph, std::regex("\n-+ <[^\n]*\tname \"tile0\"\n"))) << graph;
    ASSERT_TRUE(std::regex_search(demo, match, std::regex("first tile at ([0-9]+) ([0-9]+)"))) << demo;
    const int x = std::stoi(match[1].str()), y = std::stoi(match[2].str());
    // A swipe that starts on the tile: a second hit and a second end, on the next frames.
    EXPECT_EQ(client.command("touch swipe " + std::to_string(x) + " " + std::to_string(y) + " " +
                             std::to_string(x + 40) + " " + std::to_string(y + 20)),
              "> ");
    demo = demoUntil(client, "demo: 2 tiles hit, 2 touches ended");
    EXPECT_TRUE(contains(demo, "demo: 2 tiles hit, 2 touches ended")) << demo;
    // Each hit threw its own burst of sparks.
    EXPECT_TRUE(contains(demo, "0 shuffles, 2 bursts")) << demo;

    // What the platform would send reaches the game's script through the game manager: a push
    // while playing, a location and the mute switch.
    EXPECT_EQ(client.command("platform push foreground table is ready"), "ok: the push\n> ");
    EXPECT_EQ(client.command("platform location 1.5 -2.25"), "ok: the location reached 1 manager(s)\n> ");
    EXPECT_EQ(client.command("platform mute on"), "ok: the mute answer\n> ");
    demo = demoUntil(client, "muted");
    EXPECT_TRUE(contains(demo, "; push: table is ready; location 1.500000 -2.250000; muted")) << demo;
    EXPECT_FALSE(contains(demo, "settings")) << "untouched settings stay out of the summary: " << demo;

    // The settings screen, driven by taps in design points (960x640, y up) turned into the view's
    // pixels through the first tile's centre (design point 130, 460).
    const double scale = x / 130.0;
    ASSERT_NEAR(y, (640 - 460) * scale, 2.0) << "the view has borders";
    const auto at = [scale](double designX, double designY) {
        return std::to_string(static_cast<int>(designX * scale)) + " " +
               std::to_string(static_cast<int>((640 - designY) * scale));
    };
    const auto heard = [&program](const std::string& line) {
        return !program.waitForOutput(std::regex(line), 60).empty();
    };
    // The scores screen, built from the demo's builder file on opening: a list of ten scores of
    // which the 168-point window shows six rows of 28 (a seventh on its lower edge), and a slider
    // over 5 to 20 rows (the track 300..660 at design height 391). Dragged from its thumb past the
    // right end, the slider asks for all twenty rows; the window still shows as many. Closed, the
    // screen is taken away before the settings below.
    client.command("touch tap " + at(880, 100));  // "Scores"
    EXPECT_TRUE(heard("demo: scores screen loaded from builder/scores\\.btbi, 10 rows, [67] shown\n"))
        << program.output;
    ASSERT_TRUE(heard("demo: scores opened")) << program.output;
    client.command("touch swipe " + at(420, 391) + " " + at(700, 391));
    EXPECT_TRUE(heard("demo: the scores list holds 20 rows, [67] shown\n")) << program.output;
    client.command("touch tap " + at(880, 100));
    ASSERT_TRUE(heard("demo: scores closed")) << program.output;

    // The panel and its button come from the demo's layout file.
    ASSERT_TRUE(heard("demo: settings panel loaded from layouts/settings\\.slb")) << program.output;
    client.command("touch tap " + at(480, 50));  // "Settings"
    ASSERT_TRUE(heard("demo: settings opened")) << program.output;
    // The layout's timeline brings the panel in: it starts lower, smaller and transparent, and ends
    // where the layout places it, at full size and opacity; the taps below wait for that.
    EXPECT_TRUE(heard("demo: settings intro from 480 250, scale 0\\.80, opacity 0\n")) << program.output;
    ASSERT_TRUE(heard("demo: settings intro ended at 480 330, scale 1\\.00, opacity 255\n"))
        << program.output;
    client.command("touch tap " + at(326, 377));  // the "Sound" check box
    EXPECT_TRUE(heard("demo: sound off")) << program.output;
    // The ball rests at 80% of the slider (430..610); dragged to 475, a quarter of the way.
    client.command("touch swipe " + at(574, 327) + " " + at(475, 327));
    // A tap on the panel where a tile lies under it reaches no tile.
    client.command("touch tap " + at(410, 300));
    demo = demoUntil(client, "volume 25%");
    EXPECT_TRUE(contains(demo, "demo: 2 tiles hit, 2 touches ended")) << demo;
    EXPECT_TRUE(contains(demo, "; muted; settings: sound off, volume 25%; first tile")) << demo;
    client.command("touch tap " + at(480, 239));  // "Done"
    EXPECT_TRUE(heard("demo: settings closed, sound off, volume 25%")) << program.output;
    // Opened again, the panel shows what was kept; it stays open for the last frame.
    program.output.clear();
    client.command("touch tap " + at(480, 50));
    EXPECT_TRUE(heard("demo: settings opened")) << program.output;
    // The intro plays again, and is over before the last frame is taken.
    EXPECT_TRUE(heard("demo: settings intro from 480 250, scale 0\\.80, opacity 0\n")) << program.output;
    EXPECT_TRUE(heard("demo: settings intro ended at 480 330, scale 1\\.00, opacity 255\n"))
        << program.output;

    // Uploads land in their own folder under Documents; a climbing name is refused.
    EXPECT_EQ(client.command("upload notes.txt aGVsbG8gd29ybGQh"), "> ");
    EXPECT_EQ(readFile(dir + "/Documents/console-uploads/notes.txt"), "hello world!");
    EXPECT_EQ(client.command("upload ../notes.txt aGVsbG8gd29ybGQh"),
              std::string("upload: invalid file name!\n", 28) + "> ");
    EXPECT_EQ(readFile(dir + "/Documents/notes.txt"), "");

    // With forwarding on, the client's own log lines come over the console: its final report.
    EXPECT_EQ(client.command("debugmsg on"), "> ");
    // The run's last lines may come before the command's prompt or after it, as the two threads meet.
    std::string forwarded = client.command("director end");
    forwarded += client.readToEnd(60);
    EXPECT_TRUE(contains(forwarded, "mirbolt: touches: 0 taps sent; the game: 2 tiles hit, 2 touches ended"))
        << forwarded;
    EXPECT_EQ(program.waitForExit(60), 0) << program.output;
    EXPECT_TRUE(contains(program.output, "ended by the user")) << program.output;

    // The last frame shows the open panel: its dark background, the volume slider filled in
    // orange up to a quarter and dark beyond, and the level meter empty while the sound is off.
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFileThreadSafe(dir + "/Documents/mirbolt-last-frame.png"));
    const double pixels = image->getWidth() / 960.0;
    const auto pixel = [&](double designX, double designY) {
        const int px = static_cast<int>(designX * pixels), py = static_cast<int>((640 - designY) * pixels);
        const unsigned char* p =
            image->getData() + (static_cast<std::size_t>(py) * image->getWidth() + px) * 4;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const auto near = [](const std::vector<int>& actual, const std::vector<int>& expected, int tolerance) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(actual[i] - expected[i]) > tolerance) return false;
        return true;
    };
    struct Expected {
        double x, y;
        std::vector<int> colour;
        const char* what;
    };
    for (const Expected& e : {Expected{300, 420, {24, 34, 58}, "the panel's background"},
                              Expected{450, 327, {255, 140, 0}, "the slider's fill"},
                              Expected{590, 327, {20, 30, 40}, "the slider's track"},
                              Expected{305, 285, {20, 30, 40}, "the empty level meter, at its left end"}}) {
        const std::vector<int> actual = pixel(e.x, e.y);
        EXPECT_TRUE(near(actual, e.colour, 30))
            << e.what << ": " << actual[0] << " " << actual[1] << " " << actual[2];
    }
    image->release();
}

// The demo's "Voice" button records through the microphone, which the console feeds, and plays
// the message back once it is made: recorded, converted, measured and heard to its end.
TEST_F(MirboltConsoleTest, TheVoiceButtonRecordsAndPlaysAMessage) {
    ConsoleProgram program;
    ASSERT_TRUE(
        program.start({"--console=0", "--screen=320x480", "--scale=2", "--documents=" + dir + "/Documents"}));
    const std::string port =
        program.waitForOutput(std::regex("Console: listening on  127\\.0\\.0\\.1 : ([0-9]+)"), 60);
    ASSERT_FALSE(port.empty()) << program.output;
    Client client;
    ASSERT_TRUE(client.connectTo(std::stoi(port)));
    client.readAnswer();
    // The button is on the grid, whose first tile (design point 130, 460) gives the view's scale.
    std::smatch match;
    std::string demo;
    for (const auto deadline = Clock::now() + std::chrono::seconds(60); Clock::now() < deadline;) {
        demo = client.command("demo");
        if (std::regex_search(demo, match, std::regex("first tile at ([0-9]+) ([0-9]+)"))) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_FALSE(match.empty()) << demo;
    const double scale = std::stoi(match[1].str()) / 130.0;
    const std::string button = std::to_string(static_cast<int>(110 * scale)) + " " +
                               std::to_string(static_cast<int>(90 * scale));
    const auto heard = [&program](const std::string& line) {
        return !program.waitForOutput(std::regex(line), 30).empty();
    };

    client.command("touch tap " + button);
    ASSERT_TRUE(heard("demo: voice recording\n")) << program.output;
    EXPECT_EQ(client.command("platform mic tone 1500"), "ok: the sound\n> ");
    client.command("touch tap " + button);
    EXPECT_TRUE(heard("demo: voice message of 1 s\n")) << program.output;
    EXPECT_TRUE(heard("demo: voice message played\n")) << program.output;
    EXPECT_FALSE(contains(program.output, "cannot play")) << program.output;
    EXPECT_EQ(readFile(dir + "/Documents/demo-voice.amr").compare(0, 6, "#!AMR\n"), 0);
    for (int i = 0; i < 100 && !contains(demo, "voice: 1 recorded, 1 played"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        demo = client.command("demo");
    }
    EXPECT_TRUE(contains(demo, "; voice: 1 recorded, 1 played")) << demo;
    // Nothing records any more: the microphone's sound has nowhere to go.
    EXPECT_EQ(client.command("platform mic tone 100").compare(0, 6, "error:"), 0);
    client.command("director end");
    EXPECT_EQ(program.waitForExit(60), 0) << program.output;
}

// The player takes a screenshot: the application controller, which observes that from its launch,
// hands the screen as PNG data to the game manager, whose handler tells the script.
TEST_F(MirboltConsoleTest, AScreenshotReachesTheScriptsHandler) {
    writeFile(dir + "/bundle/src/ignore_update/main.lua",
              "local s = bt.Scene:create() bt.Director:getInstance():runWithScene(s)\n"
              "LuaObjcBridge.callStaticMethod('SDKGameManager', 'setScreenShotInGameCallback', "
              "{funCallback = function() release_print('screenshot heard') end})\n");
    ConsoleProgram program;
    ASSERT_TRUE(
        program.start({"--console=0", "--bundle=" + dir + "/bundle", "--documents=" + dir + "/Documents"}));
    const std::string port =
        program.waitForOutput(std::regex("Console: listening on  127\\.0\\.0\\.1 : ([0-9]+)"), 60);
    ASSERT_FALSE(port.empty()) << program.output;
    Client client;
    ASSERT_TRUE(client.connectTo(std::stoi(port)));
    client.readAnswer();
    EXPECT_EQ(client.command("platform screenshot"), "ok: the screenshot\n> ");
    EXPECT_FALSE(program.waitForOutput(std::regex("\\[LUA-print\\] screenshot heard\n"), 60).empty())
        << program.output;
    EXPECT_TRUE(contains(program.output, "用户截屏了哟\n")) << program.output;
    // The manager logs this only for PNG data, before it tells the script.
    EXPECT_TRUE(contains(program.output, "screenShotInGame \n")) << program.output;
    EXPECT_FALSE(contains(program.output, "could not be captured")) << program.output;
    client.command("director end");
    EXPECT_EQ(program.waitForExit(60), 0) << program.output;
}

TEST_F(MirboltConsoleTest, TheConsoleIsOffUnlessAskedForAndABadPortIsRefused) {
    ConsoleProgram plain;
    ASSERT_TRUE(plain.start({"--frames", "5", "--documents=" + dir + "/Documents"}));
    EXPECT_EQ(plain.waitForExit(60), 0) << plain.output;
    EXPECT_FALSE(contains(plain.output, "Console: listening")) << plain.output;

    for (const char* bad : {"--console=70000", "--console=x", "--console="}) {
        ConsoleProgram refused;
        ASSERT_TRUE(refused.start({bad, "--documents=" + dir + "/Documents"}));
        EXPECT_EQ(refused.waitForExit(60), 2) << bad;
    }
}

}  // namespace mirbolt_console_test
}  // namespace bolt
