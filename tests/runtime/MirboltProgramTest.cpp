#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bolt/foundation/image/Image.h"

namespace bolt {
namespace mirbolt_program_test {

struct ProgramRun {
    int status = -1;
    std::string output;
};

// The program's standard output and exit status. Arguments are ours, never outside text.
ProgramRun runProgram(const std::string& arguments) {
    ProgramRun run;
    const std::string command = std::string(MIRBOLT_PROGRAM) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

class MirboltProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mirbolt-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string dir;
};

// A 480x320-point screen at scale 2: a 960x640 frame, the design size, so no borders.
TEST_F(MirboltProgramTest, TheLastFrameShowsTheDemo) {
    struct Case {
        int frames;
        const char* scenes;
        const char* touches;
        char background;  // the tint of the scene's checkered background
    };
    for (const Case& c :
         {Case{60, "scenes entered: orbit (0 replaceScene)", "0 taps sent, 0 tile hits", 'b'},
          Case{100, "scenes entered: orbit, grid (1 replaceScene)", "1 tap sent, 1 tile hit", 'g'}}) {
        SCOPED_TRACE(c.frames);
        const std::string shot = dir + "/shot" + std::to_string(c.frames) + ".png";
        const ProgramRun run =
            runProgram("--frames " + std::to_string(c.frames) +
                       " --screen=320x480 --scale=2 --documents=" + dir + "/Documents --screenshot " + shot);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("ran " + std::to_string(c.frames) + " frames on the virtual clock"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(c.scenes), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.touches), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("last frame saved to " + shot), std::string::npos) << run.output;

        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageFileThreadSafe(shot));
        ASSERT_EQ(image->getWidth(), 960);
        ASSERT_EQ(image->getHeight(), 640);
        ASSERT_EQ(image->getDataLen(), 960 * 640 * 4);
        for (const auto& corner : {Pixel{4, 4, 0}, Pixel{955, 4, 0}, Pixel{4, 635, 0}, Pixel{955, 635, 0}})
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
        }
        image->release();
    }
}

TEST_F(MirboltProgramTest, BadArgumentsAreRefused) {
    for (const char* arguments : {"--frames 0", "--frames x", "--frames", "--bogus", "--screenshot"}) {
        SCOPED_TRACE(arguments);
        const ProgramRun run = runProgram(arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("usage: mirbolt"), std::string::npos) << run.output;
    }
}

}  // namespace mirbolt_program_test
}  // namespace bolt
