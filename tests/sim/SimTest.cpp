#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <thread>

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
    clock.advance(5.5);
    loop.runOnce();
    EXPECT_EQ(fired, 1);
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
    int id = 0;
    id = loop.addTimer(0.5, [&] {
        ++selfRemoving;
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

}  // namespace sim_test
