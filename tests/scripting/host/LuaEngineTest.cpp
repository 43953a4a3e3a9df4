#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bolt/director/events/EventAcceleration.h"
#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventMouse.h"
#include "bolt/director/events/EventTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/foundation/Log.h"
#include "tests/scripting/support/ScriptTestSupport.h"

extern "C" {
#include <lualib.h>
}

namespace bolt {
namespace {

using HT = ScriptHandlerMgr::HandlerType;

// Handlers that write "name arg arg ..." into the script table `calls` (objects as their script
// class, tables as {a b c}) and answer a fixed result.
class LuaEngineTest : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        run(R"(
            calls = {}
            local function describe(v)
                if type(v) == 'userdata' then return tolua.type(v) end
                if type(v) == 'table' then
                    local parts = {}
                    for i, x in ipairs(v) do parts[i] = describe(x) end
                    return '{' .. table.concat(parts, ' ') .. '}'
                end
                return tostring(v)
            end
            function recorder(name, result)
                return function(...)
                    local parts = {name}
                    for i = 1, select('#', ...) do parts[#parts + 1] = describe((select(i, ...))) end
                    calls[#calls + 1] = table.concat(parts, ' ')
                    return result
                end
            end)");
    }
    int handler(const std::string& name, int result = 0) {
        run("h = recorder('" + name + "', " + std::to_string(result) + ")");
        lua_getglobal(L, "h");
        int id = toluafix_store_function(L, -1, 0);
        lua_pop(L, 1);
        return id;
    }
    void bind(void* object, int kind, const std::string& name, int result = 0) {
        ScriptHandlerMgr::getInstance()->registerScriptHandler(object, handler(name, result), kind);
    }
    std::string calls() {
        run("joined = table.concat(calls, '|'); calls = {}");
        return text("joined") == "<nil>" ? "" : text("joined");
    }
    int send(int kind, void* data) {
        ScriptEngineEvent event{kind, data};
        return engine->sendScriptEvent(&event);
    }
};

TEST_F(LuaEngineTest, NodeEventsNameTheirAction) {
    Node* node = Node::create();
    bind(node, 0, "node", 1);
    std::string expected;
    for (int code : {0, 1, 2, 3, 4, 7, -1}) {
        ScriptObjectData data{node, &code};
        EXPECT_EQ(send(kScriptEventNode, &data), code >= 0 && code <= 4 ? 1 : 0) << code;
    }
    EXPECT_EQ(calls(),
              "node enter|node exit|node enterTransitionFinish|node exitTransitionStart|node cleanup");
    ScriptObjectData none{node, nullptr};
    EXPECT_EQ(send(kScriptEventNode, &none), 0);
    EXPECT_EQ(send(kScriptEventNode, nullptr), 0);
    EXPECT_EQ(engine->sendScriptEvent(nullptr), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineTest, LifecycleOfARealTreeReachesHandlersInOrder) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    bind(parent, 0, "parent");
    bind(child, 0, "child");
    parent->onEnter();
    parent->onExit();
    parent->cleanup();
    EXPECT_EQ(calls(), "child enter|parent enter|child exit|parent exit|parent cleanup|child cleanup");
}

TEST_F(LuaEngineTest, ScheduledAndCallFunctionEvents) {
    int id = handler("tick", 3);
    ScriptScheduleData schedule{id, 0.25f, nullptr};
    EXPECT_EQ(send(kScriptEventSchedule, &schedule), 3);
    ScriptScheduleData noHandler{0, 0.25f, nullptr};
    EXPECT_EQ(send(kScriptEventSchedule, &noHandler), 0);

    Node* node = Node::create();
    node->scheduleUpdateWithPriorityLua(handler("update"), 0);
    node->update(0.5f);

    Node* item = Node::create();
    item->setTag(12);
    bind(item, 1, "menu");
    ScriptObjectData click{item, nullptr};
    send(kScriptEventMenuItem, &click);

    Node* action = Node::create();
    bind(action, 2, "callfunc");
    ScriptObjectData withTarget{action, item};
    ScriptObjectData withoutTarget{action, nullptr};
    send(kScriptEventCallFunction, &withTarget);
    send(kScriptEventCallFunction, &withoutTarget);
    EXPECT_EQ(calls(), "tick 0.25|update 0.5|menu 12 bt.Node|callfunc bt.Node|callfunc");
}

// Touch locations reach the handler as the script numbers of the exact GL points. With a GL view
// they are seldom whole numbers, so the expectations print them as the interpreter does.
std::string scriptNumber(float value) {
    char text[64];
    std::snprintf(text, sizeof text, LUA_NUMBER_FMT, static_cast<lua_Number>(value));
    return text;
}

// Without a converter the director converts (with or without a view); the second converter stands
// for a view whose points map to fractions of GL points.
class ViewToGLCase {
public:
    explicit ViewToGLCase(ViewToGLConverter converter) { setViewToGLConverter(std::move(converter)); }
    ~ViewToGLCase() { setViewToGLConverter(nullptr); }
};

TEST_F(LuaEngineTest, LayerInputEvents) {
    Layer* layer = Layer::create();
    bind(layer, 4, "touch", 1);
    bind(layer, 5, "key");
    bind(layer, 6, "acc");
    const ViewToGLConverter fractional = [](const Vec2& p) {
        return Vec2(p.x * 1.37f + 0.25f, 100.7f - p.y * 0.61f);
    };
    for (const ViewToGLConverter& converter : {ViewToGLConverter(), fractional}) {
        ViewToGLCase viewCase(converter);
        Touch a, b;
        a.setTouchInfo(0, 10, 20);
        b.setTouchInfo(1, 30, 40);
        Vec2 pa = a.getLocation(), pb = b.getLocation();
        auto n = scriptNumber;
        if (converter) {
            ASSERT_NE(n(pa.x).find('.'), std::string::npos) << "the case has fractions";
        }

        ScriptTouchData began{0, layer, &a, nullptr};
        EXPECT_EQ(send(kScriptEventTouch, &began), 1);
        ScriptTouchData unknown{9, layer, &a, nullptr};
        EXPECT_EQ(send(kScriptEventTouch, &unknown), 0);
        std::vector<Touch*> touches{&a, &b};
        ScriptTouchesData moved{1, layer, &touches, nullptr};
        send(kScriptEventTouches, &moved);
        std::vector<Touch*> empty;
        ScriptTouchesData none{1, layer, &empty, nullptr};
        EXPECT_EQ(send(kScriptEventTouches, &none), 0);
        EXPECT_EQ(calls(), "touch began " + n(pa.x) + " " + n(pa.y) + "|touch moved {" + n(pa.x) + " " +
                               n(pa.y) + " 0 " + n(pb.x) + " " + n(pb.y) + " 1}");
    }

    for (int code : {7, 18, 3}) {
        ScriptKeypadData key{code, layer};
        send(kScriptEventKeypad, &key);
    }
    Acceleration acc;
    acc.x = 0.5;
    acc.y = -1;
    acc.z = 0.25;
    acc.timestamp = 2;
    ScriptObjectData accData{layer, &acc};
    send(kScriptEventAccelerometer, &accData);
    EXPECT_EQ(calls(), "key backClicked|key menuClicked|acc 0.5 -1 0.25 2");
}

TEST_F(LuaEngineTest, ControlEventCallsEachSetBitInOrder) {
    Node* control = Node::create();
    bind(control, 7, "bit0", 10);
    bind(control, 12, "bit5", 20);
    int mask = (1 << 0) | (1 << 5);
    ScriptObjectData data{control, &mask};
    EXPECT_EQ(send(kScriptEventControl, &data), 20);
    EXPECT_EQ(calls(), "bit0 bt.Node 33|bit5 bt.Node 33");
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(control, 7);
    EXPECT_EQ(send(kScriptEventControl, &data), 20);
    EXPECT_EQ(calls(), "bit5 bt.Node 33");
    int other = 1 << 3;
    ScriptObjectData unbound{control, &other};
    EXPECT_EQ(send(kScriptEventControl, &unbound), 0);
}

TEST_F(LuaEngineTest, CommonEventsAndDirectHandlerCalls) {
    int id = handler("common", 4);
    Node* source = Node::create();
    ScriptCommonData named(id, "done", source, "bt.Ref");
    ScriptCommonData unnamed(id, "plain", source, "");
    ScriptCommonData alone(id, "alone");
    ScriptCommonData noHandler(0, "none");
    EXPECT_EQ(send(kScriptEventCommon, &named), 4);
    send(kScriptEventCommon, &unnamed);
    send(kScriptEventCommon, &alone);
    EXPECT_EQ(send(kScriptEventCommon, &noHandler), 0);
    EXPECT_EQ(engine->callHandlerWithNumber(id, 1.5f, source), 4);
    EXPECT_EQ(engine->callHandlerWithNumber(0, 1.5f, source), 0);
    engine->callHandlerWithEvent(id, "ev", source, nullptr);
    // Registered classes win over the name the sender gives.
    EXPECT_EQ(calls(), "common done bt.Node|common plain bt.Node|common alone|common 1.5|common ev bt.Node");
}

TEST_F(LuaEngineTest, HandlerKindRoutes) {
    Node* view = Node::create();
    Node* cell = Node::create();
    for (int kind : {21, 23, 31, 32, 35, 36, 37, 38, 40, 44, 48})
        bind(view, kind, "k" + std::to_string(kind), 1);

    int marker = 1;
    BasicScriptData scrolled(view, &marker);
    EXPECT_EQ(engine->handleScriptEvent(21, &scrolled), 1);
    LuaEventTableCellData cellData{cell};
    BasicScriptData touched(view, &cellData);
    EXPECT_EQ(engine->handleScriptEvent(23, &touched), 1);
    LuaEventTableCellData noCell{nullptr};
    BasicScriptData noCellData(view, &noCell);
    EXPECT_EQ(engine->handleScriptEvent(23, &noCellData), 0);
    int percent = 42;
    BasicScriptData progress(view, &percent);
    engine->handleScriptEvent(31, &progress);
    engine->handleScriptEvent(32, &progress);

    LuaArmatureFrameEventData frame{cell, "hit", 3, 5};
    LuaEventArmatureData armature{1, &frame};
    BasicScriptData armatureData(view, &armature);
    EXPECT_EQ(engine->handleScriptEvent(35, &armatureData), 0);  // called, yet always 0

    Acceleration acc;
    acc.x = 0.1;
    EventAcceleration accEvent(acc);
    LuaEventAccelerationData accData{&acc, &accEvent};
    BasicScriptData accBasic(view, &accData);
    EXPECT_EQ(engine->handleScriptEvent(36, &accBasic), 1);

    EventCustom custom("game_over");
    BasicScriptData customData(view, &custom);
    engine->handleScriptEvent(37, &customData);

    EventTouch touchEvent;
    LuaEventKeyboarData keyData{65, &touchEvent};
    BasicScriptData keyBasic(view, &keyData);
    engine->handleScriptEvent(38, &keyBasic);

    Touch touch;
    LuaEventTouchData touchData{&touch, &touchEvent};
    BasicScriptData touchBasic(view, &touchData);
    EXPECT_EQ(engine->handleScriptEvent(40, &touchBasic), 1);
    std::vector<Touch*> touches{&touch, &touch};
    LuaEventTouchesData touchesData{&touches, &touchEvent};
    BasicScriptData touchesBasic(view, &touchesData);
    engine->handleScriptEvent(44, &touchesBasic);

    EventMouse mouse(EventMouse::MouseEventType::MOUSE_DOWN);
    LuaEventMouseData mouseData{&mouse};
    BasicScriptData mouseBasic(view, &mouseData);
    engine->handleScriptEvent(48, &mouseBasic);

    EXPECT_EQ(engine->handleScriptEvent(99, &mouseBasic), 0);
    EXPECT_EQ(engine->handleScriptEvent(48, nullptr), 0);
    EXPECT_EQ(calls(),
              // Objects go as their most derived registered class (the keyboard and touch routes
              // here carry the same touch event).
              "k21 bt.Node|k23 bt.Node bt.Node|k31 42|k32|k35 bt.Node hit 3 5|"
              "k36 bt.EventAcceleration 0.1 0 0 0|k37 bt.EventCustom|k38 65 bt.EventTouch|"
              "k40 bt.Touch bt.EventTouch|k44 {bt.Touch bt.Touch} bt.EventTouch|k48 bt.EventMouse");
}

TEST_F(LuaEngineTest, ResultRoutesAskForTheirFixedCounts) {
    Node* view = Node::create();
    run("sizeQuery = function(view, index) return index * 10, index * 20 end");
    lua_getglobal(L, "sizeQuery");
    ScriptHandlerMgr::getInstance()->registerScriptHandler(view, toluafix_store_function(L, -1, 0), 27);
    lua_settop(L, 0);
    ssize_t index = 3;
    LuaTableViewEventData record{&index};
    BasicScriptData data(view, &record);
    int count = 0;
    double width = 0, height = 0;
    EXPECT_EQ(engine->handleScriptEventWithResults(27, &data, 1,
                                                   [&](lua_State* state, int results) {
                                                       count = results;
                                                       width = lua_tonumber(state, -2);
                                                       height = lua_tonumber(state, -1);
                                                       lua_pop(state, results);
                                                   }),
              1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 60);
    EXPECT_EQ(engine->handleScriptEventWithResults(27, &data, 0, nullptr), 0);
    EXPECT_EQ(engine->handleScriptEventWithResults(23, &data, 1, nullptr), 0);
}

TEST_F(LuaEngineTest, ParseConfigNeedsTheScriptFunction) {
    lua_pushliteral(L, "below");
    EXPECT_FALSE(engine->parseConfigViaScript(1, "text"));
    EXPECT_EQ(lua_gettop(L), 1);
    run("function __onParseConfig(kind, text) seen = kind .. ':' .. text; return true end");
    EXPECT_TRUE(engine->parseConfigViaScript(2, "abc"));
    EXPECT_EQ(text("seen"), "2:abc");
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(LuaEngineTest, BindingThatRunsAHandlerStillReturnsItsObject) {
    run("order = {}; action = bt.CallFunc:create(function() order[#order + 1] = 'ran' end);"
        "back = action:execute(bt.Node:create()); same = rawequal(back, action)");
    lua_getglobal(L, "same");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(engine->runString("return #order"), 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineTest, ForwardedOperationsLeaveStackAsFound) {
    lua_pushliteral(L, "below");
    EXPECT_EQ(engine->runString("return 6"), 6);
    run("function answer() return 8 end");
    EXPECT_EQ(engine->callGlobalFunction("answer"), 8);
    EXPECT_EQ(engine->callGlobalFunction("missing"), 0);
    EXPECT_EQ(engine->reloadModule(""), 1);
    EXPECT_FALSE(engine->reportScriptAssert("outside"));
    EXPECT_EQ(engine->getScriptKind(), 1);
    EXPECT_EQ(lua_gettop(L), 1);
}

// What the client's termination request does: a signal handler stops the script call that runs on.
void interruptOnSignal(int) {
    LuaEngine::interruptScripts();
}

// Interrupts the test's own thread with SIGUSR1, as the client's handler is run, every 50 ms until
// ended: a signal that comes before a call has started stops nothing. A loop that a request cannot
// end would hang the test: after 20 s it is reported and the program ends.
class Interrupter {
public:
    explicit Interrupter(std::string what) : _what(std::move(what)) {
        struct sigaction action {};
        action.sa_handler = interruptOnSignal;
        sigemptyset(&action.sa_mask);
        EXPECT_EQ(sigaction(SIGUSR1, &action, &_previous), 0);
        const pthread_t scriptThread = pthread_self();
        _thread = std::thread([this, scriptThread] {
            const auto start = std::chrono::steady_clock::now();
            while (!_ended) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (_ended) break;
                pthread_kill(scriptThread, SIGUSR1);
                if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
                    std::fprintf(stderr, "a termination request did not end: %s\n", _what.c_str());
                    std::_Exit(1);
                }
            }
        });
    }
    ~Interrupter() {
        _ended = true;
        _thread.join();
        sigaction(SIGUSR1, &_previous, nullptr);
    }

private:
    std::string _what;
    std::atomic<bool> _ended{false};
    std::thread _thread;
    struct sigaction _previous {};
};

// A native function that calls the script function it is given back at once, as engine objects
// call their handlers during a binding's call.
int callBackNow(lua_State* L) {
    lua_pushvalue(L, 1);
    const int handler = toluafix_store_function(L, -1, 0);
    lua_pop(L, 1);
    LuaEngine::getInstance()->getLuaStack()->callHandler(handler, 0);
    toluafix_release_function(L, handler);
    return 0;
}

using LuaEngineInterruptTest = script_test::ScriptTest;

// Wherever the loop runs, a request ends the call: in the main state, in a coroutine made before
// the request, in coroutines that resume each other and swallow each other's errors, in a loop that
// clears the debug hook on every turn. A script's own pcall cannot keep it running.
TEST_F(LuaEngineInterruptTest, ASignalStopsAScriptCallWhereverItLoops) {
    const char* const loops[] = {
        "while true do end",
        "while true do pcall(function() while true do end end) end",
        "local co = coroutine.wrap(function() while true do end end) co()",
        ("local function loop() while true do pcall(coroutine.resume, coroutine.create(function()\n"
         "  while true do end end)) end end\n"
         "while true do coroutine.resume(coroutine.create(loop)) end"),
        "local sethook = debug.sethook while true do sethook() end",
        "coroutine.wrap(function() while true do pcall(debug.sethook) end end)()",
        ("local co = coroutine.create(function() while true do end end)\n"
         "while true do debug.sethook(co) coroutine.resume(co) end"),
    };
    LogCapture log;
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        log.clear();
        {
            Interrupter interrupter(loop);
            EXPECT_EQ(stack->runString(loop), 0);
        }
        LuaEngine::resumeScripts();
        EXPECT_EQ(stack->callDepth(), 0);
        EXPECT_TRUE(log.contains("error: ")) << log.text();
        EXPECT_TRUE(log.contains("interrupted")) << log.text();
    }
    // With no script call running there is nothing to stop, and the next call runs whole, in a
    // coroutine too (one stopped while it waited in a yield runs again once scripts resume).
    EXPECT_FALSE(LuaEngine::interruptScripts());
    EXPECT_EQ(stack->runString(
                  "local total = 0 for i = 1, 100000 do total = total + i end return total == 5000050000"),
              1);
    EXPECT_EQ(stack->runString("return coroutine.wrap(function() local n = 0 for i = 1, 1000 do n = n + 1 end "
                               "return n end)()"),
              1000);
}

// The stop's error passes an xpcall's message handler by: a handler called for it would run with
// the interpreter's hooks off, out of the stop's reach. Neither a handler that loops nor a slow one
// runs (`handled` stays unset), one stopped while it handles another error ends too, in a coroutine
// as well, and once scripts resume a handler is called as before.
TEST_F(LuaEngineInterruptTest, AStopPassesAnXpcallMessageHandlerBy) {
    const char* const loops[] = {
        ("while true do xpcall(function() while true do end end,\n"
         "  function() handled = 'yes' while true do end end) end"),
        ("while true do xpcall(function() while true do end end,\n"
         "  function(e) local n = 0 for i = 1, 3e7 do n = n + 1 end handled = tostring(e) return e end) end"),
        "while true do xpcall(error, function() while true do end end) end",
        ("coroutine.wrap(function() while true do\n"
         "  xpcall(function() while true do end end, function() handled = 'yes' while true do end end)\n"
         "end end)()"),
        ("while true do xpcall(function() pcall(function() while true do end end) end,\n"
         "  function() while true do end end) end"),
    };
    LogCapture log;
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        log.clear();
        run("handled = nil");
        {
            Interrupter interrupter(loop);
            EXPECT_EQ(stack->runString(loop), 0);
        }
        LuaEngine::resumeScripts();
        EXPECT_EQ(text("handled"), "<nil>");
        EXPECT_TRUE(log.contains("interrupted")) << log.text();
        EXPECT_EQ(lua_gettop(L), 0);
    }
    run("local ok, e = xpcall(function() error('plain', 0) end, function(e) return 'handled ' .. e end)\n"
        "message = tostring(ok) .. ', ' .. e");
    EXPECT_EQ(text("message"), "false, handled plain");
}

// Nor does the engine's own message handler run the game's handlers, or a traceback function the
// game put in place, for the stop's error: they would run from inside the stop's hook, beyond its
// reach. The error is still reported once. Other errors reach them as before.
TEST_F(LuaEngineInterruptTest, AStopCallsNoGameHandlerForItsError) {
    run("function __G__ERROR_TRACKBACK__(e) handled = tostring(e) while true do end end\n"
        "__G__TRACKBACK__ = __G__ERROR_TRACKBACK__\n"
        "plainTraceback = debug.traceback\n"
        "debug.traceback = function(e) traced = tostring(e) while true do end end");
    LogCapture log;
    {
        Interrupter interrupter("a game's error handlers that loop");
        EXPECT_EQ(stack->runString("while true do end"), 0);
    }
    LuaEngine::resumeScripts();
    EXPECT_EQ(text("handled"), "<nil>");
    EXPECT_EQ(text("traced"), "<nil>");
    EXPECT_TRUE(log.contains("interrupted")) << log.text();
    EXPECT_EQ(lua_gettop(L), 0);

    run("function __G__ERROR_TRACKBACK__(e) handled = tostring(e) end\n"
        "debug.traceback = function(e) traced = tostring(e) return e end");
    EXPECT_EQ(stack->runString("error('plain', 0)"), 0);
    EXPECT_EQ(text("handled"), "plain");
    EXPECT_EQ(text("traced"), "plain");
    run("debug.traceback = plainTraceback __G__ERROR_TRACKBACK__ = nil __G__TRACKBACK__ = nil");
}

// Once a call has been stopped, no script function runs until scripts resume: the calls the engine
// makes in the rest of its frame return at once, unreported, and of the calls that were running
// one inside another only the first error is reported.
TEST_F(LuaEngineInterruptTest, AfterAStopNoScriptRunsAndOneErrorIsReported) {
    lua_register(L, "callBackNow", callBackNow);
    run("function later() ran = 'yes' end");
    lua_getglobal(L, "later");
    const int later = toluafix_store_function(L, -1, 0);
    lua_settop(L, 0);
    LogCapture log;
    {
        Interrupter interrupter("a callback inside a call");
        EXPECT_EQ(stack->runString("callBackNow(function() while true do end end) while true do end"), 0);
    }
    const std::string reported = log.text();
    std::size_t reports = 0;
    for (std::size_t at = reported.find("interrupted"); at != std::string::npos;
         at = reported.find("interrupted", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << reported;

    log.clear();
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(stack->callHandler(later, 0), 0);
        EXPECT_EQ(stack->runString("ran = 'yes' return 1"), 0);
        EXPECT_EQ(stack->callHandlerWithResults(later, 0, 1, [](lua_State*, int) {}), 0);
    }
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(text("ran"), "<nil>");

    LuaEngine::resumeScripts();
    EXPECT_EQ(stack->callHandler(later, 0), 0);
    EXPECT_EQ(text("ran"), "yes");
    toluafix_release_function(L, later);
}

// The engine's own pcall, xpcall, resume, wrap, sethook and gethook stand where the libraries' were:
// what a script sees of them is what the libraries' own give: results and error messages, how deep
// they nest before the interpreter's C stack is full, the names a called function and an argument
// error see, error positions and tracebacks, and the events a call hook hears.
TEST_F(LuaEngineInterruptTest, EngineLibraryFunctionsAnswerAsTheLibrariesDo) {
    const char* const cases[] = {
        // Nesting depth.
        ("local max = 0 local function rec(n) max = n local ok, e = pcall(rec, n + 1)\n"
         "if not ok then error(e, 0) end end local _, e = pcall(rec, 1) return max, e"),
        ("local max = 0 local function rec(n) max = n\n"
         "local ok, e = xpcall(function() rec(n + 1) end, function(m) return m end)\n"
         "if not ok then error(e, 0) end end local _, e = pcall(rec, 1) return max, e"),
        ("local max = 0 local function rec(n) max = n\n"
         "local ok, e = coroutine.resume(coroutine.create(rec), n + 1)\n"
         "if not ok then error(e, 0) end end local _, e = pcall(rec, 1) return max, e"),
        ("local max = 0 local function rec(n) max = n coroutine.wrap(rec)(n + 1) end\n"
         "local ok, e = pcall(rec, 1) return max, #e, e:match('C stack overflow')"),
        ("local function walk(node) return coroutine.wrap(function()\n"
         "  if node then coroutine.yield(node.v) for v in walk(node.next) do coroutine.yield(v) end end\n"
         "end) end\n"
         "local list for i = 120, 1, -1 do list = {v = i, next = list} end\n"
         "local count = 0 local ok, e = pcall(function() for _ in walk(list) do count = count + 1 end end)\n"
         "return count, ok, #e, e:match('C stack overflow')"),
        // Names, error positions and tracebacks.
        "return pcall(pcall)",
        "return pcall(function() pcall() end)",
        "return pcall(function() xpcall(print) end)",
        "return pcall(coroutine.wrap, print)",
        ("return pcall(function() local info = debug.getinfo(2, 'nS')\n"
         "return info.name, info.namewhat, info.what end)"),
        "local function f() error('level', 3) end return pcall(f)",
        "local function f() error('level', 4) end return pcall(function() f() end)",
        "return pcall(debug.traceback)",
        "return xpcall(function() error('x') end, debug.traceback)",
        "return coroutine.resume(coroutine.create(function() return debug.traceback() end))",
        "local g = coroutine.wrap(function() error('inner') end) return pcall(function() g() end)",
        ("local events = {} debug.sethook(function(e) events[#events + 1] = e .. ':' ..\n"
         "  tostring(debug.getinfo(2, 'n').name) end, 'cr')\n"
         "pcall(function() end) xpcall(function() end, print)\n"
         "coroutine.resume(coroutine.create(function() end))\n"
         "coroutine.wrap(function() end)() debug.sethook() return table.concat(events, ' ')"),
        // Results and messages.
        "return coroutine.resume(coroutine.create(function(a, b) local c = coroutine.yield(a + b) return c, 'x' end), 1, 2)",
        ("local co = coroutine.create(function() coroutine.yield(1) return 2 end)\n"
         "local r = {} for i = 1, 3 do r[#r + 1] = table.concat({tostring(select(1, coroutine.resume(co))), "
         "tostring(select(2, coroutine.resume(co)))}, ',') end return table.concat(r, ';'), coroutine.status(co)"),
        "return coroutine.resume(coroutine.create(function() error('inside') end))",
        "return coroutine.resume(coroutine.create(function() error({}) end))",
        "return pcall(coroutine.resume, 1)",
        "return pcall(function() return coroutine.resume() end)",
        ("local f = coroutine.wrap(function(a) local b = coroutine.yield(a * 2) return b, 'done' end)\n"
         "return f(4), f(5)"),
        "local f = coroutine.wrap(function() end) f() return pcall(f)",
        "return pcall(coroutine.wrap(function() error('wrapped') end))",
        "return pcall(coroutine.wrap(function() error('wrapped', 0) end))",
        ("return select(2, pcall(coroutine.wrap(function() error(setmetatable({}, {__tostring = "
         "function() return 'table error' end})) end))) ~= nil"),
        "return pcall(function() return coroutine.wrap(print) end)",
        "return pcall(function() return coroutine.wrap(42) end)",
        "local co = coroutine.running() return coroutine.wrap(function() return coroutine.running() ~= co end)()",
        "local f = coroutine.wrap(function() return coroutine.resume(coroutine.running()) end) return f()",
        ("local seen = 0 debug.sethook(function() seen = seen + 1 end, '', 1) local x = 1 x = 2\n"
         "debug.sethook() return seen > 0, debug.gethook()"),
        ("local co = coroutine.create(function() end) debug.sethook(co, print, 'c')\n"
         "local f, mask = debug.gethook(co) debug.sethook(co) return f == print, mask, debug.gethook(co)"),
        "return pcall(function() debug.sethook(print) end)",
        "return pcall(function() debug.sethook(print, 1) end)",
        "return pcall(function() debug.sethook(1, 'c') end)",
        "return pcall(function() debug.sethook(print, 'c', 'x') end)",
    };
    // The libraries as they come, in a state of their own.
    lua_State* bare = luaL_newstate();
    ASSERT_NE(bare, nullptr);
    luaL_openlibs(bare);
    const auto answers = [](lua_State* state, const char* code) {
        std::string text;
        const int top = lua_gettop(state);
        if (luaL_loadstring(state, code) != 0 || lua_pcall(state, 0, LUA_MULTRET, 0) != 0) {
            const char* message = lua_tostring(state, -1);
            text = std::string("raised ") + (message ? message : "?");
        } else {
            for (int i = top + 1; i <= lua_gettop(state); ++i) {
                text += std::string(lua_typename(state, lua_type(state, i))) + ":";
                const char* value = lua_tostring(state, i);
                text += std::string(value ? value : "") + " ";
            }
        }
        lua_settop(state, top);
        return text;
    };
    for (const char* code : cases) {
        SCOPED_TRACE(code);
        const std::string expected = answers(bare, code);
        EXPECT_EQ(answers(L, code), expected);
    }
    lua_close(bare);
}
}  // namespace
}  // namespace bolt
