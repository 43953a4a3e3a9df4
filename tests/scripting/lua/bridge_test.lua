-- The native-call bridge as a game script uses it: "LuaObjcBridge.callStaticMethod" on the test host's
-- native class "LuaBridgeTestClass". Failures come back as (false, code), never as script errors.

local checks = require('checks')
local eq = checks.eq

local call = LuaObjcBridge.callStaticMethod
local CLASS = "LuaBridgeTestClass"

-- Results by return type code.
local ok, value = call(CLASS, "version", nil)
eq(ok, true, "string result ok"); eq(value, "1.2.3", "string result")
ok, value = call(CLASS, "add", {a = 2, b = 40})
eq(ok, true, "int result ok"); eq(value, 42, "int result")
ok, value = call(CLASS, "half", {x = 5})
eq(value, 2.5, "float result")
ok, value = call(CLASS, "isPositive", {x = 3})
eq(value, true, "BOOL result true")
ok, value = call(CLASS, "isPositive", {x = -3})
eq(value, false, "BOOL result false")
ok, value = call(CLASS, "nothing", nil)
eq(ok, true, "no result ok"); eq(value, nil, "no result")
ok, value = call(CLASS, "precise", nil)
eq(ok, true, "unsupported result type still runs"); eq(value, nil, "unsupported result type")

-- What crosses in the argument table.
local handler = function() end
ok, value = call(CLASS, "echo", {s = "text", n = 1.5, big = 123456789, yes = true, no = false,
                                 nested = {1, 2}, [3] = "three", f = handler})
eq(ok, true, "echo ok")
eq(value.s, "text", "string argument"); eq(value.n, 1.5, "number argument")
eq(value.big, 123456789, "large numbers keep every digit")
eq(value.yes, true, "true argument"); eq(value.no, false, "false argument")
eq(value.nested, nil, "nested tables are left out"); eq(value["3"], "three", "number keys become texts")
eq(type(value.f), "number", "functions cross as ids")
local id = value.f
ok, value = call(CLASS, "echo", {f = handler})
eq(value.f, id, "the same function keeps its id")
-- Two calls and this one retained it: one release leaves two.
eq(select(2, call(CLASS, "release", {funCallback = handler})), 2, "retain count after one release")

-- A call-back with one table of results; the id is released afterwards.
local got
ok, value = call(CLASS, "callBack", {token = "abc", funCallback = function(result)
    got = result
    return 7
end})
eq(ok, true, "call-back ok"); eq(value, 7, "the call-back's result")
eq(got.msg, "0 abc", "call-back msg"); eq(got.count, 2, "call-back count")

-- Failures.
-- Each case: the code, what it checks, the argument count, then the arguments.
local failures = {
    {-1, "two arguments", 2, CLASS, "version"},
    {-1, "four arguments", 4, CLASS, "version", nil, 1},
    {-1, "class name not a string", 3, {}, "version", nil},
    {-1, "method name not a string", 3, CLASS, false, nil},
    {-2, "unknown class", 3, "NoSuchNativeClass", "version", nil},
    {-3, "no selector from an empty name", 3, CLASS, "", nil},
    {-5, "unknown method", 3, CLASS, "missing", nil},
    {-5, "a table asks for the method with an argument", 3, CLASS, "version", {}},
    {-4, "native exception", 3, CLASS, "fail", nil},
}
for _, case in ipairs(failures) do
    local okay, code = call(unpack(case, 4, 3 + case[3]))
    eq(okay, false, case[2] .. " ok"); eq(code, case[1], case[2])
end

-- Native work that finishes on another thread answers on the main thread, in a later frame.
local later
ok = call(CLASS, "callBackLater", {token = "xyz", funCallback = function(result) later = result end})
eq(ok, true, "deferred call-back ok")
eq(later, nil, "nothing arrives before the frame")
testhost.frames(1)
eq(later and later.msg, "0 xyz", "deferred call-back msg")
eq(later.mainThread, true, "deferred call-back runs on the main thread's queue")
