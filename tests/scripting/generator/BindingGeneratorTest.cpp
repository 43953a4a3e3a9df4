// The binding generator's rules on classes made for them: overloads by count and by conversion,
// defaulted arguments, results, derived objects handed out as their base, classes without a base,
// "new", the three wrapper styles, constants, and a listed class that does not exist.

#include <fstream>
#include <sstream>
#include <string>

#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "lua_bolt_gentest_auto.hpp"
#include "lua_bolt_gentest_silent_auto.hpp"
#include "lua_bolt_gentest_unchecked_auto.hpp"
#include "tests/scripting/generator/GeneratorFixtures.h"
#include "tests/scripting/support/ScriptTestSupport.h"

namespace bolt {
namespace {

class BindingGeneratorTest : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_bolt_bind_gentest(L);
        lua_bolt_bind_gentest_silent(L);
        lua_bolt_bind_gentest_unchecked(L);
        EXPECT_EQ(lua_gettop(L), 1) << "registration leaves the stack as it found it";
        lua_pop(L, 1);
    }

    static std::string report() {
        std::ifstream file(BOLT_GENERATOR_TEST_REPORT);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The message of the error the code raises, without the interpreter's "chunk:line: " prefix.
    std::string errorOf(const std::string& code) {
        run("ok, err = pcall(function() " + code + " end)");
        std::string message = text("err");
        const size_t chunkEnd = message.find("]:");
        const size_t colon = chunkEnd == std::string::npos ? chunkEnd : message.find(": ", chunkEnd);
        if (message.rfind("[string", 0) == 0 && colon != std::string::npos)
            message = message.substr(colon + 2);
        return message;
    }
};

TEST_F(BindingGeneratorTest, OverloadsDefaultsAndResults) {
    run("c = gentest.Counter:create(5)\n"
        "c:add(2); afterInt = c:get()\n"
        "c:add('abc'); afterText = c:get()\n"
        "c:scale(2); once = c:get()\n"
        "c:scale(2, 2); twice = c:get()\n"
        "label = c:label(); same = tostring(c:self() == c)\n"
        "p = c:asPoint(); px = p.x\n"
        "zero = gentest.Counter:create():get()\n"
        "doubled = gentest.Counter:twice(21)\n"
        "absorbed = tostring(c:absorb(gentest.Counter:create(1))); none = tostring(c:absorb(nil))");
    EXPECT_EQ(number("afterInt"), 7);
    EXPECT_EQ(number("afterText"), 307);
    EXPECT_EQ(number("once"), 614);
    EXPECT_EQ(number("twice"), 2456);
    EXPECT_EQ(text("label"), "counter 2456");
    EXPECT_EQ(text("same"), "true");
    EXPECT_EQ(number("px"), 2456);
    EXPECT_EQ(number("zero"), 0);
    EXPECT_EQ(number("doubled"), 42);
    EXPECT_EQ(text("absorbed"), "true");
    EXPECT_EQ(text("none"), "false");
    run("opaque = gentest.Counter.setOpaque; variadic = gentest.Counter.logFormatted");
    EXPECT_EQ(text("opaque"), "<nil>") << "an operation without a script form is left out";
    EXPECT_EQ(text("variadic"), "<nil>") << "C variadics are left out";
}

// An object parameter takes nil only where the nil-argument file or the header's default says the
// operation takes null; elsewhere nil is an argument error.
TEST_F(BindingGeneratorTest, NilReachesOnlyTheObjectParametersThatTakeNull) {
    run("c = gentest.Counter:create(3)\n"
        "listed = tostring(c:absorb(nil)); defaulted = tostring(c:absorbIfAny(nil))\n"
        "given = c:valueOf(gentest.Counter:create(4))");
    EXPECT_EQ(text("listed"), "false");
    EXPECT_EQ(text("defaulted"), "false");
    EXPECT_EQ(number("given"), 4);
    EXPECT_EQ(errorOf("gentest.Counter:create():valueOf(nil)"),
              "gentest.Counter:valueOf argument #2: gentest.Counter expected, got nil");
}

TEST_F(BindingGeneratorTest, EnumerationsInRangeAndStringViews) {
    run("c = gentest.Counter:create()\n"
        "c:setShade(-2); dark = c:shade()\n"
        "c:setShade(5); light = c:shade()\n"
        "c:setShade(3); gap = c:shade()\n"
        "echoed = c:echoView('a\\0b'); echoedLength = #echoed");
    EXPECT_EQ(number("dark"), -2);
    EXPECT_EQ(number("light"), 5);
    EXPECT_EQ(number("gap"), 3) << "a value between the first and last enumerators is in range";
    EXPECT_EQ(number("echoedLength"), 3) << "a string view keeps its length, zero bytes included";
    const std::pair<const char*, const char*> refused[] = {
        {"-3", "number -3"}, {"6", "number 6"}, {"1000", "number 1000"}, {"-1e300", "number -1e+300"}, {"0/0", "number nan"}, {"'x'", "string"}};
    for (const auto& [value, given] : refused) {
        EXPECT_EQ(errorOf(std::string("gentest.Counter:create():setShade(") + value + ")"),
                  std::string("gentest.Counter:setShade argument #2: number from -2 to 5 expected, got ") + given)
            << value;
    }
}

// A text followed by its length: the native side reads as far as the length says, so a length
// past the script's text (or below zero) is refused, or cut to the text by the unchecked style.
TEST_F(BindingGeneratorTest, TextLengthsAreHeldToTheText) {
    run("c = gentest.Counter:create(); l = gentest.Loose:create()\n"
        "whole = c:sumBytes('abc', 3); part = c:sumBytes('abc', 2); none = c:sumBytes('abc', 0)\n"
        "zeroByte = c:sumBytes('a\\0b', 3); file = c:sumFileBytes('ab', 2)\n"
        "font = c:fontScore('Arial', 20)\n"
        "cut = l:sumBytes('abc', 100000); negative = l:sumBytes('abc', -5)");
    EXPECT_EQ(number("whole"), 294);
    EXPECT_EQ(number("part"), 195);
    EXPECT_EQ(number("none"), 0);
    EXPECT_EQ(number("zeroByte"), 195) << "a zero byte inside the text is part of its length";
    EXPECT_EQ(number("file"), 195);
    EXPECT_EQ(number("font"), 20) << "a number about what the text names is not its length";
    EXPECT_EQ(number("cut"), 294);
    EXPECT_EQ(number("negative"), 0);
    for (const char* call : {"sumBytes('abc', 4)", "sumBytes('abc', 100000)", "sumBytes('', 1)",
                             "sumBytes('abc', -1)", "sumBytes('abc', -1e300)", "sumBytes('abc', 1e300)",
                             "sumFileBytes('ab', 3)", "sumFileBytes('ab', 1e300)"}) {
        const std::string name = std::string(call).substr(0, std::string(call).find('('));
        EXPECT_EQ(errorOf(std::string("gentest.Counter:create():") + call).rfind(
                      "gentest.Counter:" + name + " argument #3: length within the text before it expected, got number", 0),
                  0u)
            << call;
    }
    EXPECT_NE(report().find("gentest: gentest.Counter:sumBytes: length held to the length of data"),
              std::string::npos);
    EXPECT_EQ(report().find("gentest.Counter:fontScore: fontSize held"), std::string::npos);
}

TEST_F(BindingGeneratorTest, ErrorTextsOfTheCheckedStyle) {
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"gentest.Counter:twice()",
         "gentest.Counter:twice has wrong number of arguments: 0, was expecting 1\n "},
        {"gentest.Counter:twice('x')", "gentest.Counter:twice argument #2: number expected, got string"},
        {"gentest.Counter:create(1, 2)",
         "gentest.Counter:create has wrong number of arguments: 2, was expecting 1\n "},
        {"gentest.Counter:create():get(1)",
         "gentest.Counter:get has wrong number of arguments: 1, was expecting 0 \n"},
        // Two overloads of count 1, neither converts: the argument, and what each takes there.
        {"gentest.Counter:create():add({})", "gentest.Counter:add argument #2: number or string expected, got table"},
        // The argument that got furthest is named.
        {"gentest.Counter:create():scale(2, 'twice')", "gentest.Counter:scale argument #3: number expected, got string"},
        {"gentest.Counter:create():scale()",
         "gentest.Counter:scale has wrong number of arguments: 0, was expecting 2 \n"},
        {"gentest.Counter:create():scale('x', 1)", "gentest.Counter:scale argument #2: number expected, got string"},
        {"gentest.Counter:create():absorb(gentest.Registry:instance())",
         "gentest.Counter:absorb argument #2: gentest.Counter expected, got gentest.Registry"},
        {"gentest.Counter.get(gentest.Registry:instance())",
         "invalid arguments in function 'lua_gentest_Counter_get'"},
        {"gentest.Counter.get('text')", "invalid arguments in function 'lua_gentest_Counter_get'"},
        {"gentest.Counter:new(1)",
         "gentest.Counter:Counter has wrong number of arguments: 1, was expecting 0 \n"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.code), c.message) << c.code;
}

TEST_F(BindingGeneratorTest, ClassesBasesAndObjects) {
    run("t = gentest.Tally:createAsBase(); kind = tolua.type(t); marks = t:marks(); got = t:get()\n"
        "r = gentest.Registry:instance(); rkind = tolua.type(r); size = r:size(); rretain = r.retain\n"
        "n = gentest.Counter:new(); nkind = tolua.type(n); ncount = n:getReferenceCount()\n"
        "missing = gentest.Missing; tallyHasNew = rawget(gentest.Tally, 'new')");
    EXPECT_EQ(text("kind"), "gentest.Tally") << "a subclass handed out as its base keeps its class";
    EXPECT_EQ(number("marks"), 7);
    EXPECT_EQ(number("got"), 1000) << "the base wrapper reaches the override";
    EXPECT_EQ(text("rkind"), "gentest.Registry");
    EXPECT_EQ(number("size"), 3);
    EXPECT_EQ(text("rretain"), "<nil>") << "a class without a base has no Ref operations";
    EXPECT_EQ(text("nkind"), "gentest.Counter");
    EXPECT_EQ(number("ncount"), 1) << "new objects are autoreleased, not leaked";
    EXPECT_EQ(text("missing"), "<nil>");
    EXPECT_EQ(text("tallyHasNew"), "<nil>") << "no public default constructor, no new";
    EXPECT_EQ(scriptTypeNameByClassName["Counter"], "gentest.Counter");
    EXPECT_EQ(scriptTypeNameByTypeId[typeid(gen_fixture::Tally).name()], "gentest.Tally");
}

// Every public operation is bound or left out with its reason: an override of a base operation
// that has no script form is not reached through the base either, so it is left out too.
TEST_F(BindingGeneratorTest, OverridesWithoutAScriptFormAreLeftOutWithTheirReason) {
    std::ifstream file(BOLT_GENERATOR_TEST_REPORT);
    ASSERT_TRUE(file.good());
    std::stringstream report;
    report << file.rdbuf();
    const std::string lines = report.str();
    EXPECT_NE(lines.find("gentest: gentest.Counter:takeOpaque: left out (argument void *)"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("gentest: gentest.Tally:takeOpaque: left out (argument void *)"), std::string::npos)
        << lines;
    run("hasGet = rawget(gentest.Tally, 'get'); hasTake = gentest.Tally.takeOpaque");
    EXPECT_EQ(text("hasGet"), "<nil>") << "an override with a script form is reached through its base";
    EXPECT_EQ(text("hasTake"), "<nil>");
}

TEST_F(BindingGeneratorTest, ContainersVariantsMapsAndLockedOperations) {
    run("s = gentest.Shelf:create()\n"
        "s:setWeights({0.5, 2, 4}); w = s:weights(); weights = #w .. ':' .. w[1] .. ',' .. w[2] .. ',' .. w[3]\n"
        "c = s:counts(); counts = #c .. ':' .. c[1] .. ',' .. c[2]\n"
        "level = s:property('level'); missing = s:property('zzz'); missingCount = select('#', s:property('zzz'))\n"
        "configuredOk = tostring(s:configure({region = 'eu', level = 2})); region = s:configured('region')\n"
        "emptyOk = tostring(s:configure({}))\n"
        "s:put('one', gentest.Counter:create(1)); s:put('two', gentest.Tally:createAsBase())\n"
        "named = s:named(); one = named.one:get(); twoKind = tolua.type(named.two)\n"
        "held = tostring(s:isHeld()); heldAfter = tostring(s:isHeldToo())\n"
        "internal = gentest.Shelf.internalStep");
    EXPECT_EQ(text("weights"), "3:0.5,2,4") << "a list of floats comes in and goes out";
    EXPECT_EQ(text("counts"), "2:1,2") << "a vector of ints goes out";
    EXPECT_EQ(number("level"), 3);
    EXPECT_EQ(text("missing"), "<nil>") << "an empty value is nil, not the argument left on the stack";
    EXPECT_EQ(number("missingCount"), 1);
    EXPECT_EQ(text("configuredOk"), "true") << "a map taken by non-const reference reads the table";
    EXPECT_EQ(text("region"), "eu");
    EXPECT_EQ(text("emptyOk"), "false");
    EXPECT_EQ(number("one"), 1) << "a map of objects becomes a table by name";
    EXPECT_EQ(text("twoKind"), "gentest.Tally");
    EXPECT_EQ(text("held"), "true") << "a locked operation runs under the object's lock";
    EXPECT_EQ(text("heldAfter"), "false") << "and the lock ends with the call";
    EXPECT_EQ(text("internal"), "<nil>");

    std::ifstream file(BOLT_GENERATOR_TEST_REPORT);
    std::stringstream report;
    report << file.rdbuf();
    EXPECT_NE(report.str().find("gentest: gentest.Shelf:internalStep: left out (the engine's own step)"),
              std::string::npos)
        << "the module list's reason is the report's";
}

// A call holds what it was handed until it returns. Converting a table argument runs the table's
// metamethods, which are script code: one that lets go of the receiver of a const operation (or of
// the owner of a receiver that is not counted), or of an object argument converted before the
// table, frees nothing inside the call, and the object goes once the call returned.
TEST_F(BindingGeneratorTest, ACallHoldsItsObjectsWhileItsTablesAreRead) {
    const char* const calls[] = {
        "during = victim:aliveAt(dropping)",
        "during = other:aliveWith(victim, dropping)",
        "during = gentest.Keeper:aliveWithBoth(victim, dropping)",
        // A part, not counted, that lives as long as its keeper: the call holds the keeper.
        "during = victim:part():aliveAt(dropping)",
        "during = victim:part():pieceAliveAt(dropping)",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        run("victim = gentest.Keeper:create(); victim:retain(); other = gentest.Keeper:create(); other:retain()");
        drain();
        run(std::string("before = gentest.Keeper:count()\n"
                        "dropping = setmetatable({}, {__index = function(_, key)\n"
                        "  if key == 'x' then victim:release() end\n"
                        "  return 0\n"
                        "end})\n") +
            call + "\nafter = gentest.Keeper:count(); other:release()");
        EXPECT_EQ(number("during"), number("before")) << "freed inside the call";
        EXPECT_EQ(number("after"), number("before") - 1) << "let go once the call returned";
    }
    // A call that ends in an error lets go of what it held as well.
    run("victim = gentest.Keeper:create(); victim:retain()");
    drain();
    run("before = gentest.Keeper:count()\n"
        "ok = pcall(gentest.Keeper.aliveWithBoth, gentest.Keeper, victim, setmetatable({}, {__index = function()\n"
        "  victim:release(); error('no field')\n"
        "end}))\n"
        "after = gentest.Keeper:count()");
    EXPECT_EQ(number("after"), number("before") - 1) << "let go when the call raised";
}

// The functions written by hand for a counted class registered without a base (or for a class
// below it) hold their receiver, as those of the classes below "bt.Ref" do: a script function they
// run that lets the object go frees nothing inside the call.
int lonerCallThrough(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_call(L, 0, 0);
    lua_pushnumber(L, gen_fixture::Loner::alive);
    return 1;
}

TEST_F(BindingGeneratorTest, AHandWrittenCallHoldsACountedReceiverRegisteredWithoutABase) {
    static const luaL_Reg onLoner[] = {{"callThrough", lonerCallThrough}};
    static const luaL_Reg onChild[] = {{"childCallThrough", lonerCallThrough}};
    lua_binding::installClassFunctions(L, "gentest.Loner", onLoner);
    lua_binding::installClassFunctions(L, "gentest.LonerChild", onChild);
    const char* const calls[] = {
        "during = gentest.Loner:keep(false):callThrough(dropping)",
        "during = gentest.Loner:keep(true):callThrough(dropping)",
        "during = gentest.Loner:keep(true):childCallThrough(dropping)",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        run(std::string("before = gentest.Loner:count() + 1\n"
                        "dropping = function() gentest.Loner:drop() end\n") +
            call + "\nafter = gentest.Loner:count()");
        EXPECT_EQ(number("during"), number("before")) << "freed inside the call";
        EXPECT_EQ(number("after"), number("before") - 1) << "let go once the call returned";
    }
}

// A table argument whose metamethod raises: the error is the script's own, raised once the values
// converted before it are gone (under the sanitizers, a string skipped by the unwinding leaks), and
// the operation is not called.
TEST_F(BindingGeneratorTest, AMetamethodErrorWhileConvertingEndsTheCallCleanly) {
    run("k = gentest.Keeper:create()\n"
        "raising = setmetatable({}, {__index = function() error('no such field') end})\n"
        "ok, err = pcall(k.lengthWith, k, string.rep('a text longer than a short string ', 4), raising)\n"
        "ok = tostring(ok); calls = k:calls()\n"
        "after = k:lengthWith('abc', {x = 1, y = 2})");
    EXPECT_EQ(text("ok"), "false");
    EXPECT_NE(text("err").find("no such field"), std::string::npos) << text("err");
    EXPECT_EQ(number("calls"), 0) << "nothing called after the error";
    EXPECT_EQ(number("after"), 3) << "the next call converts as before";
}

TEST_F(BindingGeneratorTest, SilentAndUncheckedStyles) {
    run("q = gentest.Quiet:new(); echoed = q:echo(4); n1 = select('#', q:echo()); n2 = select('#', "
        "q:echo('x'))\n"
        "n3 = select('#', gentest.Quiet.echo('not an object', 1)); n4 = select('#', gentest.Quiet:new(1))\n"
        "l = gentest.Loose:create(); s = l:sum(2, 3); partial = l:sum(2); bad = l:sum('x', 'y')\n"
        "greeting = l:greet(); answer = gentest.kGenTestAnswer; negative = gentest.kGenTestNegative");
    EXPECT_EQ(number("echoed"), 4);
    EXPECT_EQ(number("n1"), 0) << "silent wrappers report nothing";
    EXPECT_EQ(number("n2"), 0);
    EXPECT_EQ(number("n3"), 0);
    EXPECT_EQ(number("n4"), 0);
    EXPECT_EQ(number("s"), 5);
    EXPECT_EQ(number("partial"), 2) << "a missing argument takes its default";
    EXPECT_EQ(number("bad"), 0);
    EXPECT_EQ(text("greeting"), "hi ");
    EXPECT_EQ(number("answer"), 42);
    EXPECT_EQ(number("negative"), -5);
    // The receiver of an unchecked wrapper is still checked: it is never read as a pointer.
    EXPECT_EQ(errorOf("gentest.Loose.sum(5, 1, 2)"),
              "invalid arguments in function 'lua_gentest_unchecked_Loose_sum'");
}

}  // namespace
}  // namespace bolt
