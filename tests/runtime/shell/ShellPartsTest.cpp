// The shell's rules that need no running client: the orientation the project configuration allows,
// the status bar by device model, and what of an opened link reaches the scripts.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "LaunchConfig.h"
#include "RootViewController.h"
#include "UrlQuery.h"
#include "bolt/foundation/Log.h"
#include "tests/foundation/FileTestFolders.h"

namespace mirbolt {
namespace shell_parts_test {

using bolt::file_test_folders::TempFolders;
using Orientation = sim::InterfaceOrientation;

// Collects the log lines written while it lives.
class LogLines : public bolt::LogListener {
public:
    LogLines() { bolt::addLogListener(this); }
    ~LogLines() override { bolt::removeLogListener(this); }
    void logLine(const char* line, std::size_t length) override { text.append(line, length); }
    std::string text;
};

class LaunchConfigTest : public ::testing::Test {
protected:
    void SetUp() override { LaunchConfig::reset(); }
    void TearDown() override { LaunchConfig::reset(); }
};

// "init_cfg"."isLandscape" as a JSON boolean decides the orientations; anything else leaves the
// landscape default, and only a file that does not parse is reported.
TEST_F(LaunchConfigTest, TheConfigurationDecidesTheOrientations) {
    struct Case {
        const char* name;
        const char* json;  // null: no config.json
        bool landscape;
        bool logged;
    };
    for (const Case& c : {
             Case{"portrait", R"({"init_cfg": {"isLandscape": false, "other": 1}})", false, false},
             Case{"landscape", R"({"init_cfg": {"isLandscape": true}})", true, false},
             Case{"missing key", R"({"init_cfg": {}})", true, false},
             Case{"a string", R"({"init_cfg": {"isLandscape": "false"}})", true, false},
             Case{"a number", R"({"init_cfg": {"isLandscape": 0}})", true, false},
             Case{"init_cfg not an object", R"({"init_cfg": [false]})", true, false},
             Case{"an array at the top", R"([{"init_cfg": {"isLandscape": false}}])", true, false},
             Case{"empty", "", true, false},
             Case{"broken", R"({"init_cfg": {"isLandscape": false)", true, true},
             Case{"no file", nullptr, true, false},
         }) {
        SCOPED_TRACE(c.name);
        TempFolders folders;
        if (c.json) TempFolders::write(folders.bundle + "config.json", c.json);
        LaunchConfig::reset();
        LogLines log;
        RootViewController controller;
        EXPECT_EQ(LaunchConfig::getInstance()->isLandscape(), c.landscape);
        EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(Orientation::LandscapeLeft), c.landscape);
        EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(Orientation::LandscapeRight),
                  c.landscape);
        EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(Orientation::Portrait), !c.landscape);
        EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(Orientation::PortraitUpsideDown),
                  !c.landscape);
        // Whatever the rule, the supported mask is portrait only and the view never turns itself.
        EXPECT_EQ(controller.supportedInterfaceOrientations(), 2);
        EXPECT_FALSE(controller.shouldAutorotate());
        EXPECT_EQ(log.text.find("read json file " + folders.bundle + "config.json failed because of ") !=
                      std::string::npos,
                  c.logged)
            << log.text;
    }
}

// The file is read once, on first use: a later change takes effect on the next run only.
TEST_F(LaunchConfigTest, TheFileIsReadOnce) {
    TempFolders folders;
    TempFolders::write(folders.bundle + "config.json", R"({"init_cfg": {"isLandscape": false}})");
    EXPECT_FALSE(LaunchConfig::getInstance()->isLandscape());
    TempFolders::write(folders.bundle + "config.json", R"({"init_cfg": {"isLandscape": true}})");
    EXPECT_FALSE(LaunchConfig::getInstance()->isLandscape());
}

TEST(RootViewControllerTest, TheStatusBarShowsOnlyOnTheNotchedModels) {
    for (const char* shown : {"iPhone10,3", "iPhone10,6"})
        EXPECT_FALSE(RootViewController::statusBarHiddenOnModel(shown)) << shown;
    for (const char* hidden :
         {"iPhone10,2", "iPhone10,4", "iPhone11,2", "iPad8,1", "x86_64", "", "iPhone10,3 "})
        EXPECT_TRUE(RootViewController::statusBarHiddenOnModel(hidden)) << hidden;
}

TEST(UrlQueryTest, OnlyTheGamesSchemeIsItsOwn) {
    struct Case {
        const char* url;
        bool game;
        const char* query;
    };
    for (const Case& c : {Case{"MirboltGame://open?type=2&id=881", true, "type=2&id=881"},
                          Case{"mirboltgame:?type=2#top", true, "type=2"}, Case{"MIRBOLTGAME://", true, ""},
                          Case{"https://example.com/?type=2&id=881", false, "type=2&id=881"},
                          Case{"MirboltGames://open?type=2", false, "type=2"},
                          Case{"fb204917365508821://authorize", false, ""}, Case{"MirboltGame", false, ""},
                          Case{"", false, ""}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isGameUrl(c.url), c.game);
        EXPECT_EQ(urlQuery(c.url), c.query);
    }
    EXPECT_EQ(urlScheme("MirboltGame://open"), "MirboltGame");
}

TEST(UrlQueryTest, TheQueryIsSplitDecodedAndChecked) {
    using Values = std::map<std::string, std::string>;
    const std::string longValue(kMaxUrlValueBytes + 1, 'x');
    const std::string longestValue(kMaxUrlValueBytes, 'x');
    struct Case {
        std::string query;
        Values values;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"type=2&id=881&platform=Line", {{"type", "2"}, {"id", "881"}, {"platform", "Line"}}},
             // A part without "=" is skipped; text after a second "=" is dropped; the later key wins.
             {"flag&a=b=c&id=1&id=2", {{"a", "b"}, {"id", "2"}}},
             {"=x&empty=&&type=3", {{"type", "3"}}},
             // Percent-escapes are decoded, in either letter case, in keys and values.
             {"platform=Line%2BPlus&na%6De=%e6%97%a5", {{"platform", "Line+Plus"}, {"name", "\xe6\x97\xa5"}}},
             // A broken escape, a decoded control character or space: that part only is left out.
             {"a=%4&b=%zz&c=%&d=ok", {{"d", "ok"}}},
             {"a=x%0Ay&b=%00&c=x%20y&d=%7F&e=fine", {{"e", "fine"}}},
             {"id=" + longValue + "&type=2", {{"type", "2"}}},
             {"id=" + longestValue, {{"id", longestValue}}},
             {std::string(kMaxUrlValueBytes + 1, 'k') + "=1&type=2", {{"type", "2"}}},
             // A query past the limit gives nothing at all.
             {"type=2&pad=" + std::string(kMaxUrlQueryBytes, 'p'), {}},
             {"", {}},
         }) {
        SCOPED_TRACE(c.query.substr(0, 60));
        EXPECT_EQ(parseUrlQuery(c.query), c.values);
    }
}

}  // namespace shell_parts_test
}  // namespace mirbolt
