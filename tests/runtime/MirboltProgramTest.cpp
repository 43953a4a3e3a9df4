#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bolt/foundation/image/Image.h"
#include "tests/support/net/LoopbackWebSocketServer.h"

namespace bolt {
namespace mirbolt_program_test {

struct ProgramRun {
    int status = -1;
    std::string out;     // standard output
    std::string err;     // standard error
    std::string output;  // both, for messages that may be on either
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program's two streams and exit status. Arguments are ours, never outside text.
// `environment` goes before the command ("NAME=VALUE ").
ProgramRun runProgram(const std::string& arguments, const std::string& scratchDir,
                      const std::string& environment = "") {
    ProgramRun run;
    const std::string errFile = scratchDir + "/stderr.txt";
    const std::string command = environment + MIRBOLT_PROGRAM + " " + arguments + " 2>" + errFile;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = readFile(errFile);
    std::remove(errFile.c_str());
    run.output = run.out + run.err;
    return run;
}

struct Pixel {
    int r, g, b;
};

Pixel pixelAt(const Image& image, int x, int yFromTop) {
    const unsigned char* p =
        image.getData() + (static_cast<std::size_t>(yFromTop) * image.getWidth() + x) * 4;
    return {p[0], p[1], p[2]};
}

::testing::AssertionResult near(const Pixel& actual, const Pixel& expected, int tolerance) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b << ") instead of about ("
           << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

// Which channel is brightest: the tint of a checkered background or tile, whichever cell it is.
char dominant(const Pixel& p) {
    if (p.r > p.g && p.r > p.b) return 'r';
    if (p.g > p.r && p.g > p.b) return 'g';
    if (p.b > p.r && p.b > p.g) return 'b';
    return '?';
}

bool contains(const std::string& text, const std::string& needle) {
    return text.find(needle) != std::string::npos;
}

// Pixels of the frame (x and y from the top left, inclusive) for which the test holds.
template <typename Test>
int countPixels(const Image& image, int left, int top, int right, int bottom, Test test) {
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (test(pixelAt(image, x, y))) ++count;
    return count;
}

class MirboltProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mirbolt-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    ProgramRun run(const std::string& arguments) {
        return runProgram(arguments + " --documents=" + dir + "/Documents", dir);
    }
    std::string dir;
};

// A 480x320-point screen at scale 2: a 960x640 frame, the design size, so no borders. The tap the
// run asks for on the first tile (about frame 102) throws a burst of blue sparks that is still
// flying at frame 120 and has taken itself away well before frame 200.
TEST_F(MirboltProgramTest, TheLastFrameShowsTheDemo) {
    std::vector<long> gemRed;  // the red in the gem's corner, frames 120 and 200
    struct Case {
        int frames;
        const char* scenes;
        const char* touches;
        char background;  // the tint of the scene's checkered background
        bool sparks;      // the hit's burst is on screen
        const char* err;  // all of standard error
    };
    for (const Case& c :
         {Case{60, "scenes entered: orbit (0 replaceScene)",
               "0 taps sent; the game: 0 tiles hit, 0 touches ended, 0 shuffles, 0 bursts, score", 'b', false,
               "warning: --tap: no node named \"tile0\" showed during the run; the last scene's named nodes: "
               "\"orbit\", \"background\", \"sun\", \"slider\", \"planet\", \"title\", \"score\"\n"},
          Case{120, "scenes entered: orbit, fade, grid (2 replaceScene)",
               "1 tap sent; the game: 1 tile hit, 1 touch ended, 0 shuffles, 1 burst (1 showing), score", 'g', true,
               ""},
          Case{200, "scenes entered: orbit, fade, grid (2 replaceScene)",
               "1 tap sent; the game: 1 tile hit, 1 touch ended, 0 shuffles, 1 burst, score", 'g', false, ""}}) {
        SCOPED_TRACE(c.frames);
        const std::string shot = dir + "/shot" + std::to_string(c.frames) + ".png";
        const ProgramRun r = run("--frames " + std::to_string(c.frames) +
                                 " --tap tile0 --screen=320x480 --scale=2 --screenshot " + shot);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(contains(r.out, "ran " + std::to_string(c.frames) + " frames on the virtual clock"))
            << r.output;
        EXPECT_TRUE(contains(r.out, c.scenes)) << r.output;
        EXPECT_TRUE(contains(r.out, c.touches)) << r.output;
        EXPECT_TRUE(contains(r.out, "last frame saved to " + shot)) << r.output;
        EXPECT_EQ(r.err, c.err);

        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageFileThreadSafe(shot));
        ASSERT_EQ(image->getWidth(), 960);
        ASSERT_EQ(image->getHeight(), 640);
        ASSERT_EQ(image->getDataLen(), 960 * 640 * 4);
        // The bottom-left corner holds the statistics, so the left edge is read above them.
        for (const auto& corner : {Pixel{4, 4, 0}, Pixel{955, 4, 0}, Pixel{4, 540, 0}, Pixel{955, 635, 0}})
            EXPECT_EQ(dominant(pixelAt(*image, corner.r, corner.g)), c.background);
        if (c.frames == 60) {
            // The turning sun's centre.
            EXPECT_TRUE(near(pixelAt(*image, 480, 320), Pixel{255, 210, 40}, 16));
        } else {
            // Near the centre of the second tile (yellow, untouched): top row, second column.
            const Pixel tile = pixelAt(*image, 280, 190);
            EXPECT_GT(tile.r, 150);
            EXPECT_GT(tile.g, 120);
            EXPECT_LT(tile.b, 40);
            // Round the first tile (red, flashing white when hit, on the green background) only the
            // sparks are blue.
            const int blue = countPixels(*image, 30, 80, 230, 280,
                                         [](const Pixel& p) { return p.b > p.r + 40 && p.b > p.g + 40; });
            if (c.sparks)
                EXPECT_GT(blue, 1000);
            else
                EXPECT_EQ(blue, 0);
            // Below the tiles the robot armature walks: its first step (a frame event on the walk's
            // first frame) and then the walk's start (a movement event, after the blend-in) were
            // heard, and its blue body shows between the statistics and the settings button.
            const std::size_t step = r.out.find("demo: the robot's body takes a step\n");
            const std::size_t start = r.out.find("demo: the robot starts to walk\n");
            EXPECT_NE(step, std::string::npos) << r.output;
            EXPECT_NE(start, std::string::npos) << r.output;
            EXPECT_LT(step, start) << r.output;
            int body = 0;
            for (int y = 520; y < 640; ++y) {
                for (int x = 190; x < 400; ++x) {
                    const Pixel p = pixelAt(*image, x, y);
                    if (p.b > 190 && p.r < 110 && p.g > 110 && p.g < 170) ++body;
                }
            }
            // The body is 60x80 texels drawn at 0.55: some 1,400 pixels, less what the arms cover.
            EXPECT_GT(body, 600) << "the robot's body";

            // In the bottom-right corner, above the score, the gem turns under its own 3D camera:
            // its bright bands cover much of the corner (a diamond some 40 by 56 pixels), and as it
            // turns the two frames show it differently.
            EXPECT_TRUE(contains(r.out, "demo: the gem turns\n")) << r.output;
            // In front of it the fountain, a 3D particle effect of our own, plays under the same camera.
            EXPECT_TRUE(contains(r.out, "demo: the fountain plays\n")) << r.output;
            long reds = 0;
            const int gem = countPixels(*image, 885, 525, 945, 588, [&reds](const Pixel& p) {
                if (std::max({p.r, p.g, p.b}) <= 170) return false;
                reds += p.r;
                return true;
            });
            EXPECT_GT(gem, 400) << "the gem";
            gemRed.push_back(reds);
        }
        image->release();
    }
    ASSERT_EQ(gemRed.size(), 2u);
    EXPECT_NE(gemRed[0], gemRed[1]) << "the gem turned between frames 120 and 200";
}

// The orbit hands over to the grid through a fade: half-way through it, 84 frames in, the fade is
// the running scene and covers the whole window in black (the statistics in the bottom-left
// corner are drawn over it).
TEST_F(MirboltProgramTest, TheOrbitFadesThroughBlackToTheGrid) {
    const std::string shot = dir + "/fade.png";
    const ProgramRun r = run("--frames 84 --screen=320x480 --scale=2 --screenshot " + shot);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(contains(r.out, "scenes entered: orbit, fade (1 replaceScene)")) << r.output;
    EXPECT_TRUE(contains(r.out, "0 taps sent")) << r.output;
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFileThreadSafe(shot));
    ASSERT_EQ(image->getWidth(), 960);
    ASSERT_EQ(image->getHeight(), 640);
    for (const auto& place : {Pixel{480, 320, 0}, Pixel{280, 190, 0}, Pixel{4, 4, 0}, Pixel{955, 4, 0},
                              Pixel{955, 635, 0}, Pixel{700, 600, 0}}) {
        SCOPED_TRACE(std::to_string(place.r) + "," + std::to_string(place.g));
        EXPECT_TRUE(near(pixelAt(*image, place.r, place.g), Pixel{0, 0, 0}, 40));
    }
    image->release();
}

// The text over both scenes: the title in white with its dark outline at the top centre, the score
// in yellow at the bottom right (a different score later in the run), and the director's white
// statistics at the bottom left. Nothing else on either scene is white or that yellow there.
TEST_F(MirboltProgramTest, TheTitleScoreAndStatisticsShow) {
    const auto white = [](const Pixel& p) { return p.r > 220 && p.g > 220 && p.b > 220; };
    const auto outline = [](const Pixel& p) { return p.r < 35 && p.g < 35 && p.b < 75; };
    const auto yellow = [](const Pixel& p) { return p.r > 200 && p.g > 170 && p.b < 120; };
    std::vector<std::vector<bool>> scores;
    for (int frames : {60, 100}) {
        SCOPED_TRACE(frames);
        const std::string shot = dir + "/text" + std::to_string(frames) + ".png";
        const ProgramRun r =
            run("--frames " + std::to_string(frames) + " --screen=320x480 --scale=2 --screenshot " + shot);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(r.err.empty()) << r.err;
        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageFileThreadSafe(shot));
        ASSERT_EQ(image->getWidth(), 960);
        ASSERT_EQ(image->getHeight(), 640);

        // The title, centred 36 points below the top edge.
        EXPECT_GT(countPixels(*image, 360, 8, 600, 64, white), 400);
        EXPECT_GT(countPixels(*image, 360, 8, 600, 64, outline), 150);
        EXPECT_EQ(countPixels(*image, 0, 8, 340, 64, white), 0) << "the title is centred";
        EXPECT_EQ(countPixels(*image, 620, 8, 959, 64, white), 0) << "the title is centred";

        // The score: its text ends 20 points from the right edge, on a line 14 points up.
        EXPECT_GT(countPixels(*image, 680, 580, 945, 630, yellow), 400);
        EXPECT_EQ(countPixels(*image, 946, 560, 959, 639, yellow), 0) << "the score is right-aligned";
        std::vector<bool> score;
        for (int y = 580; y <= 630; ++y)
            for (int x = 680; x <= 945; ++x) score.push_back(yellow(pixelAt(*image, x, y)));
        scores.push_back(score);

        // The statistics: three lines of white dots in the bottom-left corner.
        EXPECT_GT(countPixels(*image, 0, 560, 200, 639, white), 300);
        EXPECT_EQ(countPixels(*image, 0, 400, 200, 520, white), 0) << "the statistics stay in the corner";
        image->release();
    }
    ASSERT_EQ(scores.size(), 2u);
    int changed = 0;
    for (std::size_t i = 0; i < scores[0].size(); ++i) changed += scores[0][i] != scores[1][i];
    EXPECT_GT(changed, 100) << "the score counter did not change";
}

// The grid's "Shuffle" menu at the top left, in light blue; at the top right the round bar, orange
// from its left end and dark beyond, seen through a pill-shaped clip: the square track behind it
// shows nowhere outside the pill, where the background shows instead.
TEST_F(MirboltProgramTest, TheGridShowsItsMenuAndClippedRoundBar) {
    const std::string shot = dir + "/grid.png";
    const ProgramRun r = run("--frames 100 --screen=320x480 --scale=2 --screenshot " + shot);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(contains(r.out, "scenes entered: orbit, fade, grid")) << r.output;
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFileThreadSafe(shot));
    ASSERT_EQ(image->getWidth(), 960);
    ASSERT_EQ(image->getHeight(), 640);

    // The menu label, centred at (110, 36) from the top left.
    const auto lightBlue = [](const Pixel& p) { return p.r < 150 && p.g > 180 && p.b > 200; };
    EXPECT_GT(countPixels(*image, 40, 15, 180, 58, lightBlue), 150);
    EXPECT_EQ(countPixels(*image, 200, 15, 340, 58, lightBlue), 0) << "the label is where it was placed";

    // The bar, 180x26 centred at (840, 36): about a quarter of a round has gone by.
    const auto orange = [](const Pixel& p) { return p.r > 220 && p.g > 100 && p.g < 180 && p.b < 50; };
    EXPECT_GT(countPixels(*image, 755, 28, 775, 44, orange), 200);
    EXPECT_EQ(countPixels(*image, 880, 28, 925, 44, orange), 0) << "the bar is not full";
    EXPECT_TRUE(near(pixelAt(*image, 910, 36), Pixel{20, 30, 40}, 16));
    // The track's corners and the pill's rounded end are clipped away.
    for (const auto& outside : {Pixel{744, 19, 0}, Pixel{936, 53, 0}, Pixel{752, 25, 0}, Pixel{928, 47, 0}}) {
        SCOPED_TRACE(std::to_string(outside.r) + "," + std::to_string(outside.g));
        EXPECT_EQ(dominant(pixelAt(*image, outside.r, outside.g)), 'g');
    }
    image->release();
}

// When the first round ends (about frame 190) the bottom row of tiles drops onto a floor at y 66,
// bounces and rests there until about frame 275, when it rises back into the grid. Read from the
// last frame at 260 (resting) and at 300 (back in place), and from what the demo prints as the
// rest ends: where each tile came to rest, and the landings and bounces its contact listener heard.
TEST_F(MirboltProgramTest, AtTheRoundsEndTheBottomRowDropsBouncesAndRises) {
    // The last tile of the bottom row, yellow, at x 830: home from y 125 to 235, resting from 67 to
    // 177 (the rows of the frame count from the top).
    const int x = 830, onlyHome = 640 - 220, onlyFloor = 640 - 90;
    const auto yellow = [](const Pixel& p) { return p.r > 200 && p.g > 150 && p.b < 60; };
    for (int frames : {260, 300}) {
        SCOPED_TRACE(frames);
        const std::string shot = dir + "/drop" + std::to_string(frames) + ".png";
        const ProgramRun r = run("--frames " + std::to_string(frames) +
                                 " --tap tile0 --screen=320x480 --scale=2 --screenshot " + shot);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(r.err.empty()) << r.err;
        EXPECT_TRUE(contains(r.out, "demo: the round ends and the bottom row drops\n")) << r.output;
        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageFileThreadSafe(shot));
        const bool resting = frames == 260;
        EXPECT_EQ(yellow(pixelAt(*image, x, onlyFloor)), resting);
        EXPECT_EQ(yellow(pixelAt(*image, x, onlyHome)), !resting);
        EXPECT_EQ(dominant(pixelAt(*image, x, resting ? onlyHome : onlyFloor)), 'g') << "the background shows";
        image->release();
        if (resting) continue;

        std::smatch match;
        const std::regex line("demo: the bottom row rests at y ([0-9 ]+) \\(([0-9]+) landings, ([0-9]+) bounces\\)");
        ASSERT_TRUE(std::regex_search(r.out, match, line)) << r.output;
        std::istringstream heights(match[1].str());
        int count = 0;
        for (int y; heights >> y; ++count) EXPECT_NEAR(y, 66 + 1 + 55, 1) << "tile " << count;
        EXPECT_EQ(count, 6);
        // Each tile met the floor at least twice: it bounced.
        EXPECT_GE(std::stoi(match[3].str()), 6);
        EXPECT_GE(std::stoi(match[2].str()), 12);
    }
}

// A free loopback port, for a console the test starts.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

// Sends one console command (none: just reads) and reads until the next prompt (or a second of silence).
std::string consoleCommand(int fd, const std::string& command) {
    const std::string line = command + "\n";
    // Without a command, only the prompt the console greets with is read.
    if (!command.empty() && send(fd, line.data(), line.size(), MSG_NOSIGNAL) < 0) return "";
    std::string answer;
    pollfd wait{fd, POLLIN, 0};
    while (answer.find("> ") == std::string::npos && poll(&wait, 1, 1000) > 0) {
        char buffer[1024];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer;
}

// A tap on the menu's "Shuffle" (sent through the console, as a touch of the view) moves every
// tile to the next colour: the second tile, yellow before, ends green.
TEST_F(MirboltProgramTest, ATapOnShuffleRecoloursTheTiles) {
    const int port = freePort();
    ASSERT_GT(port, 0);
    const std::string shot = dir + "/shuffled.png";
    ProgramRun r;
    std::thread program([&] {
        r = run("--console=" + std::to_string(port) + " --screen=320x480 --scale=2 --screenshot " + shot);
    });
    int fd = -1;
    for (int attempt = 0; attempt < 300 && fd < 0; ++attempt) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            fd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    bool tapped = false;
    std::string demo;
    if (fd >= 0) {
        consoleCommand(fd, "");
        // Taps at the first tile until one lands (the grid follows the first scene); its place in
        // the view then gives the view's scale: the screen has the design's shape, so no borders.
        for (int i = 0; i < 300 && !tapped; ++i) {
            demo = consoleCommand(fd, "demo");
            std::smatch match;
            if (!std::regex_search(demo, match, std::regex("first tile at ([0-9]+) ([0-9]+)"))) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            if (demo.find("demo: 1 tile hit") == std::string::npos) {
                consoleCommand(fd, "touch tap " + match[1].str() + " " + match[2].str());
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                continue;
            }
            const float scale = std::stof(match[1].str()) / 130.0f;
            const int x = static_cast<int>(110 * scale), y = static_cast<int>(36 * scale);
            consoleCommand(fd, "touch tap " + std::to_string(x) + " " + std::to_string(y));
            tapped = true;
        }
        // Each answer comes from the main thread between frames: a few of them let the tap's
        // touches through before the run ends.
        for (int i = 0; i < 5; ++i) consoleCommand(fd, "demo");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        consoleCommand(fd, "director end");
        close(fd);
    }
    program.join();
    ASSERT_GE(fd, 0) << "the console did not answer";
    ASSERT_TRUE(tapped) << demo;
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(contains(r.out, "1 tile hit, 1 touch ended, 1 shuffle,")) << r.out;
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFileThreadSafe(shot));
    ASSERT_EQ(image->getWidth(), 960);
    const Pixel tile = pixelAt(*image, 280, 190);
    EXPECT_EQ(dominant(tile), 'g') << tile.r << " " << tile.g << " " << tile.b;
    EXPECT_LT(tile.r, 120);
    image->release();
}

// The tap follows the frames, not the time since the program started: a slow launch (on either
// clock) must not send it to the scene before the grid.
TEST_F(MirboltProgramTest, TheTapLandsAfterASlowStart) {
    for (const char* arguments :
         {"--frames 120 --launch-delay 1.5 --tap tile0", "--launch-delay 0.8 --tap tile0"}) {
        SCOPED_TRACE(arguments);
        const ProgramRun r = run(arguments);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(contains(r.out, "scenes entered: orbit, fade, grid (2 replaceScene)")) << r.output;
        EXPECT_TRUE(contains(r.out, "1 tap sent; the game: 1 tile hit, 1 touch ended, 0 shuffles"))
            << r.output;
    }
}

TEST_F(MirboltProgramTest, TheSummaryGivesRateDrawCallsAndRenderer) {
    const ProgramRun r = run("--frames 30");
    EXPECT_EQ(r.status, 0) << r.output;
    const auto rate = r.out.find(" frames per second (");
    ASSERT_NE(rate, std::string::npos) << r.out;
    // "mirbolt: 123.4 frames per second": a positive figure.
    const auto figure = r.out.rfind("mirbolt: ", rate);
    ASSERT_NE(figure, std::string::npos);
    EXPECT_GT(std::atof(r.out.c_str() + figure + 9), 0.0) << r.out;
    const auto renderer = r.out.find("GL renderer: ");
    ASSERT_NE(renderer, std::string::npos) << r.out;
    const std::string name = r.out.substr(renderer + 13, r.out.find('\n', renderer) - renderer - 13);
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, "unknown");
    EXPECT_TRUE(contains(r.out, " draw calls and ")) << r.out;
    EXPECT_TRUE(contains(
        r.out, "the last frame will be saved as PNG to " + dir + "/Documents/mirbolt-last-frame.png"))
        << r.out;
}

TEST_F(MirboltProgramTest, BadArgumentsAreRefused) {
    for (const char* arguments : {"--frames 0", "--frames x", "--frames", "--bogus", "--screenshot",
                                  "--launch-delay -1", "--launch-delay nan", "--launch-delay 61"}) {
        SCOPED_TRACE(arguments);
        const ProgramRun r = run(arguments);
        EXPECT_EQ(r.status, 2) << r.output;
        // The error and the usage that explains it go to standard error, the error with its level.
        EXPECT_TRUE(contains(r.err, "error: mirbolt: ")) << r.err;
        EXPECT_TRUE(contains(r.err, "usage: mirbolt")) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// The screenshot's format follows its name; a name the program cannot honour stops it before it
// runs, with the reason on standard error.
TEST_F(MirboltProgramTest, ScreenshotNamesAndFormats) {
    struct Case {
        const char* name;
        const char* format;  // the announced format, or null when refused
        const char* magic;   // the file's first bytes
    };
    for (const Case& c : {Case{"a.png", "PNG", "\x89PNG"}, Case{"b.PNG", "PNG", "\x89PNG"},
                          Case{"c.jpg", "JPEG", "\xFF\xD8\xFF"}, Case{"d.jpeg", "JPEG", "\xFF\xD8\xFF"},
                          Case{"e.png.jpg", "JPEG", "\xFF\xD8\xFF"}, Case{"f.bmp", nullptr, nullptr},
                          Case{"g", nullptr, nullptr}, Case{"h.png.txt", nullptr, nullptr}}) {
        SCOPED_TRACE(c.name);
        const std::string shot = dir + "/" + c.name;
        const ProgramRun r = run("--frames 2 --screenshot " + shot);
        if (!c.format) {
            EXPECT_EQ(r.status, 2) << r.output;
            EXPECT_TRUE(contains(r.err, "error: mirbolt: the screenshot " + shot +
                                            " must end in .png (PNG) or .jpg/.jpeg (JPEG)"))
                << r.err;
            EXPECT_FALSE(contains(r.out, "ran ")) << "refused before the run";
            EXPECT_NE(access(shot.c_str(), F_OK), 0);
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(contains(r.out, std::string("saved as ") + c.format + " to " + shot)) << r.out;
        EXPECT_EQ(readFile(shot).substr(0, std::string(c.magic).size()), c.magic);
    }
}

// Only a new name or a regular file is written: a link, a FIFO or a folder in the way is left as
// it is, and a missing or (for an ordinary user) read-only folder is reported before the run.
TEST_F(MirboltProgramTest, ScreenshotTargetsThatAreNotPlainFilesAreRefused) {
    const std::string target = dir + "/target.png";
    { std::ofstream(target) << "keep me"; }
    ASSERT_EQ(symlink(target.c_str(), (dir + "/link.png").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo.png").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir + "/folder.png").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/readonly").c_str(), 0555), 0);
    struct Case {
        std::string name;
        std::string reason;
    };
    std::vector<Case> cases = {{"link.png", "exists and is not a regular file"},
                               {"fifo.png", "exists and is not a regular file"},
                               {"folder.png", "exists and is not a regular file"},
                               {"missing/shot.png", "folder " + dir + "/missing does not exist"}};
    // Root writes anywhere.
    if (geteuid() != 0) cases.push_back({"readonly/shot.png", "is not writable"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = run("--frames 2 --screenshot " + dir + "/" + c.name);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_TRUE(contains(r.err, "error: mirbolt: ")) << r.err;
        EXPECT_TRUE(contains(r.err, c.reason)) << r.err;
        EXPECT_FALSE(contains(r.out, "ran ")) << "refused before the run";
    }
    EXPECT_EQ(readFile(target), "keep me");
    struct stat info {};
    ASSERT_EQ(lstat((dir + "/link.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(lstat((dir + "/fifo.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// An earlier screenshot is replaced whole, and the scratch file the frame went through is gone.
TEST_F(MirboltProgramTest, ScreenshotReplacesARegularFileAndLeavesNoScratch) {
    const std::string shot = dir + "/shots/last.png";
    ASSERT_EQ(mkdir((dir + "/shots").c_str(), 0755), 0);
    { std::ofstream(shot) << "an old screenshot"; }
    const ProgramRun r = run("--frames 2 --screenshot " + shot);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(readFile(shot).substr(0, 4), "\x89PNG");
    std::vector<std::string> names;
    if (DIR* folder = opendir((dir + "/shots").c_str())) {
        while (dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(folder);
    }
    EXPECT_EQ(names, std::vector<std::string>{"last.png"});
}

TEST_F(MirboltProgramTest, AMissingBundleFolderIsAnError) {
    const ProgramRun r = run("--frames 2 --bundle=" + dir + "/no-such-bundle");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_TRUE(
        contains(r.err, "error: mirbolt: the bundle folder " + dir + "/no-such-bundle/ does not exist"))
        << r.err;
    EXPECT_FALSE(contains(r.out, "ran ")) << r.out;
}

// The Documents folder is checked before the run as the other paths are: the game's settings and
// files would otherwise be lost without a word at the end. A missing folder is made.
TEST_F(MirboltProgramTest, AnUnusableDocumentsFolderIsAnError) {
    { std::ofstream(dir + "/afile") << "a file"; }
    ASSERT_EQ(mkdir((dir + "/readonly").c_str(), 0555), 0);
    struct Case {
        std::string arguments;
        std::string error;  // empty: the run goes ahead
    };
    std::vector<Case> cases = {
        {"--documents=" + dir + "/afile/docs",
         "--documents " + dir + "/afile/docs does not exist and cannot be made: Not a directory"},
        {"--documents=" + dir + "/afile", "--documents " + dir + "/afile is not a folder"},
        {"MIRBOLT_DOCUMENTS=" + dir + "/afile", "MIRBOLT_DOCUMENTS " + dir + "/afile is not a folder"},
        {"--documents=" + dir + "/made/here", ""},
    };
    // Root writes anywhere.
    if (geteuid() != 0)
        cases.push_back({"--documents=" + dir + "/readonly",
                         "--documents " + dir + "/readonly is not writable: Permission denied"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const bool fromEnvironment = c.arguments.rfind("MIRBOLT_", 0) == 0;
        const std::string arguments = "--frames 2 --screenshot " + dir + "/shot.png";
        const ProgramRun r = fromEnvironment ? runProgram(arguments, dir, c.arguments + " ")
                                             : runProgram(arguments + " " + c.arguments, dir);
        if (c.error.empty()) {
            EXPECT_EQ(r.status, 0) << r.output;
            struct stat info {};
            EXPECT_EQ(::stat((dir + "/made/here").c_str(), &info), 0);
            continue;
        }
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_TRUE(contains(r.err, "error: mirbolt: " + c.error + "\n")) << r.err;
        EXPECT_FALSE(contains(r.out, "ran ")) << "refused before the run";
    }
}

// The run ends while the script still holds web sockets, one open and one refused; they close
// after the director is gone, when the script state does.
TEST_F(MirboltProgramTest, ARunEndsCleanlyWithWebSocketsStillOpen) {
    testnet::LoopbackWebSocketServer server;
    ASSERT_TRUE(server.start());
    const std::string scripts = dir + "/bundle/src/ignore_update";
    ASSERT_EQ(std::system(("mkdir -p '" + scripts + "'").c_str()), 0);
    const std::string marker = dir + "/sockets-made";
    std::ofstream(scripts + "/main.lua") << "kept = {bt.WebSocket:create('" << server.url() << "'),\n"
                                            "        bt.WebSocket:create('ws://127.0.0.1:9/')}\n"
                                            "io.open('" << marker << "', 'w'):close()\n";
    const ProgramRun r = run("--frames 30 --bundle=" + dir + "/bundle");
    EXPECT_EQ(r.status, 0) << r.output;
    struct stat info {};
    EXPECT_EQ(::stat(marker.c_str(), &info), 0) << "the script did not run";
    EXPECT_EQ(server.acceptedHandshakes(), 1);
}

}  // namespace mirbolt_program_test
}  // namespace bolt
