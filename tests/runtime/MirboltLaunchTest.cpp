// The client launched on a bundle of our own: what its first script does decides whether the frame
// loop starts, and what the client reports; the life-cycle scripts run around the loop's stop and
// restart; a game that ends its director ends the run, and no script can take the run's own end
// (frame limit, termination signal) away.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "tests/scripting/support/ScriptFileFixtures.h"

namespace bolt {
namespace mirbolt_launch_test {

struct LaunchRun {
    int status = -1;
    std::string out;
    std::string err;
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

// Whether a line of the text starts with "error: " and holds the needle.
bool hasErrorLine(const std::string& text, const std::string& needle) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("error: ", 0) == 0 && contains(line, needle)) return true;
    return false;
}

class MirboltLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mirbolt-launch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    // The client on the bundle `bundle` (a folder under the scratch folder); arguments are ours.
    // A run that does not end by itself is stopped after `limitSeconds` (its status is then not 0).
    // `shell` goes before the command, in the shell that starts it (limits of the process).
    LaunchRun run(const std::string& bundle, const std::string& arguments, int limitSeconds = 0,
                  const std::string& shell = "") {
        LaunchRun r;
        const std::string errFile = dir + "/stderr.txt";
        const std::string limit =
            limitSeconds > 0 ? "timeout -s KILL " + std::to_string(limitSeconds) + " " : std::string();
        const std::string command = shell + limit + std::string(MIRBOLT_PROGRAM) + " --bundle=" + dir + "/" +
                                    bundle + " --documents=" + dir + "/Documents --screenshot " + dir +
                                    "/shot.png " + arguments + " 2>" + errFile;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return r;
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
        const int status = pclose(pipe);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = readFile(errFile);
        return r;
    }
    std::string dir;
};

TEST_F(MirboltLaunchTest, TheFirstScriptDecidesWhetherTheFrameLoopStarts) {
    struct Case {
        const char* name;
        const std::string* script;  // null: no main.lua at all
        int status;
        const char* reported;  // on standard error; empty when the run goes well
    };
    const char* scene =
        "local s = bt.Scene:create() s:setName('one') bt.Director:getInstance():runWithScene(s)\n";
    const std::string returnsNothing = std::string(scene) + "release_print('first script ran')\n";
    const std::string returnsTrue = std::string(scene) + "return true\n";
    const std::string errors = "error('the board is missing')\n";
    const std::string badSyntax = "local = 1\n";
    const std::string returnsSeven = std::string(scene) + "return 7\n";
    const std::string returnsZero = std::string(scene) + "return 0\n";
    // A call that fails and says so in the log is the script's to judge: it goes on and runs.
    const std::string refusedArchive = std::string(scene) +
                                       "assert(bt.LuaLoadChunksFromZIP('src/notzip.zip') == false)\n"
                                       "release_print('first script ran')\n";
    // Enciphered with the client's default key and signature, and with another key.
    const std::string enciphered = script_test::encipher(returnsNothing, "trumovasal", "mirbolt");
    const std::string otherKey = script_test::encipher(returnsNothing, "not-the-key", "mirbolt");
    for (const Case& c : {
             Case{"nothing", &returnsNothing, 0, ""},
             Case{"refused-archive", &refusedArchive, 0, ""},
             Case{"zero", &returnsZero, 0, ""},
             Case{"true", &returnsTrue, 1, "main.lua answered 1, so the launch stopped"},
             Case{"seven", &returnsSeven, 1, "main.lua answered 7, so the launch stopped"},
             Case{"error", &errors, 1, "the board is missing"},
             Case{"syntax", &badSyntax, 1, "launch failed: src/ignore_update/main.lua"},
             Case{"missing", nullptr, 1, "launch failed: src/ignore_update/main.lua: not found"},
             Case{"enciphered", &enciphered, 0, ""},
             Case{"other-key", &otherKey, 1, "main.lua: cannot decipher the script file"},
         }) {
        SCOPED_TRACE(c.name);
        const std::string bundle = std::string("bundle-") + c.name;
        ::mkdir((dir + "/" + bundle).c_str(), 0755);
        if (c.script) writeFile(dir + "/" + bundle + "/src/ignore_update/main.lua", *c.script);
        if (c.script == &refusedArchive) writeFile(dir + "/" + bundle + "/src/notzip.zip", "not an archive");
        if (c.script == &enciphered || c.script == &otherKey) {
            ASSERT_EQ(readFile(dir + "/" + bundle + "/src/ignore_update/main.lua").substr(0, 7), "mirbolt");
        }
        const LaunchRun r = run(bundle, "--frames 3");
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        if (c.status == 0) {
            EXPECT_TRUE(contains(r.out, "ran 3 frames")) << r.out;
            EXPECT_TRUE(contains(r.out, "scenes entered: one")) << r.out;
            if (c.script == &returnsNothing || c.script == &enciphered || c.script == &refusedArchive) {
                EXPECT_TRUE(contains(r.out, "[LUA-print] first script ran")) << r.out;
            }
            if (c.script == &refusedArchive) {
                EXPECT_TRUE(contains(r.out + r.err, "not a script archive")) << r.out << r.err;
            } else {
                EXPECT_TRUE(r.err.empty()) << r.err;
            }
        } else {
            // No frame was drawn: no summary, and the reason with the file on standard error.
            EXPECT_FALSE(contains(r.out, "frames on the")) << r.out;
            EXPECT_TRUE(contains(r.err, "error: mirbolt: ")) << r.err;
            EXPECT_TRUE(contains(r.err, c.reported)) << r.err;
        }
    }
}

// The Documents folder comes before the bundle, so an updated script there wins; the background
// script runs while the loop still runs, the foreground script before it starts again.
TEST_F(MirboltLaunchTest, SearchPathsAndLifeCycleScripts) {
    const std::string bundle = dir + "/bundle";
    writeFile(bundle + "/src/ignore_update/main.lua",
              "local s = bt.Scene:create() s:setName('bundled') bt.Director:getInstance():runWithScene(s)\n"
              "release_print('from ' .. require('which'))\n");
    writeFile(bundle + "/src/which.lua", "return 'the bundle'\n");
    writeFile(dir + "/Documents/src/which.lua", "return 'the documents'\n");
    writeFile(bundle + "/src/app_delegate/ApplicationDidEnterBackground.lua",
              "release_print('background script at ' .. bt.Director:getInstance():getTotalFrames())\n");
    writeFile(bundle + "/src/app_delegate/ApplicationWillEnterForeground.lua",
              "release_print('foreground script at ' .. bt.Director:getInstance():getTotalFrames())\n");
    const LaunchRun r = run("bundle", "--frames 20 --background 5,0.5");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "[LUA-print] from the documents")) << r.out;
    const std::size_t background = r.out.find("[LUA-print] background script at 5");
    const std::size_t stopped = r.out.find("in the background after 5 frames; the frame loop stopped");
    const std::size_t foreground = r.out.find("[LUA-print] foreground script at 5");
    const std::size_t restarted = r.out.find("back in the foreground after 5 frames; the frame loop runs");
    ASSERT_NE(background, std::string::npos) << r.out;
    ASSERT_NE(stopped, std::string::npos) << r.out;
    ASSERT_NE(foreground, std::string::npos) << r.out;
    ASSERT_NE(restarted, std::string::npos) << r.out;
    EXPECT_LT(background, stopped);
    EXPECT_LT(stopped, foreground);
    EXPECT_LT(foreground, restarted);
    EXPECT_TRUE(contains(r.out, "ran 20 frames")) << r.out;
}

// Links another application opens reach the script's handler through the game manager: only the
// game's own scheme, with its query percent-decoded; a part that cannot be trusted is left out.
TEST_F(MirboltLaunchTest, OpenedLinksReachTheScriptsHandler) {
    // The handler hears the type and platform; the "type id" text the manager keeps is read after.
    writeFile(dir + "/bundle/src/ignore_update/main.lua",
              "local s = bt.Scene:create() s:setName('links') bt.Director:getInstance():runWithScene(s)\n"
              "local function kept() return select(2, LuaObjcBridge.callStaticMethod('SDKGameManager', "
              "'getSchemeUrlParams', nil)) end\n"
              "LuaObjcBridge.callStaticMethod('SDKGameManager', 'setSchemeUrlInGameCallbcak', {funCallback = "
              "function(t) release_print('link: ' .. t.shareScene .. ' via ' .. t.shareType) end})\n"
              "local last = kept()\n"
              "s:scheduleUpdateWithPriorityLua(function() if kept() ~= last then last = kept() "
              "release_print('kept ' .. last) end end, 0)\n");
    const LaunchRun r = run("bundle",
                            "--frames 5 --open-url 'https://example.com/?type=9&id=1&platform=Web' "
                            "--open-url 'mirboltgame://open?type=2&id=88%31&platform=Line%2BPlus&x=%0A' "
                            "--open-url 'MirboltGame://open?id=7&platform=Line' "
                            "--open-url 'MirboltGame://open?type=3&id=a%20b&platform=Line'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::size_t first = r.out.find("[LUA-print] link: 2 via Line+Plus\n");
    const std::size_t second = r.out.find("[LUA-print] link: 0 via Line\n", first);
    // An id with a space is left out, so the type goes as 0 and the id as the placeholder.
    const std::size_t third = r.out.find("[LUA-print] kept 0 (null)\n", second);
    EXPECT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(second, std::string::npos) << r.out;
    EXPECT_NE(third, std::string::npos) << r.out;
    EXPECT_FALSE(contains(r.out, "via Web")) << r.out;
    EXPECT_TRUE(
        contains(r.err, "warning: mirbolt: a link of another scheme than MirboltGame is not acted on"))
        << r.err;
    EXPECT_TRUE(contains(r.out, "ran 5 frames")) << r.out;
}

// On systems before 9.0 an opened URL comes with the opening application: the social network's SDK
// is asked first, then the sign-in service, whose redirect ends the sign-in the script started.
TEST_F(MirboltLaunchTest, OnOlderSystemsTheSignInRedirectComesBackAsAnOpenedURL) {
    writeFile(dir + "/bundle/src/ignore_update/main.lua",
              "local s = bt.Scene:create() bt.Director:getInstance():runWithScene(s)\n"
              "LuaObjcBridge.callStaticMethod('SDKGameManager', 'gpLogin', {callback = function(t) "
              "release_print('signed in ' .. t.retCode .. ' ' .. t.idToken) end})\n");
    writeFile(dir + "/device.cfg", "system_version = 8.4\n");
    // The sign-in service's redirect scheme is the shipped client identifier, reversed.
    const LaunchRun r = run("bundle",
                            "--frames 5 --device-config=" + dir + "/device.cfg --open-url "
                            "'com.googleusercontent.apps.4419262837051-wz7hmu3kxpbrq6sdf0yge1ltnavc48ij:/oauth2redirect"
                            "?id_token=IDT42'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "[LUA-print] signed in 0 IDT42\n")) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "URL scheme:com.googleusercontent.apps.")) << "handleUrl: saw it first";
}

// A mono 16-bit WAV of a 440 Hz tone.
std::string toneWav(double seconds) {
    const int rate = 44100;
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::string data;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(0.5 * 32767 * std::sin(2 * M_PI * 440 * i / rate));
        data += static_cast<char>(v & 0xff);
        data += static_cast<char>((v >> 8) & 0xff);
    }
    auto u32 = [](uint32_t n) {
        return std::string{char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff), char(n >> 24)};
    };
    auto u16 = [](uint16_t n) { return std::string{char(n & 0xff), char(n >> 8)}; };
    return "RIFF" + u32(36 + static_cast<uint32_t>(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
           u32(rate) + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(static_cast<uint32_t>(data.size())) +
           data;
}

uint32_t le32(const std::string& bytes, std::size_t at) {
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(bytes[at + i]);
    return n;
}

// The sound mix of a run is a complete WAV file only when the audio devices were closed before the
// process ended: its RIFF and data sizes are written then (until then they read 0xffffffff), and
// OpenAL complains at exit about devices left open. Each audio engine has a device of its own:
// the simple audio engine's music and effect, the audio engine's sound, and both at once; in runs
// that end normally and in one whose first script fails after starting the sounds. With one device
// the sizes are exactly the file's; two devices write the one file side by side, so there each
// size is that of the device closed last and lies within the file.
TEST_F(MirboltLaunchTest, TheAudioDevicesAreClosedAtExit) {
    const std::string scene = "local s = bt.Scene:create() bt.Director:getInstance():runWithScene(s)\n";
    const std::string simple =
        "local simple = bt.SimpleAudioEngine:getInstance()\n"
        "simple:playBackgroundMusic('res/tone.wav', true)\n"
        "simple:playEffect('res/tone.wav')\n";
    const std::string engine = "assert(btexp.AudioEngine:play2d('res/tone.wav', true) >= 0)\n";
    const std::string fail = "error('the board is missing')\n";
    struct Case {
        const char* name;
        std::string script;
        int status;
        bool oneDevice;
    };
    for (const Case& c :
         {Case{"simple", scene + simple, 0, true}, Case{"engine", scene + engine, 0, true},
          Case{"both", scene + simple + engine, 0, false}, Case{"failed", scene + simple + fail, 1, true}}) {
        SCOPED_TRACE(c.name);
        const std::string bundle = std::string("bundle-") + c.name;
        writeFile(dir + "/" + bundle + "/res/tone.wav", toneWav(1.0));
        writeFile(dir + "/" + bundle + "/src/ignore_update/main.lua", c.script);
        const std::string mix = dir + "/" + bundle + "-mix.wav";
        const LaunchRun r = run(bundle, "--frames 30 --audio-wav " + mix);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_FALSE(contains(r.err, "not closed")) << r.err;
        const std::string wav = readFile(mix);
        ASSERT_GE(wav.size(), 44u);
        ASSERT_EQ(wav.substr(0, 4), "RIFF");
        ASSERT_EQ(wav.substr(8, 4), "WAVE");
        const uint32_t riff = le32(wav, 4);
        if (c.oneDevice) {
            EXPECT_EQ(riff, wav.size() - 8);
        } else {
            EXPECT_LE(riff, wav.size() - 8);
        }
        std::size_t at = 12;
        bool data = false;
        while (at + 8 <= wav.size()) {
            const uint32_t length = le32(wav, at + 4);
            ASSERT_LE(length, wav.size() - at - 8) << "chunk " << wav.substr(at, 4);
            if (wav.compare(at, 4, "data") == 0) {
                data = true;
                if (c.oneDevice) EXPECT_EQ(length, wav.size() - at - 8);
                EXPECT_EQ(length % 4, 0u);  // whole stereo 16-bit frames
                EXPECT_EQ(riff, at + length);
                break;
            }
            at += 8 + length;
        }
        EXPECT_TRUE(data);
    }
}

// The sound mix's file is checked before the run as the screenshot's is, and every run that starts
// writes it: one that plays nothing leaves a whole WAV of silence, recorded in real time from the
// start, so no longer than the run. A name that is not a regular file is refused before the run;
// a write that fails during the run (here a file size limit) fails the run.
TEST_F(MirboltLaunchTest, TheAudioMixIsWrittenForEveryRunOrTheRunFails) {
    writeFile(dir + "/quiet/src/ignore_update/main.lua",
              "bt.Director:getInstance():runWithScene(bt.Scene:create())\n");
    const std::string mix = dir + "/mix.wav";
    const auto started = std::chrono::steady_clock::now();
    LaunchRun r = run("quiet", "--frames 30 --audio-wav " + mix);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string wav = readFile(mix);
    ASSERT_GE(wav.size(), 44u) << r.err;
    ASSERT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    const std::size_t data = wav.find("data", 12);
    ASSERT_NE(data, std::string::npos);
    const uint32_t length = le32(wav, data + 4);
    EXPECT_EQ(data + 8 + length, wav.size());
    // 44.1 kHz, stereo, 16 bits: 176,400 bytes a second. Silence may carry the mixer's dither.
    EXPECT_GT(length, 0u);
    EXPECT_LE(length / 176400.0, seconds);
    int loudest = 0;
    for (std::size_t at = data + 8; at + 1 < wav.size(); at += 2) {
        const auto sample = int16_t(uint16_t(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8));
        loudest = std::max(loudest, std::abs(int(sample)));
    }
    EXPECT_LE(loudest, 2);

    ASSERT_EQ(::mkfifo((dir + "/fifo.wav").c_str(), 0644), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    for (const Case& c :
         {Case{dir, "exists and is not a regular file"}, Case{"/dev/full", "is not a regular file"},
          Case{dir + "/fifo.wav", "is not a regular file"},
          Case{dir + "/missing/mix.wav", "folder " + dir + "/missing does not exist"}}) {
        SCOPED_TRACE(c.path);
        r = run("quiet", "--frames 2 --audio-wav " + c.path);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, "error: mirbolt: the audio mix")) << r.err;
        EXPECT_TRUE(contains(r.err, c.reason)) << r.err;
        EXPECT_FALSE(contains(r.out, "ran ")) << "refused before the run";
    }

    // Writes past 8 KB fail (with the signal ignored, as a full disk fails them).
    std::remove(mix.c_str());
    r = run("quiet", "--frames 30 --audio-wav " + mix, 0, "trap '' XFSZ; ulimit -f 16; ");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "error: mirbolt: the audio mix " + mix + " was not written whole")) << r.err;
}

// The game ends its director (end, or popping its last scene) from a script timer's third call,
// on the fourth frame (a timer's clock starts on its first frame): the run ends with that frame as
// it would at a frame limit, with the summary, the last frame and a clean exit; the
// director's teardown runs once, and nothing reaches for the director or its view after it.
TEST_F(MirboltLaunchTest, TheGameEndingItsDirectorEndsTheRun) {
    struct Case {
        const char* name;
        const char* ending;  // what the scheduled function calls on its third call
    };
    for (const Case& c : {Case{"end", "d['end'](d)"}, Case{"pop-last", "d:popScene()"},
                          Case{"pop-to-level-0", "d:popToSceneStackLevel(0)"}}) {
        SCOPED_TRACE(c.name);
        const std::string bundle = std::string("bundle-") + c.name;
        writeFile(dir + "/" + bundle + "/src/ignore_update/main.lua",
                  std::string("local d = bt.Director:getInstance()\n"
                              "local s = bt.Scene:create() s:setName('only') d:runWithScene(s)\n"
                              "s:registerScriptHandler(function(e)\n"
                              "  if e == 'exit' then release_print('scene exits') end\n"
                              "end)\n"
                              "local frames = 0\n"
                              "d:getScheduler():scheduleScriptFunc(function()\n"
                              "  frames = frames + 1\n"
                              "  if frames == 3 then ") +
                      c.ending + " end\nend, 0, false)\n");
        std::remove((dir + "/shot.png").c_str());
        const LaunchRun r = run(bundle, "--frames 30", 120);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, "ran 4 frames on the virtual clock")) << r.out;
        EXPECT_TRUE(contains(r.out, "ended by the game")) << r.out;
        EXPECT_TRUE(contains(r.out, "last frame saved to")) << r.out;
        EXPECT_TRUE(contains(r.out, "scenes entered: only")) << r.out;
        EXPECT_EQ(r.out.find("[LUA-print] scene exits"), r.out.rfind("[LUA-print] scene exits")) << r.out;
        EXPECT_TRUE(contains(r.out, "[LUA-print] scene exits")) << r.out;
        EXPECT_FALSE(contains(r.err, "ERROR: AddressSanitizer")) << r.err;
        struct stat shot {};
        EXPECT_EQ(::stat((dir + "/shot.png").c_str(), &shot), 0);
    }
}

// A script that removes every event listener takes nothing from the run's own control: the frame
// limit still ends the run, and so does a termination signal (the script sends it to the client).
TEST_F(MirboltLaunchTest, RemovingEveryListenerLeavesTheRunsEnd) {
    const char* scene =
        "local d = bt.Director:getInstance()\n"
        "local s = bt.Scene:create() s:setName('bare') d:runWithScene(s)\n"
        "d:getEventDispatcher():removeAllEventListeners()\n";
    writeFile(dir + "/bundle-limit/src/ignore_update/main.lua", scene);
    const LaunchRun limited = run("bundle-limit", "--frames 10", 120);
    EXPECT_EQ(limited.status, 0) << limited.out << limited.err;
    EXPECT_TRUE(contains(limited.out, "ran 10 frames")) << limited.out;

    writeFile(dir + "/bundle-signal/src/ignore_update/main.lua",
              std::string(scene) +
                  "local frames = 0\n"
                  "d:getScheduler():scheduleScriptFunc(function()\n"
                  "  frames = frames + 1\n"
                  "  if frames == 5 then os.execute('kill -TERM $PPID') end\n"
                  "end, 0, false)\n");
    const LaunchRun signalled = run("bundle-signal", "--frames 100000", 120);
    EXPECT_EQ(signalled.status, 0) << signalled.out << signalled.err;
    EXPECT_TRUE(contains(signalled.out, "ended by the user")) << signalled.out;
    EXPECT_TRUE(contains(signalled.out, "last frame saved to")) << signalled.out;
}

// A game that stops its own frames (it sends itself to the background, or stops the animation)
// takes nothing from the run's control either: the frame times go on counting toward the limit,
// and a termination signal ends the run without waiting for a frame.
TEST_F(MirboltLaunchTest, TheRunEndsWhileTheGameHasStoppedItsFrames) {
    struct Case {
        const char* name;
        const char* stop;       // what the script timer calls on its third call (the fourth frame)
        const char* arguments;  // the run's limit
        const char* expected;   // in the summary
    };
    const Case cases[] = {
        {"background-limit", "bt.Application:getInstance():onEnterBackground()", "--frames 10",
         "ran 4 frames and 6 frame times with frames stopped on the virtual clock"},
        {"stop-signal", "d:stopAnimation() os.execute('kill -TERM $PPID')", "--frames 100000",
         "ended by the user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bundle = std::string("bundle-") + c.name;
        writeFile(dir + "/" + bundle + "/src/ignore_update/main.lua",
                  std::string("local d = bt.Director:getInstance()\n"
                              "d:runWithScene(bt.Scene:create())\n"
                              "local frames = 0\n"
                              "d:getScheduler():scheduleScriptFunc(function()\n"
                              "  frames = frames + 1\n"
                              "  if frames == 3 then ") +
                      c.stop + " end\nend, 0, false)\n");
        // Before the run's control was its own, such a run never ended: it is killed at the limit.
        const LaunchRun r = run(bundle, c.arguments, 60);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, c.expected)) << r.out;
        EXPECT_TRUE(contains(r.out, "last frame saved to")) << r.out;
    }
}

// The run taps only the node the command line names, only once, and only after the node has shown
// for the seconds asked: a game of its own with a node named "tile0" gets no touch it did not ask
// for. A bad --tap is refused before anything runs.
TEST_F(MirboltLaunchTest, TheRunTapsOnlyTheNodeItIsAskedTo) {
    writeFile(dir + "/bundle/src/ignore_update/main.lua",
              "local d = bt.Director:getInstance()\n"
              "d:getOpenGLView():setDesignResolutionSize(960, 640, 2)\n"
              "local s = bt.Scene:create()\n"
              "for i, name in ipairs({'tile0', 'other box'}) do\n"
              "  local box = bt.LayerColor:create({r = 200, g = 0, b = 0, a = 255}, 100, 100)\n"
              "  box:setPosition(i * 200, 100)\n"
              "  box:setName(name)\n"
              "  s:addChild(box)\n"
              "end\n"
              "local touches = bt.EventListenerTouchOneByOne:create()\n"
              "touches:registerScriptHandler(function(t)\n"
              "  local p = t:getLocation()\n"
              "  release_print(string.format('touched at %.0f %.0f after %d frames', p.x, p.y,\n"
              "    d:getTotalFrames()))\n"
              "  return true\n"
              "end, 40)\n"
              "d:getEventDispatcher():addEventListenerWithSceneGraphPriority(touches, s)\n"
              // A node that shows for a few frames and leaves long before the run ends.
              "local brief = bt.Node:create()\n"
              "brief:setName('brief')\n"
              "s:addChild(brief)\n"
              "local entry\n"
              "entry = d:getScheduler():scheduleScriptFunc(function()\n"
              "  if d:getTotalFrames() >= 6 then\n"
              "    brief:removeFromParent()\n"
              "    d:getScheduler():unscheduleScriptEntry(entry)\n"
              "  end\n"
              "end, 0, false)\n"
              "d:runWithScene(s)\n");
    struct Case {
        const char* arguments;
        int status;
        const char* expected;  // on standard output, or standard error for a refused line
        const char* absent;
        const char* warning;  // why no tap was sent: the one line on standard error
    };
    const Case cases[] = {
        {"--frames 40", 0, "touches: 0 taps sent", "touched at", nullptr},
        {"--frames 40 --tap tile0", 0, "touched at 250 150 after 1", "touched at 450", nullptr},
        {"--frames 40 --tap 'other box',0.5", 0, "touched at 450 150 after 3", "touched at 250", nullptr},
        {"--frames 20 --tap 'other box',0.5", 0, "touches: 0 taps sent", "touched at",
         "warning: --tap: the run ended before the tap on \"other box\" was due (0.5 s of game time after it "
         "showed); no tap was sent\n"},
        {"--frames 40 --tap brief,0.5", 0, "touches: 0 taps sent", "touched at",
         "warning: --tap: the node named \"brief\" left the running scene 0.0833333 s of game time after it "
         "showed, before its tap was due (0.5 s); no tap was sent\n"},
        {"--frames 40 --tap no-such-node", 0, "touches: 0 taps sent", "touched at",
         "warning: --tap: no node named \"no-such-node\" showed during the run; the last scene's named nodes: "
         "\"tile0\", \"other box\"\n"},
        {"--frames 40 --tap", 2, "--tap needs a node name", "ran 40 frames", nullptr},
        {"--frames 40 --tap ,1", 2, "--tap needs a node name", "ran 40 frames", nullptr},
        {"--frames 40 --tap tile0,", 2, "--tap needs a node name", "ran 40 frames", nullptr},
        {"--frames 40 --tap tile0,61", 2, "--tap needs a node name", "ran 40 frames", nullptr},
        {"--frames 40 --tap tile0,nan", 2, "--tap needs a node name", "ran 40 frames", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const LaunchRun r = run("bundle", c.arguments);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_TRUE(contains(c.status == 0 ? r.out : r.err, c.expected)) << r.out << r.err;
        EXPECT_FALSE(contains(r.out, c.absent)) << r.out;
        if (contains(r.out, "touched at")) EXPECT_TRUE(contains(r.out, "touches: 1 tap sent")) << r.out;
        if (c.status == 0) EXPECT_EQ(r.err, c.warning ? c.warning : "");
    }
}

// Work a native service still has open when the run ends ends with it, unanswered: a photo
// picker waiting for the player (it owns itself until it answers), a voice recording and a store
// request for products. Under the sanitizer build whatever stayed behind is reported as a leak
// and fails the run.
TEST_F(MirboltLaunchTest, OpenServiceRequestsEndWithTheRun) {
    writeFile(
        dir + "/bundle/src/ignore_update/main.lua",
        "bt.Director:getInstance():runWithScene(bt.Scene:create())\n"
        "local call = LuaObjcBridge.callStaticMethod\n"
        "local function answered(t) release_print('answered') end\n"
        "for _, how in ipairs({'openLocalPic', 'openLocalPicByClub'}) do\n"
        "  call('ChangeHeadUtil', how, {playerId = '42', headPath = '', funCallback = answered})\n"
        "end\n"
        "call('AudioRecordManager', 'initAudioManager', nil)\n"
        "local _, recording = call('AudioRecordManager', 'startRecord', {playerId = 'p', voicePath = ''})\n"
        "bt.Store:sharedStore():loadProducts({'gems'}, answered)\n"
        "release_print('open: recording ' .. tostring(recording))\n");
    const LaunchRun r = run("bundle", "--frames 5");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "[LUA-print] open: recording 1")) << r.out;
    EXPECT_TRUE(contains(r.out, "ran 5 frames")) << r.out;
    EXPECT_FALSE(contains(r.out, "answered")) << r.out;
    EXPECT_FALSE(contains(r.err, "LeakSanitizer")) << r.err;
}

// A termination signal that comes while a script call runs on stops the call: the run ends as the
// user asked, at once, rather than when something kills the client. A script's own pcall cannot
// keep it running, nor can a loop in a coroutine made before the request, a loop that clears the
// debug hook or an xpcall message handler that loops; a stopped first script is a launch that
// failed. The signal comes from the script itself: at once, or from a shell left behind, while the
// loop already runs.
TEST_F(MirboltLaunchTest, ATerminationSignalStopsAScriptCallThatRunsOn) {
    struct Case {
        const char* name;
        std::string script;
        int status;
        const char* reported;  // on standard output or standard error
    };
    const std::string scene =
        "local d = bt.Director:getInstance()\n"
        "d:runWithScene(bt.Scene:create())\n";
    // Runs `loop` once, in a scheduler callback of the second frame, a second after the request
    // has been set off.
    const auto inTimer = [&](const std::string& before, const std::string& loop) {
        return scene + before +
               "local frames = 0\n"
               "d:getScheduler():scheduleScriptFunc(function()\n"
               "  frames = frames + 1\n"
               "  if frames == 2 then\n"
               "    os.execute('(sleep 1; kill -TERM $PPID) >/dev/null 2>&1 &')\n" +
               loop +
               "\n  end\n"
               "end, 0, false)\n";
    };
    const std::string loopInTimer =
        scene +
        "local frames = 0\n"
        "d:getScheduler():scheduleScriptFunc(function()\n"
        "  frames = frames + 1\n"
        "  if frames == 3 then\n"
        "    os.execute('kill -TERM $PPID')\n"
        "    while true do pcall(function() while true do end end) end\n"
        "  end\n"
        "end, 0, false)\n";
    const Case cases[] = {
        {"timer", loopInTimer, 0, "ended by the user"},
        {"coroutine", inTimer("local co = coroutine.wrap(function() while true do end end)\n", "co()"), 0,
         "ended by the user"},
        {"sethook", inTimer("", "local sethook = debug.sethook while true do sethook() end"), 0,
         "ended by the user"},
        {"xpcall-handler",
         inTimer("",
                 "while true do xpcall(function() while true do end end,\n"
                 "  function() while true do end end) end"),
         0, "ended by the user"},
        {"first-script", "os.execute('kill -TERM $PPID')\nwhile true do end\n", 1,
         "launch failed: src/ignore_update/main.lua: interrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bundle = std::string("bundle-") + c.name;
        writeFile(dir + "/" + bundle + "/src/ignore_update/main.lua", c.script);
        // Before the stop, such a run never ended: it is killed at the limit.
        const LaunchRun r = run(bundle, "--frames 100000", 60);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_TRUE(contains(r.out + r.err, c.reported)) << r.out << r.err;
        EXPECT_TRUE(hasErrorLine(r.err, "interrupted")) << r.err;
    }
}

// What a first request cannot stop (a script's debug hook that loops, a long call inside the
// interpreter's C code) the second ends at once, saying so, with a status of its own.
TEST_F(MirboltLaunchTest, ASecondTerminationSignalEndsWhatTheFirstCannotStop) {
    const std::string twoRequests =
        "os.execute('(sleep 1; kill -TERM $PPID; sleep 1; kill -TERM $PPID) >/dev/null 2>&1 &')\n";
    const std::pair<const char*, std::string> cases[] = {
        {"hook", twoRequests + "debug.sethook(function() while true do end end, '', 1)\nlocal x = 1\n"},
        {"c-call", twoRequests + "string.rep('a', 40):find(string.rep('a-', 20) .. 'b')\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const std::string bundle = std::string("bundle-") + c.first;
        writeFile(dir + "/" + bundle + "/src/ignore_update/main.lua", c.second);
        const LaunchRun r = run(bundle, "--frames 100000", 60);
        EXPECT_EQ(r.status, 3) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, "error: mirbolt: a second termination request: ending now\n")) << r.err;
    }
}

// A request that stopped a script call stays to the run's end: the scenes' exit handlers and the
// game's summary are not called (here both loop, and would hold the end up again), and the run
// ends on that one request, as the user asked.
TEST_F(MirboltLaunchTest, ARequestThatStopsAScriptStaysToTheRunsEnd) {
    writeFile(dir + "/bundle/src/ignore_update/main.lua",
              "local d = bt.Director:getInstance()\n"
              "local s = bt.Scene:create() d:runWithScene(s)\n"
              "s:registerScriptHandler(function(e)\n"
              "  if e == 'exit' then release_print('exit handler runs') while true do end end\n"
              "end)\n"
              "function clientSummary() release_print('summary runs') while true do end end\n"
              "local frames = 0\n"
              "d:getScheduler():scheduleScriptFunc(function()\n"
              "  frames = frames + 1\n"
              "  if frames == 3 then os.execute('kill -TERM $PPID') while true do end end\n"
              "end, 0, false)\n");
    const LaunchRun r = run("bundle", "--frames 100000", 30);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "ended by the user")) << r.out;
    EXPECT_TRUE(contains(r.out, "the request stopped the game's scripts")) << r.out;
    EXPECT_FALSE(contains(r.out, "exit handler runs")) << r.out;
    EXPECT_FALSE(contains(r.out, "summary runs")) << r.out;
    EXPECT_FALSE(contains(r.err, "second termination request")) << r.err;
}

// The game's summary is called as every other script function is: its error is an error line, and
// a request stops it when it runs on (here the run ended at its frame limit, and the request is the
// first).
TEST_F(MirboltLaunchTest, TheSummaryIsCalledAsEveryScriptFunction) {
    struct Case {
        const char* name;
        const char* summary;
        const char* error;  // in an error line
    };
    const Case cases[] = {
        {"raises", "function clientSummary() error('summary failed') end\n", "summary failed"},
        {"loops", "function clientSummary() os.execute('kill -TERM $PPID') while true do end end\n",
         "interrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bundle = std::string("bundle-") + c.name;
        writeFile(dir + "/" + bundle + "/src/ignore_update/main.lua",
                  std::string("bt.Director:getInstance():runWithScene(bt.Scene:create())\n") + c.summary);
        const LaunchRun r = run(bundle, "--frames 5", 30);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, "ran 5 frames")) << r.out;
        EXPECT_TRUE(contains(r.out, "last frame saved to")) << r.out;
        EXPECT_TRUE(hasErrorLine(r.err, c.error)) << r.err;
    }
}

// A request that comes while no script runs leaves the run's end to call the game as usual: the
// exit handler runs (and what it saves is kept). But the request stays given: an exit handler that
// runs on is stopped once the end has had its time, or at once by the next request, rather than
// ending the program. The request comes from a shell the first script leaves behind, while the game
// runs frames without scripts.
TEST_F(MirboltLaunchTest, AFirstRequestThatStopsNothingLetsTheEndCallTheGame) {
    struct Case {
        const char* name;
        const char* onExit;
        const char* warning;  // on standard error, or null for no error
    };
    const Case cases[] = {
        {"saves", "bt.UserDefault:getInstance():setIntegerForKey('saved', 7)", nullptr},
        {"loops", "while true do end", "warning: mirbolt: a script of the run's end still ran after the request"},
        {"loops-asked-again", "os.execute('kill -TERM $PPID') while true do end", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bundle = std::string("bundle-") + c.name;
        writeFile(dir + "/" + bundle + "/src/ignore_update/main.lua",
                  std::string("local s = bt.Scene:create()\n"
                              "bt.Director:getInstance():runWithScene(s)\n"
                              "s:registerScriptHandler(function(e)\n"
                              "  if e == 'exit' then release_print('exit handler runs') ") +
                      c.onExit +
                      " end\n"
                      "end)\n"
                      "function clientSummary() return 'summary answered' end\n"
                      "os.execute('(sleep 0.5; kill -TERM $PPID) >/dev/null 2>&1 &')\n");
        std::system(("rm -rf '" + dir + "/Documents'").c_str());
        const LaunchRun r = run(bundle, "--frames 1000000", 60);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, "ended by the user")) << r.out;
        EXPECT_TRUE(contains(r.out, "the game: summary answered")) << r.out;
        EXPECT_TRUE(contains(r.out, "[LUA-print] exit handler runs")) << r.out;
        EXPECT_FALSE(contains(r.err, "second termination request")) << r.err;
        if (c.warning) {
            EXPECT_TRUE(hasErrorLine(r.err, "interrupted")) << r.err;
            EXPECT_TRUE(contains(r.err, c.warning)) << r.err;
        } else {
            EXPECT_TRUE(contains(readFile(dir + "/Documents/UserDefaults.plist"), "<key>saved</key>"));
        }
    }
}

// A request during a slow launch ends the run at once rather than when the delay is over: the run
// would be killed at the limit, well before its delay of a minute.
TEST_F(MirboltLaunchTest, ARequestDuringTheLaunchDelayEndsTheRunAtOnce) {
    writeFile(dir + "/bundle/src/ignore_update/main.lua",
              "bt.Director:getInstance():runWithScene(bt.Scene:create())\n"
              "os.execute('(sleep 0.5; kill -TERM $PPID) >/dev/null 2>&1 &')\n");
    const LaunchRun r = run("bundle", "--launch-delay 60", 45);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "ended by the user")) << r.out;
}

// What a second request ends at once keeps the game's data: the settings it set and had not
// flushed, and what it wrote to a file it had not closed. Both requests come while a debug hook
// loops, which no request can stop.
TEST_F(MirboltLaunchTest, ASecondRequestKeepsTheSettingsAndOpenFiles) {
    writeFile(dir + "/bundle/src/ignore_update/main.lua",
              "bt.UserDefault:getInstance():setIntegerForKey('kept', 4242)\n"
              "local writable = bt.FileUtils:getInstance():getWritablePath()\n"
              "journal = io.open(writable .. 'journal.txt', 'w')\n"
              "journal:write('written, not closed\\n')\n"
              "local d = bt.Director:getInstance()\n"
              "d:runWithScene(bt.Scene:create())\n"
              "local frames = 0\n"
              "d:getScheduler():scheduleScriptFunc(function()\n"
              "  frames = frames + 1\n"
              "  if frames == 2 then\n"
              "    debug.sethook(function()\n"
              "      os.execute('kill -TERM $PPID; sleep 0.2; kill -TERM $PPID')\n"
              "      while true do end\n"
              "    end, '', 1)\n"
              "    local x = 1\n"
              "  end\n"
              "end, 0, false)\n");
    const LaunchRun r = run("bundle", "--frames 100000", 30);
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "error: mirbolt: a second termination request: ending now\n")) << r.err;
    const std::string settings = readFile(dir + "/Documents/UserDefaults.plist");
    EXPECT_TRUE(contains(settings, "<key>kept</key>")) << settings;
    EXPECT_TRUE(contains(settings, "<integer>4242</integer>")) << settings;
    EXPECT_EQ(readFile(dir + "/Documents/journal.txt"), "written, not closed\n");
}

// A game may end its director in its first script, before any frame: the run ends as the game
// asked, and cleanly.
TEST_F(MirboltLaunchTest, AGameThatEndsInItsFirstScriptEndsCleanly) {
    writeFile(dir + "/bundle/src/ignore_update/main.lua",
              "local d = bt.Director:getInstance()\n"
              "d:runWithScene(bt.Scene:create())\n"
              "d['end'](d)\n");
    const LaunchRun r = run("bundle", "--frames 30", 60);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "ran 0 frames")) << r.out;
    EXPECT_TRUE(contains(r.out, "ended by the game")) << r.out;
    EXPECT_FALSE(contains(r.err, "error:")) << r.err;
}

}  // namespace mirbolt_launch_test
}  // namespace bolt
