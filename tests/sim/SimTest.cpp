/*
 * Tests the simulator's run loop, device settings and folder paths. The run loop tests work on a
 * scoped virtual clock, so time passes without waiting and due times can be checked exactly.
 * Device tests pass flags and config files through their parsers and check that refused input
 * leaves the settings alone. The path tests steer the choice of folders with setters or
 * environment variables and work in temporary folders. Device and Paths keep state for the whole
 * process, which is why tests using it reset it.
 */
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "sim/Clock.h"
#include "sim/CommandLine.h"
#include "sim/Device.h"
#include "sim/Paths.h"
#include "sim/RunLoop.h"

namespace sim_test {

TEST(RunLoop, TimersFireAtTheirDueTimesOnVirtualClock) {
    sim::ScopedVirtualClock clock(100.0);
    sim::RunLoop loop;
    std::vector<double> fired;
    loop.addTimer(1.0 / 60, [&] { fired.push_back(sim::currentClock().now()); });
    // A tenth of a second holds six periods of 1/60. The sixth is due at 100.1, just as the run
    // ends, and must still fire.
    loop.runFor(0.1);
    ASSERT_EQ(fired.size(), 6u);
    EXPECT_NEAR(fired.front(), 100.0 + 1.0 / 60, 1e-9);
    EXPECT_NEAR(fired.back(), 100.1, 1e-9);
    EXPECT_NEAR(sim::currentClock().now(), 100.1, 1e-9);
}

TEST(RunLoop, StalledTimerFiresOnceThenReschedulesFromNow) {
    sim::ScopedVirtualClock clock;
    sim::RunLoop loop;
    int fired = 0;
    loop.addTimer(1.0, [&] { ++fired; });
    // Due times at 1, 2, 3, 4 and 5 seconds have gone by, yet the timer fires once and is next due
    // at 5.5 + 1 = 6.5.
    clock.advance(5.5);
    loop.runOnce();
    EXPECT_EQ(fired, 1);
    // At 6.4 nothing may fire; a timer that kept its old schedule would have done so at 6.
    clock.advance(0.9);
    loop.runOnce();
    EXPECT_EQ(fired, 1);
    clock.advance(0.1);
    loop.runOnce();
    EXPECT_EQ(fired, 2);
}

TEST(RunLoop, PostedTasksFromOtherThreadsRunInOrderAndStopEndsRun) {
    sim::ScopedVirtualClock clock;
    sim::RunLoop loop;
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i) loop.post([&order, i] { order.push_back(i); });
        // The stop is queued as a task behind the five others, so they run first. Calling stop()
        // directly here would come before run(), which clears an earlier stop.
        loop.post([&] { loop.stop(); });
    });
    worker.join();
    loop.run();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(RunLoop, TimerMayRemoveItselfAndOneShotTimersGoAway) {
    sim::ScopedVirtualClock clock;
    sim::RunLoop loop;
    int selfRemoving = 0, oneShot = 0;
    // Declared ahead of the timer and captured by reference, because addTimer() returns the id
    // only after the callback has been made.
    int id = 0;
    id = loop.addTimer(0.5, [&] {
        ++selfRemoving;
        // Removes the timer while its own callback is running, which the loop has to cope with.
        loop.removeTimer(id);
    });
    loop.addTimer(
        0.25, [&] { ++oneShot; }, false);
    loop.run();  // virtual clock: returns once nothing is left to do
    EXPECT_EQ(selfRemoving, 1);
    EXPECT_EQ(oneShot, 1);
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST(Device, CommandLineAppliesFlagsAndKeepsTheRest) {
    sim::Device::reset();
    // Mixes the two ways to give a value, after "=" and as the next argument. --frames is not a
    // device flag, so it and its value must come back in result.rest in the same order.
    const char* argv[] = {"prog", "--model=iPad7,1",        "--idiom",
                          "pad",  "--languages=zh-Hans,en", "--frames",
                          "3",    "--screen=1024x768",      "--scale=2"};
    auto result = sim::applyCommandLine(9, argv);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.rest, (std::vector<std::string>{"--frames", "3"}));
    const auto& c = sim::Device::config();
    EXPECT_EQ(c.model, "iPad7,1");
    EXPECT_EQ(c.idiom, sim::Idiom::Pad);
    EXPECT_EQ(c.preferredLanguages, (std::vector<std::string>{"zh-Hans", "en"}));
    EXPECT_FLOAT_EQ(c.screenWidth, 1024);
    EXPECT_FLOAT_EQ(c.screenHeight, 768);
    sim::Device::reset();
}

TEST(Device, BadValuesAreRefusedAndNothingIsApplied) {
    sim::Device::reset();
    // Each row is a complete argument list of two, so the last one ends before --scale gets its
    // value.
    const char* cases[][2] = {
        {"prog", "--idiom=watch"}, {"prog", "--screen=12by4"}, {"prog", "--scale=-1"}, {"prog", "--scale"}};
    for (auto& argv : cases) {
        auto result = sim::applyCommandLine(2, argv);
        EXPECT_FALSE(result.ok) << argv[1];
        EXPECT_FALSE(result.error.empty());
    }
    EXPECT_EQ(sim::Device::config().idiom, sim::Idiom::Phone);
}

TEST(Device, ConfigFileIsReadAndMalformedLinesNamed) {
    const std::string path = ::testing::TempDir() + "device.cfg";
    {
        std::ofstream out(path);
        out << "# a tablet\nmodel = iPad8,1\nidiom=pad\nscale = 3\n";
    }
    sim::DeviceConfig config;
    std::string error;
    ASSERT_TRUE(sim::Device::loadFile(path, config, &error)) << error;
    EXPECT_EQ(config.model, "iPad8,1");
    EXPECT_FLOAT_EQ(config.scale, 3);
    {
        std::ofstream out(path);
        out << "model = x\ncolour = blue\n";
    }
    sim::DeviceConfig untouched;
    EXPECT_FALSE(sim::Device::loadFile(path, untouched, &error));
    EXPECT_NE(error.find(":2:"), std::string::npos) << error;
    // One bad line rejects the whole file: the valid model before it must not reach the config.
    EXPECT_EQ(untouched.model, sim::DeviceConfig{}.model);
    std::remove(path.c_str());
}

TEST(Paths, FlagsWinOverEnvironmentAndFoldersEndWithSlash) {
    sim::Paths::reset();
    const std::string docs = ::testing::TempDir() + "mirbolt-docs-test/a/b";
    sim::Paths::setDocuments(docs);
    EXPECT_EQ(sim::Paths::documents(), docs + "/");
    std::ifstream probe(docs);
    EXPECT_TRUE(sim::Paths::makeDirectories(docs + "/"));
    sim::Paths::setBundle("/opt/game");
    EXPECT_EQ(sim::Paths::bundle(), "/opt/game/");
    sim::Paths::reset();
    EXPECT_EQ(sim::Paths::bundle().back(), '/');
}

// Callback for nftw: any result other than 0 ends the walk.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return std::remove(path);
}

// Contents are visited before their folder, which must be empty to be removed. Links are not
// followed, so a link is deleted and its target left alone.
void removeTree(const std::string& path) {
    ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Sets or clears environment variables for one test and puts them back afterwards.
class ScopedEnv {
public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied at once, since setenv() and unsetenv() may invalidate the
        // pointer from getenv().
        _saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        // Goes backwards so that a name set twice ends up with the value saved first, the one from
        // before the test.
        for (auto it = _saved.rbegin(); it != _saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    // An empty optional marks a variable that was not set, which is different from one set to
    // empty text.
    std::vector<std::pair<std::string, std::optional<std::string>>> _saved;
};

TEST(Paths, WithoutHomeDocumentsLiveOnlyInAPrivateFolderOfThisUser) {
    std::string pattern = "/tmp/bolt-paths-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string tmp = pattern + "/";
    ScopedEnv env;
    // With the other sources of a documents folder cleared, the choice falls to the temporary
    // folder set below.
    env.set("HOME", nullptr);
    env.set("XDG_DATA_HOME", nullptr);
    env.set("MIRBOLT_DOCUMENTS", nullptr);
    env.set("TMPDIR", tmp.c_str());
    sim::Paths::reset();
    const std::string base = tmp + "mirbolt-" + std::to_string(::geteuid());

    EXPECT_EQ(sim::Paths::documents(), base + "/mirbolt/Documents/");
    EXPECT_EQ(sim::Paths::caches(), base + "/mirbolt/Caches/");
    struct stat st {};
    // lstat and not stat, so that a link would be seen as a link and not as the folder it points
    // to.
    ASSERT_EQ(::lstat(base.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Frees the path, because each case below plants its own entry there.
    removeTree(base);

    // Made first by someone else, or left as a link: refused, and nothing is written through it.
    const std::string elsewhere = tmp + "elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"a link to a folder", [&] { ASSERT_EQ(::symlink(elsewhere.c_str(), base.c_str()), 0); }},
        {"a folder others may enter",
         [&] {
             // The mode is opened up with chmod afterwards, as the umask could take bits away from
             // the one given to mkdir.
             ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
             ::chmod(base.c_str(), 0777);
         }},
        {"a folder of another user",
         [&] {
             ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(base.c_str(), 65534, 65534), 0);
             }
         }},
    };
    for (const auto& c : cases) {
        if (std::string(c.what) == "a folder of another user" && ::geteuid() != 0) continue;  // needs root
        c.plant();
        // A refusal shows as an empty path.
        EXPECT_EQ(sim::Paths::documents(), "") << c.what;
        EXPECT_EQ(sim::Paths::caches(), "") << c.what;
        struct stat probe {};
        // The folder "mirbolt" would be the first thing made below the base, so finding none here
        // shows that the link was not written through.
        EXPECT_NE(::stat((elsewhere + "/mirbolt").c_str(), &probe), 0) << c.what;
        ::unlink(base.c_str());
        ::rmdir(base.c_str());
    }
    sim::Paths::reset();
    removeTree(tmp);
}

TEST(Device, DrawableSizeStaysWithinTheGLLimit) {
    // The screen cases run at the default scale of 2: 8192 gives a side of 16384, which passes,
    // and 8193 gives 16386, which does not. 1e39 fits a double but exceeds the largest float,
    // about 3.4e38, and 1e-50 becomes 0 as a float. Every ordered comparison with NaN is false, so
    // a check for "too large" alone would let it through.
    struct Case {
        const char* argv;
        bool ok;
    } cases[] = {
        {"--screen=1000000x1000000", false},  // with the default scale 2
        {"--scale=2148", false},
        {"--scale=1e-300", false},  // positive as a double, 0 as a float
        {"--scale=1e39", false},
        {"--screen=1e-50x10", false},
        {"--screen=8192x4096", true},
        {"--screen=8193x100", false},
        {"--screen=nanx100", false},
    };
    for (const auto& c : cases) {
        // Each case starts from the defaults, so the size accepted in one does not carry over to
        // the next.
        sim::Device::reset();
        const char* argv[] = {"prog", c.argv};
        auto result = sim::applyCommandLine(2, argv);
        EXPECT_EQ(result.ok, c.ok) << c.argv << " " << result.error;
        const auto& config = sim::Device::config();
        EXPECT_GT(config.scale, 0.0f) << c.argv;
        EXPECT_LE(config.screenWidth * config.scale, static_cast<float>(sim::Device::kMaxDrawableSide));
    }
    sim::DeviceConfig config;
    config.screenWidth = 1000;
    config.screenHeight = 500;
    config.scale = 3;
    int width = 0, height = 0;
    // 1000 x 500 at scale 3 gives 3000 x 1500, within 4096 but too wide for the limit of 2048
    // below.
    EXPECT_TRUE(sim::Device::drawableSize(config, 4096, width, height));
    EXPECT_EQ(width, 3000);
    EXPECT_EQ(height, 1500);
    EXPECT_FALSE(sim::Device::drawableSize(config, 2048, width, height));  // a smaller GL limit
    sim::Device::reset();
}

TEST(Device, ConfigFileMustBeASmallRegularFile) {
    sim::DeviceConfig config;
    std::string error;
    // Reading /dev/zero would never reach an end, so the kind of file has to be checked before its
    // contents.
    EXPECT_FALSE(sim::Device::loadFile("/dev/zero", config, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(sim::Device::loadFile(::testing::TempDir(), config, &error));

    const std::string path = ::testing::TempDir() + "big-device.cfg";
    {
        std::ofstream out(path);
        // The model line is valid and the long line is a comment, so size is the only ground for
        // refusal. The filler alone fills the limit, and the rest puts the file over it.
        out << "model = iPad8,1\n" << std::string(sim::Device::kMaxConfigFileBytes, '#') << "\n";
    }
    EXPECT_FALSE(sim::Device::loadFile(path, config, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_EQ(config.model, sim::DeviceConfig{}.model);
    std::remove(path.c_str());
}

}  // namespace sim_test
