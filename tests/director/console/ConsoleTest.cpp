/*
 * Runs a real Console behind TCP connections on a port the system picks, and checks the text it
 * answers along with what reaches the director, the file system and a fake engine. The fixture
 * gives every test a fresh folder, director, engine and listening console, and the test's own
 * thread plays the main thread. Commands that touch the director or engine take effect only when
 * that thread comes round through pump or tick, so tests pump before they look at the results.
 * FakeEngine keeps a list of calls, which tests compare whole to prove both the order and that
 * nothing else arrived. Some tests hold the main thread back on purpose, to show which answers the
 * console gives without it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "../FakeDirectorHooks.h"
#include "ConsoleTestSupport.h"
#include "bolt/director/Configuration.h"
#include "bolt/director/Director.h"
#include "bolt/director/console/Console.h"
#include "bolt/director/console/ConsoleEngine.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "sim/RunLoop.h"

namespace bolt {
namespace console_test {

// Stands in for the GL view, the texture cache and the scene graph; notes what reaches it and on
// which thread.
class FakeEngine : public ConsoleEngine {
public:
    // The numbers fit one another: 750 / 640 is 1.171875, and 960 times that is the viewport's
    // 1125. This leaves 1334 - 1125 = 209 pixels across, half of which, cut to a whole number, is
    // the origin's 104. The resolution command's expected text repeats these values, so change
    // both together.
    bool resolution(Resolution& out) override {
        out.design = Size(960, 640);
        out.policy = 2;
        out.visible = Rect(0, 0, 960, 640);
        out.frame = Size(1334, 750);
        out.viewport = Rect(104, 0, 1125, 750);
        out.scaleX = out.scaleY = 750.0f / 640.0f;
        return true;
    }
    void setDesignResolution(float width, float height, int policy) override {
        note("design " + std::to_string(int(width)) + " " + std::to_string(int(height)) + " " +
             std::to_string(policy));
    }
    // The phase serves as the index into names, so the enum's values must run from 0 in the order
    // began, moved, ended. The stream prints floats with its default six significant digits: 0.5
    // stays "0.5", while 1000000 becomes "1e+06".
    void touch(TouchPhase phase, intptr_t id, float x, float y) override {
        const char* names[] = {"began", "moved", "ended"};
        std::ostringstream line;
        line << names[static_cast<int>(phase)] << " " << x << " " << y;
        note(line.str());
        // Ids are kept apart from the event text, so tests can compare coordinates without knowing
        // which id the console picks.
        ids.push_back(id);
    }
    std::string cachedTextureInfo() override { return "2 textures, 4096 bytes\n"; }
    void removeAllTextures() override { note("flush textures"); }
    // Visits four nodes depth first, passing depth, description and name. Depth shows up in the
    // scenegraph answer as the number of dashes, and an empty name leaves the name part out, so
    // only the sprite gets one.
    bool walkSceneGraph(
        const std::function<void(int, const std::string&, const std::string&)>& visit) override {
        visit(0, "<Scene | tag = -1>", "");
        visit(1, "<Sprite | tag = 7>", "hero");
        visit(2, "<Label | tag = 9>", "");
        visit(1, "<Node | tag = 3>", "");
        return true;
    }
    void endDirector() override { note("end"); }

    // A call from a wrong thread sets the flag, and nothing here resets it, so one check at the
    // end of a test covers every noted call before it.
    void note(const std::string& line) {
        events.push_back(line);
        if (std::this_thread::get_id() != mainThread) offMainThread = true;
    }

    std::vector<std::string> events;
    std::vector<intptr_t> ids;
    bool offMainThread = false;
    // Holds the thread that builds the object. SetUp builds it on the test's thread, which is the
    // one that pumps.
    std::thread::id mainThread = std::this_thread::get_id();
};

class ConsoleTest : public fake_director::DirectorFixture {
protected:
    // The folder becomes the writable path before the director and its console exist, and the
    // engine is in place before the console starts to listen. A failed ASSERT here makes
    // googletest skip the test body, so tests can use console, engine and port without checking
    // them.
    void SetUp() override {
        DirectorFixture::SetUp();
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/bolt-console-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = std::string(pattern) + "/";
        previousWritable = FileUtils::getInstance()->getWritablePath();
        FileUtils::getInstance()->setWritablePath(folder);
        Console::installDirectorHooks();
        makeDirector();
        withView();
        console = director->getConsole();
        ASSERT_NE(console, nullptr);
        engine = std::make_shared<FakeEngine>();
        console->setEngine(engine);
        // Port 0 lets the system choose a free port, so runs side by side don't collide; the
        // number has to be read back from boundPort.
        ASSERT_TRUE(console->listenOnTCP(0));
        port = console->boundPort();
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        // The base fixture goes first, while the folder still exists and is still the writable
        // path; only then is the old path put back and the folder deleted.
        DirectorFixture::TearDown();
        FileUtils::getInstance()->setWritablePath(previousWritable);
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    // One frame of the main thread: the run loop's posted work, then the director's frame.
    void pump() {
        sim::RunLoop::main().runOnce();
        // The check lets pump run the posted work even when there is no director to tick.
        if (director) tick();
    }
    // Reads the greeting prompt away, so that the first command's answer can be compared exactly.
    // The checks are EXPECTs because ASSERT cannot return from a function with a result; a failed
    // connection therefore still hands back a client.
    std::unique_ptr<TcpClient> connect() {
        // The client gets pump as its callback, so the test's thread can do the main thread's work
        // while it waits for an answer; without it, commands that need the main thread would wait
        // for their time limit.
        auto client = std::make_unique<TcpClient>([this] { pump(); });
        EXPECT_TRUE(client->connectTo(port));
        EXPECT_EQ(client->readUntilEnding(), "> ");
        return client;
    }
    // Adds one to the length so that the terminating zero becomes part of the string. Some of the
    // console's answers carry that byte, and a plain literal would drop it and compare unequal.
    static std::string withZero(const char* text) { return std::string(text, std::strlen(text) + 1); }
    // A file that cannot be opened reads as an empty string, so a missing file fails the
    // comparison with its expected contents.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // True for folders as well as files; any failure of stat counts as not there.
    static bool exists(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0;
    }

    // Ends with a slash, so names are appended to it directly.
    std::string folder;
    std::string previousWritable;
    // Comes from the director and is not released here, unlike the consoles that tests make with
    // new.
    Console* console = nullptr;
    // Shared with the console, so the test can still read the recorded events on its side.
    std::shared_ptr<FakeEngine> engine;
    // connect uses this value, so a test that stops the console and listens again must store the
    // new port first.
    int port = 0;
};

TEST_F(ConsoleTest, AnswersHelpVersionAndUnknownCommandsWithTheirExactTexts) {
    auto client = connect();
    const std::string help = client->command("help");
    // The zero byte sits after the heading, before the first command. The commands are in
    // alphabetical order, and names of eight or more characters are followed by two tabs, shorter
    // ones by three, which lines the descriptions up on eight-column tab stops: "debugmsg" gets
    // two, "version" three.
    const std::string expected =
        withZero("\nAvailable commands:\n") +
        "\tallocator\t\tDisplay allocator diagnostics for all allocators\n"
        "\tconfig\t\t\tPrint the Configuration object\n"
        "\tdebugmsg\t\tWhether or not to forward the debug messages on the console. Args: [on | off]\n"
        "\tdirector\t\tdirector commands, type -h or [director help] to list supported directives\n"
        "\texit\t\t\tClose connection to the console\n"
        "\tfileutils\t\tFlush or print the FileUtils info. Args: [flush | ] \n"
        "\tfps\t\t\tTurn on / off the FPS. Args: [on | off] \n"
        "\thelp\t\t\tPrint this message\n"
        "\tprojection\t\tChange or print the current projection. Args: [2d | 3d]\n"
        "\tresolution\t\tChange or print the window resolution. Args: [width height resolution_policy | ]\n"
        "\tscenegraph\t\tPrint the scene graph\n"
        "\ttexture\t\t\tFlush or print the TextureCache info. Args: [flush | ] \n"
        "\ttouch\t\t\tsimulate touch event via console, type -h or [touch help] to list supported "
        "directives\n"
        "\tupload\t\t\tupload file. Args: [filename base64_encoded_data]\n"
        "\tversion\t\t\tprint version string \n"
        "> ";
    EXPECT_EQ(help, expected);

    EXPECT_EQ(client->command("version"), "bolt 3.5\n> ");
    const std::string unknown = withZero("Unknown command. Type 'help' for options\n") + "> ";
    EXPECT_EQ(client->command("frobnicate now"), unknown);
    EXPECT_EQ(client->command(""), unknown);
    // The word led by two blanks: the first word is empty.
    EXPECT_EQ(client->command("  version"), unknown);
    // An empty line from a terminal gives only the prompt; a CR after a word is trimmed.
    EXPECT_EQ(client->command("\r"), "> ");
    EXPECT_EQ(client->command("version\r"), "bolt 3.5\n> ");
    // This answer has no newline of its own, so the prompt follows straight after the text.
    // Whether one is there differs between commands: the texture error below lacks it, the
    // projection error has it.
    EXPECT_EQ(client->command("allocator"),
              "allocator diagnostics not available. BT_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in "
              "btConfig> ");
    // Only the length is checked here and for touch; the 2 stands for the prompt "> " after the
    // text.
    EXPECT_EQ(client->command("director -h").size(), 329u + 2u);
    EXPECT_EQ(client->command("touch help").size(), 132u + 2u);
    EXPECT_EQ(client->command("texture bogus"),
              "Unsupported argument: 'bogus'. Supported arguments: 'flush' or nothing> ");
    EXPECT_EQ(client->command("projection 4d"),
              "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n> ");
}

TEST_F(ConsoleTest, ALineLongerThanTheBufferIsCutAndTheRestReadAsTheNextLine) {
    auto client = connect();
    // 511 bytes of "version" padded with blanks form the first command; "version" follows.
    std::string line = "version" + std::string(511 - 7, ' ') + "version\n";
    client->send(line);
    // Two answers prove the cut: had the line been taken whole, or its tail thrown away, only one
    // version would have come back.
    ASSERT_TRUE(client->waitFor("bolt 3.5\n> bolt 3.5\n> "));
}

TEST_F(ConsoleTest, QueriesAndChangesRunOnTheMainThread) {
    auto client = connect();
    EXPECT_EQ(client->command("config"), Configuration::getInstance()->getInfo() + "> ");
    EXPECT_EQ(client->command("fps"), "FPS is: off\n> ");
    EXPECT_EQ(client->command("fps on"), "> ");
    // The prompt after "fps on" doesn't promise that the switch has happened, so a frame is run
    // before the director is asked.
    pump();
    EXPECT_TRUE(director->isDisplayStats());
    EXPECT_EQ(client->command("fps"), "FPS is: on\n> ");

    EXPECT_EQ(client->command("projection"), "Current projection: 3d\n> ");
    client->command("projection 2d");
    pump();
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);

    // The sizes below the window size come from FakeEngine::resolution, and its scale of 1.171875
    // is printed with two decimals as 1.17.
    EXPECT_EQ(client->command("resolution"),
              "Window Size:\n\t1136 x 640 (points)\n\t1334 x 750 (pixels of the view, as touch takes them)\n"
              "\t960 x 640 (design resolution, in points)\nResolution Policy: 2\n"
              "Visible Rect (points):\n\torigin: 0 x 0\n\tsize: 960 x 640\n"
              "Design Area on the View (pixels):\n\torigin: 104 x 0\n\tsize: 1125 x 750\n"
              "Scale: 1.17 x 1.17 (pixels per point)\n> ");
    client->command("resolution 480 320 1");
    // A refused resolution must not reach the engine; the event list checked further down holds a
    // single "design" entry, from the valid command before this one.
    EXPECT_EQ(client->command("resolution 480 x"),
              "resolution: expected width height policy (positive sizes, policy 0 to 4)\n> ");
    EXPECT_EQ(client->command("scenegraph"),
              "\n <Scene | tag = -1>\n- <Sprite | tag = 7>\tname \"hero\"\n-- <Label | tag = 9>\n- <Node | tag = 3>\n"
              "Total Nodes: 4\n> ");
    EXPECT_EQ(client->command("texture"), "2 textures, 4096 bytes\n> ");
    client->command("texture flush");
    pump();
    // Comparing the whole list also shows that the plain queries changed nothing: "resolution" and
    // "texture" without arguments leave no entry.
    EXPECT_EQ(engine->events, (std::vector<std::string>{"design 480 320 1", "flush textures"}));
    // Covers the design change and the texture flush, which go through note. The fake's query
    // methods don't record their thread.
    EXPECT_FALSE(engine->offMainThread);

    const std::string files = client->command("fileutils");
    EXPECT_NE(files.find("\nWriteble Path:\n" + folder + "\n"), std::string::npos) << files;
    EXPECT_EQ(client->command("fileutils x"),
              "Unsupported argument: 'x'. Supported arguments: 'flush' or nothing> ");
}

TEST_F(ConsoleTest, TapsAndSwipesReachTheEngineOnTheNextFramesOnTheMainThread) {
    auto client = connect();
    // Queued for the main thread's next frame; the answer does not wait for them.
    EXPECT_EQ(client->command("touch tap 10 20"), "> ");
    pump();
    EXPECT_EQ(engine->events, (std::vector<std::string>{"began 10 20", "ended 10 20"}));
    engine->events.clear();
    // The tap's ids have to go too, or the check for a single finger below would mix two gestures.
    engine->ids.clear();

    client->command("touch swipe 0 0 10 5");
    pump();
    // The longer side of the swipe is 10, and it is walked in ten steps of 1 in x and 0.5 in y:
    // the begin at 0 0, nine moves, and the end at 10 5 in place of a tenth move.
    const std::vector<std::string> swipe = {"began 0 0", "moved 1 0.5", "moved 2 1", "moved 3 1.5",
                                            "moved 4 2", "moved 5 2.5", "moved 6 3", "moved 7 3.5",
                                            "moved 8 4", "moved 9 4.5", "ended 10 5"};
    EXPECT_EQ(engine->events, swipe);
    // One finger for the whole swipe.
    for (intptr_t id : engine->ids) EXPECT_EQ(id, engine->ids.back());
    EXPECT_FALSE(engine->offMainThread);
    engine->events.clear();

    // Equal ends: only the begin and the end. A huge swipe is capped.
    client->command("touch swipe 5 5 5 5");
    client->command("touch swipe 0 0 1000000 0");
    pump();
    // Must be an ASSERT, since the lines below index into the list and would read past its end if
    // events were missing.
    ASSERT_GE(engine->events.size(), 4u);
    EXPECT_EQ(engine->events[0], "began 5 5");
    EXPECT_EQ(engine->events[1], "ended 5 5");
    // Two begins and two ends make the 4, which leaves at most 240 moves for a swipe a million
    // pixels long.
    EXPECT_LE(engine->events.size(), 4u + 240u);
    EXPECT_EQ(engine->events.back(), "ended 1e+06 0");

    // In turn: a number too many, words in place of numbers, a swipe short of one coordinate, and
    // a number with a letter behind it, which must not be read as 2.
    const char* invalid[] = {"touch tap 10 20 30", "touch tap a b", "touch swipe 1 2 3", "touch tap 1 2a"};
    for (const char* line : invalid)
        EXPECT_EQ(client->command(line), "touch: invalid arguments.\n> ") << line;
    // An unknown directive, unlike wrong arguments, gets no message but only the prompt.
    EXPECT_EQ(client->command("touch poke 1 2"), "> ");
}

TEST_F(ConsoleTest, UploadWritesIntoItsOwnFolderAndRefusesEverythingElse) {
    auto client = connect();
    // "hello world!" in base64, and a trailing incomplete group that is dropped.
    EXPECT_EQ(client->command("upload greeting.txt aGVsbG8gd29ybGQh"), "> ");
    const std::string uploads = folder + "console-uploads/";
    EXPECT_EQ(console->uploadDirectory(), uploads);
    // Read as soon as the prompt is in, so the file must be complete by the time the command is
    // answered.
    EXPECT_EQ(readFile(uploads + "greeting.txt"), "hello world!");
    // "aGk=" decodes to "hi"; the two characters after the padding don't fill a group of four and
    // add nothing to the file.
    EXPECT_EQ(client->command("upload part.bin aGk=aG"), "> ");
    EXPECT_EQ(readFile(uploads + "part.bin"), "hi");

    const std::string invalidName = withZero("upload: invalid file name!\n") + "> ";
    // A parent folder, a subfolder, the bare "..", a backslash, and an empty name. The last comes
    // from the two blanks after "upload": the name ends at the second one, so it has no
    // characters.
    const char* refused[] = {"upload ../escape.txt aGk=", "upload sub/dir.txt aGk=", "upload ..  aGk=",
                             "upload back\\slash aGk=", "upload  aGk="};
    for (const char* line : refused) EXPECT_EQ(client->command(line), invalidName) << line;
    // Looks in the folder above the uploads, where "../escape.txt" would have landed.
    EXPECT_FALSE(exists(folder + "escape.txt"));
    EXPECT_FALSE(exists(uploads + "sub"));
    EXPECT_EQ(client->command("upload"), withZero("upload: invalid args! Type 'help' for options\n") + "> ");
    // The rest of a refused line never runs as a command.
    EXPECT_EQ(client->command("version"), "bolt 3.5\n> ");

    // The limit counts file bytes: the data below decodes to 12, which is more than 4.
    console->setUploadLimit(4);
    EXPECT_EQ(client->command("upload big.bin aGVsbG8gd29ybGQh"),
              "upload: file too large (more than 4 bytes)!\n> ");
    EXPECT_FALSE(exists(uploads + "big.bin"));

    // Nothing but the finished files is left in the folder.
    const std::string listing = [&] {
        std::string out;
        // The -A option lists names that start with a dot as well, so a temporary file left behind
        // by the refused uploads would show up.
        FILE* pipe = ::popen(("ls -A '" + uploads + "'").c_str(), "r");
        char line[256];
        while (pipe && std::fgets(line, sizeof(line), pipe)) out += line;
        if (pipe) ::pclose(pipe);
        return out;
    }();
    EXPECT_EQ(listing, "greeting.txt\npart.bin\n");
}

TEST_F(ConsoleTest, DebugMessagesAreForwardedOnlyWhileSwitchedOn) {
    auto client = connect();
    EXPECT_EQ(client->command("debugmsg"), "Debug message is: off\n> ");
    printLog("not forwarded %d", 1);
    EXPECT_EQ(client->command("debugmsg on"), "> ");
    EXPECT_TRUE(console->isForwardingDebugMessages());
    // Forwarding does not hang on the process's one replaceable sink.
    setLogSink(nullptr);
    // Logs from a thread that is neither the test's nor the console's, and joins it, so the
    // message has been logged before the wait begins.
    std::thread([] { printLog("from a worker %d", 42); }).join();
    ASSERT_TRUE(client->waitFor("from a worker 42\n"));
    // Checked once the later message has arrived, so an earlier one that had been forwarded would
    // already be in the buffer.
    EXPECT_EQ(client->buffer().find("not forwarded"), std::string::npos);
    client->clear();
    client->command("debugmsg off");
    printLog("after off");
    // The exact match also proves that "after off" was not forwarded, as it would stand in front
    // of the version.
    EXPECT_EQ(client->command("version"), "bolt 3.5\n> ");
}

TEST_F(ConsoleTest, ASecondListenIsRefusedAndAStoppedConsoleListensAgain) {
    LogCapture capture;
    EXPECT_FALSE(console->listenOnTCP(0));
    EXPECT_TRUE(capture.contains("Console already started. 'stop' it before calling 'listen' again"));
    EXPECT_TRUE(console->isRunning());

    console->stop();
    EXPECT_FALSE(console->isRunning());
    ASSERT_TRUE(console->listenOnTCP(0));
    // Listening on port 0 again may give another port, and connect would otherwise use the old
    // one.
    port = console->boundPort();
    auto client = connect();
    EXPECT_EQ(client->command("version"), "bolt 3.5\n> ");
}

TEST_F(ConsoleTest, ListensOnLoopbackAndRefusesAnAddressThatDoesNotParse) {
    LogCapture capture;
    console->stop();
    console->setBindAddress("localhost:*");
    EXPECT_FALSE(console->listenOnTCP(0));
    EXPECT_FALSE(console->isRunning());
    EXPECT_TRUE(capture.contains("Console: bind address 'localhost:*' is not a numeric IPv4 address"));
    console->setBindAddress("");
    ASSERT_TRUE(console->listenOnTCP(0));
    EXPECT_TRUE(
        capture.contains("Console: listening on  127.0.0.1 : " + std::to_string(console->boundPort())));

    // A port already taken: nothing runs.
    Console* second = new Console();
    // The first console still holds this port, so the bind fails; the call must report that and
    // leave no serving thread behind.
    EXPECT_FALSE(second->listenOnTCP(console->boundPort()));
    EXPECT_FALSE(second->isRunning());
    EXPECT_TRUE(capture.contains("net_listen: 127.0.0.1 : " + std::to_string(console->boundPort())));
    second->release();
}

TEST_F(ConsoleTest, AListenerThatCannotAcceptEndsServingInsteadOfSpinning) {
    console->stop();
    LogCapture capture;
    // The socket is never put into the listening state, so accept on it fails every time.
    const int notListening = ::socket(AF_INET, SOCK_STREAM, 0);
    // Handing over the descriptor succeeds; the failure only appears once the console tries to
    // accept, which is why the test then polls isRunning.
    ASSERT_TRUE(console->listenOnFileDescriptor(notListening));
    // Bounds the wait, so a console that kept retrying would fail the test after five seconds
    // rather than hang it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (console->isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(console->isRunning());
    EXPECT_TRUE(capture.contains("Console: the listening socket failed; the console stops"));
    // It can serve again afterwards.
    ASSERT_TRUE(console->listenOnTCP(0));
    port = console->boundPort();
    auto client = connect();
    EXPECT_EQ(client->command("version"), "bolt 3.5\n> ");
}

TEST_F(ConsoleTest, AnAccessTokenMustComeFirst) {
    console->setAccessToken("s3cret");
    auto client = connect();
    EXPECT_EQ(client->command("version"), "auth: send 'auth TOKEN' first\n> ");
    EXPECT_EQ(client->command("upload x.txt aGk="), "auth: send 'auth TOKEN' first\n> ");
    EXPECT_FALSE(exists(folder + "console-uploads/x.txt"));
    EXPECT_EQ(client->command("auth s3cret"), "auth: ok\n> ");
    EXPECT_EQ(client->command("version"), "bolt 3.5\n> ");

    auto intruder = connect();
    // Uses send and waitFor rather than command, because the server closes this connection after
    // its answer.
    intruder->send("auth guess\n");
    EXPECT_TRUE(intruder->waitFor("auth: wrong token\n"));
    EXPECT_TRUE(intruder->closedByPeer());
}

TEST_F(ConsoleTest, ManyClientsComeAndGoWithoutStallingTheServer) {
    auto keeper = connect();
    for (int round = 0; round < 50; ++round) {
        // Leaves scope at the end of each round, so the connection goes away without its greeting
        // being read. On odd rounds the server is also left with an unfinished line, which must
        // not run.
        TcpClient dropping;
        ASSERT_TRUE(dropping.connectTo(port));
        if (round % 2) dropping.send("vers");  // half a command, then gone
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(keeper->command("version"), "bolt 3.5\n> ");
    // Sets a bound on the answer time, since an answer that arrives late would pass the text
    // comparison alone.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    // "exit" closes only its own connection.
    auto leaving = connect();
    leaving->send("exit\n");
    EXPECT_TRUE(leaving->closedByPeer());
    EXPECT_EQ(keeper->command("version"), "bolt 3.5\n> ");
}

TEST_F(ConsoleTest, APausedDirectorAnswersCommandsAndTheDirectivesKeepTheirOrder) {
    auto client = connect();
    // Given in one go: each runs after the one before it, on the main thread.
    client->send("director pause\ndirector resume\ndirector pause\n");
    ASSERT_TRUE(client->waitFor("> > > "));
    client->clear();
    pump();
    // Being paused at the end shows that the resume did not run last; with the three directives
    // out of order the director could be left running.
    ASSERT_TRUE(director->isPaused());
    EXPECT_EQ(client->command("fps"), "FPS is: off\n> ");
    EXPECT_EQ(client->command("scenegraph"),
              "\n <Scene | tag = -1>\n- <Sprite | tag = 7>\tname \"hero\"\n-- <Label | tag = 9>\n- <Node | tag = 3>\n"
              "Total Nodes: 4\n> ");
    client->command("director resume");
    pump();
    EXPECT_FALSE(director->isPaused());
    client->command("director end");
    pump();
    // Only the end reaches the engine; pausing and resuming stay with the director and leave no
    // entry.
    EXPECT_EQ(engine->events, std::vector<std::string>{"end"});
}

TEST_F(ConsoleTest, AHostThatOnlyRunsFramesAnswersCommandsToo) {
    // Frames, and never the main run loop: the scheduler's update runs the console's work.
    TcpClient client([this] { tick(); });
    ASSERT_TRUE(client.connectTo(port));
    ASSERT_EQ(client.readUntilEnding(), "> ");
    EXPECT_EQ(client.command("fps"), "FPS is: off\n> ");
    EXPECT_EQ(client.command("texture"), "2 textures, 4096 bytes\n> ");
}

TEST_F(ConsoleTest, ACommandWaitingForTheMainThreadHoldsUpOnlyItsOwnClient) {
    // The main thread (this test's) comes round only when the test lets it.
    bool mainThreadRuns = false;
    const auto maybePump = [&] {
        if (mainThreadRuns) pump();
    };
    // An ASSERT inside a lambda only leaves the lambda, so the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. The greeting has to arrive while the main
    // thread stands still.
    const auto connectQuiet = [&](TcpClient& c) {
        ASSERT_TRUE(c.connectTo(port));
        ASSERT_EQ(c.readUntilEnding("> ", 5.0), "> ");
    };
    // Answers that the serving thread gives at once, whatever the main thread does.
    const auto quick = [](TcpClient& c, const std::string& line) {
        c.send(line + "\n");
        return c.readUntilEnding("> ", 3.0);
    };
    // Far longer than the 3 seconds that quick allows. If a waiting command held up the other
    // client, quick would give up first and the test would fail, instead of passing once the
    // command timed out.
    console->setMainThreadTimeout(30);
    TcpClient waiting(maybePump), other(maybePump), leaving(maybePump);
    ASSERT_NO_FATAL_FAILURE(connectQuiet(waiting));
    ASSERT_NO_FATAL_FAILURE(connectQuiet(other));
    ASSERT_NO_FATAL_FAILURE(connectQuiet(leaving));
    // A main-thread command and a line behind it; another that waits and whose client goes.
    waiting.send("scenegraph\nversion\n");
    leaving.send("texture\n");
    // Leaves a command in progress whose client is gone; its result must be dropped without
    // disturbing the others.
    leaving.close();

    EXPECT_EQ(quick(other, "version"), "bolt 3.5\n> ");
    EXPECT_EQ(quick(other, "debugmsg"), "Debug message is: off\n> ");
    // The waiting client's next line waits behind its command.
    EXPECT_FALSE(waiting.waitFor("bolt", 0.3));

    mainThreadRuns = true;
    // One read covers both answers, so it also proves their order: the graph and its prompt first,
    // then the version that was sent behind it.
    EXPECT_EQ(waiting.readUntilEnding("bolt 3.5\n> ", 10.0),
              "\n <Scene | tag = -1>\n- <Sprite | tag = 7>\tname \"hero\"\n-- <Label | tag = 9>\n- <Node | tag = 3>\n"
              "Total Nodes: 4\n> bolt 3.5\n> ");

    // A main thread that does not come round within the time limit: that command fails, alone.
    mainThreadRuns = false;
    console->setMainThreadTimeout(0.3);
    waiting.send("fps\n");
    // Served while "fps" is still waiting, so the short time limit is not spent by the serving
    // thread standing still.
    EXPECT_EQ(quick(other, "version"), "bolt 3.5\n> ");
    EXPECT_EQ(waiting.readUntilEnding("> ", 10.0), "console: the main thread did not answer in time\n> ");
    // Its work, run late, answers no one.
    mainThreadRuns = true;
    pump();
    EXPECT_EQ(waiting.command("version"), "bolt 3.5\n> ");
}

TEST_F(ConsoleTest, EveryLineSentBehindAMainThreadCommandRunsInOrderHoweverTheBytesAreSplit) {
    // A paste or a pipe into nc: the lines come with the first, and the sender ends its side of
    // the connection at once while the first still waits for the main thread (the test's, which
    // comes round only when the test lets it).
    const std::string lines = "scenegraph\ntouch tap 1 2\nfps on\ntouch tap 3 4\ndirector end\n";
    // Cuts are offsets into lines. The first four lines take 11, 14, 7 and 14 bytes, so 11, 25, 32
    // and 46 fall right after their newlines, while 17 falls six bytes into the second line,
    // between "touch " and "tap 1 2".
    const std::vector<std::vector<std::size_t>> splits = {
        {},                // one write
        {17},              // a line cut in two
        {11, 25, 32, 46},  // a write per line
    };
    const std::string graph =
        "\n <Scene | tag = -1>\n- <Sprite | tag = 7>\tname \"hero\"\n-- <Label | tag = 9>\n- <Node | tag = 3>\n"
        "Total Nodes: 4\n";
    console->setMainThreadTimeout(30);
    for (const auto& cuts : splits) {
        SCOPED_TRACE(::testing::PrintToString(cuts));
        engine->events.clear();
        // The director and engine are shared by all rounds, so both are reset; otherwise a round
        // whose "fps on" was lost would pass on the previous round's setting.
        director->setDisplayStats(false);
        bool mainThreadRuns = false;
        const auto maybePump = [&] {
            if (mainThreadRuns) pump();
        };
        TcpClient pasting(maybePump), other(maybePump);
        ASSERT_TRUE(pasting.connectTo(port));
        // Both greetings are read before anything is sent, so both clients are known to the
        // server, the pasting one first. The check with the other client further down depends on
        // that order.
        ASSERT_EQ(pasting.readUntilEnding("> ", 5.0), "> ");
        ASSERT_TRUE(other.connectTo(port));
        ASSERT_EQ(other.readUntilEnding("> ", 5.0), "> ");

        std::size_t from = 0;
        // Sends the bytes from the last cut up to this one; the rest goes out after the loop. With
        // the single cut 17 the writes cover 0 to 17 and 17 to the end.
        for (std::size_t cut : cuts) {
            ASSERT_TRUE(pasting.send(lines.substr(from, cut - from)));
            from = cut;
        }
        ASSERT_TRUE(pasting.send(lines.substr(from)));
        // Closes only the sending side. The server sees the end of the input while five commands
        // are still unanswered, and must neither drop them nor close before the answers are out.
        ASSERT_EQ(::shutdown(pasting.fd(), SHUT_WR), 0);
        // The server reads its clients in the order they came: once the other client is answered,
        // it has read to the end of the first one's input, while its first command still waits.
        other.send("version\n");
        ASSERT_EQ(other.readUntilEnding("> ", 5.0), "bolt 3.5\n> ");

        mainThreadRuns = true;
        // Five commands give five prompts, and only the first has text before its prompt.
        EXPECT_EQ(pasting.readUntilEnding("> > > > > ", 10.0), graph + "> > > > > ");
        // Then the server closes it: nothing more can come.
        EXPECT_TRUE(pasting.closedByPeer(10.0));
        // The prompts don't wait for touches and directives to run, so one more frame lets the
        // queued work finish before the events are compared.
        pump();
        EXPECT_EQ(engine->events, (std::vector<std::string>{"began 1 2", "ended 1 2", "began 3 4", "ended 3 4",
                                                            "end"}));
        EXPECT_TRUE(director->isDisplayStats());
    }
}

TEST_F(ConsoleTest, CommandsAddedByTheGameReplaceOrExtendTheTable) {
    // The handler writes its own answer to the client's descriptor; the prompt that follows comes
    // from the console.
    console->addCommand({"version", "mine", [](int fd, const std::string& args) {
                             Console::sendFormatted(fd, "custom [%s]\n", args.c_str());
                         }});
    auto client = connect();
    // One blank ends the command word and is dropped; the second stays in the arguments, as does
    // the tab, while the blank at the end is trimmed.
    EXPECT_EQ(client->command("version  a\tb "), "custom [ a\tb]\n> ");
    // Replacing a command replaces its help text too, so the list shows the new description.
    EXPECT_NE(client->command("help").find("\tversion\t\t\tmine\n"), std::string::npos);
}

TEST_F(ConsoleTest, AClientThatReadsNothingIsDroppedWithoutHoldingUpTheOthers) {
    console->setOutputLimit(64 * 1024);
    TcpClient hog;
    ASSERT_TRUE(hog.connectTo(port));
    auto other = connect();
    // Help asked for again and again and never read, until the console has dropped the client:
    // its socket then refuses what is sent. Sent without waiting, as the console may drop the
    // connection halfway.
    std::string burst;
    for (int i = 0; i < 400; ++i) burst += "help\n";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool dropped = false;
    bool otherServed = false;
    while (!dropped && std::chrono::steady_clock::now() < until) {
        // MSG_DONTWAIT makes a full socket return EAGAIN instead of blocking the test, and
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a signal that
        // would end the process. A partial send may cut a "help" in two, which does no harm, since
        // unknown words get an answer as well.
        const ssize_t n = ::send(hog.fd(), burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Meanwhile the others are served.
            if (!otherServed) otherServed = other->command("version") == "bolt 3.5\n> ";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (n < 0) {
            // Only these two errors mean that the peer has gone; another one also ends the loop
            // but leaves dropped false, so the test fails.
            dropped = errno == EPIPE || errno == ECONNRESET;
            break;
        }
    }
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(otherServed);
    EXPECT_EQ(other->command("version"), "bolt 3.5\n> ");

    // What a command answers past the limit is not sent in part: the client goes.
    auto reader = connect();
    console->addCommand({"flood", "", [](int fd, const std::string&) {
                             // Twice the limit of 64 KiB set above, so the bytes cannot fit even
                             // with nothing else queued.
                             const std::string big(128 * 1024, 'x');
                             EXPECT_FALSE(Console::sendBytes(fd, big.data(), big.size()));
                         }});
    reader->send("flood\n");
    EXPECT_TRUE(reader->closedByPeer());
    // The refused send must leave no first part behind: not one byte of the answer may reach the
    // client.
    EXPECT_EQ(reader->buffer().find('x'), std::string::npos);
    // Nobody's descriptor but a client's takes console output.
    EXPECT_FALSE(Console::sendBytes(reader->fd(), "x", 1));
}

TEST_F(ConsoleTest, ConnectionsThatNeverLogInAreDroppedAfterTheLoginTimeout) {
    console->setLoginTimeout(0.3);
    // As many idle connections as the console serves: they hold every place until their time is up.
    std::vector<std::unique_ptr<TcpClient>> idle;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(std::make_unique<TcpClient>());
        ASSERT_TRUE(idle.back()->connectTo(port));
    }
    for (auto& connection : idle) EXPECT_TRUE(connection->closedByPeer(10.0));
    EXPECT_NE(idle[0]->buffer().find("console: no login in time"), std::string::npos);
    // Getting a prompt here shows that the expired connections have given their places back.
    auto late = connect();
    EXPECT_EQ(late->command("version"), "bolt 3.5\n> ");

    // With a token, a client that authenticated stays; one that did not goes.
    console->setLoginTimeout(30);
    console->setAccessToken("s3cret");
    auto member = connect();
    EXPECT_EQ(member->command("auth s3cret"), "auth: ok\n> ");
    // Shortened only after the member has logged in, so its connection is open under the short
    // limit as well and must outlive it.
    console->setLoginTimeout(0.3);
    auto loiterer = connect();
    // Sending a command does not count as logging in when a token is set, so the connection still
    // runs out of time.
    loiterer->send("version\n");
    EXPECT_TRUE(loiterer->closedByPeer(10.0));
    EXPECT_EQ(member->command("version"), "bolt 3.5\n> ");
}

TEST_F(ConsoleTest, AfterAWrongTokenNoTokenIsCheckedUntilTheDelayIsOver) {
    console->setAccessToken("s3cret");
    // Much longer than the test takes, so the refusal below cannot depend on how fast the machine
    // is.
    console->setAuthRetryDelay(60);
    auto guesser = connect();
    guesser->send("auth guess\n");
    EXPECT_TRUE(guesser->waitFor("auth: wrong token\n"));
    EXPECT_TRUE(guesser->closedByPeer());

    // Even the right token waits: the delay is not per connection.
    auto next = connect();
    next->send("auth s3cret\n");
    EXPECT_TRUE(next->waitFor("auth: too many wrong tokens; try again later\n"));
    EXPECT_TRUE(next->closedByPeer());

    // Takes effect at once, for the wait already under way too: the next client logs in without
    // sitting out the 60 seconds.
    console->setAuthRetryDelay(0);
    auto member = connect();
    EXPECT_EQ(member->command("auth s3cret"), "auth: ok\n> ");
}

TEST_F(ConsoleTest, ScriptsListenOnlyAsTheProgramSettingsSay) {
    Console* mine = new Console();
    // The default settings don't allow scripts to listen, and the refused call must start nothing.
    EXPECT_FALSE(mine->listenForScript(0));
    EXPECT_FALSE(mine->isRunning());

    Console::Settings settings;
    settings.enabled = true;
    settings.bindAddress = "127.0.0.1";
    settings.accessToken = "tok";
    Console::setSettings(settings);
    // What the console was given before does not count: the settings do.
    mine->setBindAddress("0.0.0.0");
    mine->setAccessToken("");
    // Listening for a script puts the settings' values over the console's own; the demand for a
    // token below proves it, as this console's own token had just been cleared.
    ASSERT_TRUE(mine->listenForScript(0));
    TcpClient client([this] { pump(); });
    ASSERT_TRUE(client.connectTo(mine->boundPort()));
    EXPECT_EQ(client.readUntilEnding(), "> ");
    EXPECT_EQ(client.command("version"), "auth: send 'auth TOKEN' first\n> ");
    client.close();

    // A console made now starts with the settings' token.
    Console* later = new Console();
    // Uses the ordinary listen call, so the token can only have come from the settings in force
    // when the console was made.
    ASSERT_TRUE(later->listenOnTCP(0));
    TcpClient second([this] { pump(); });
    ASSERT_TRUE(second.connectTo(later->boundPort()));
    EXPECT_EQ(second.readUntilEnding(), "> ");
    EXPECT_EQ(second.command("version"), "auth: send 'auth TOKEN' first\n> ");
    second.close();

    // The settings belong to the class and not to one console, so they are put back to the
    // defaults before other tests make consoles.
    Console::setSettings(Console::Settings());
    // Gives up the references that came with new.
    later->release();
    mine->release();
}

}  // namespace console_test
}  // namespace bolt
