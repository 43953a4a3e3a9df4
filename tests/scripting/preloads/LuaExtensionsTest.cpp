/*
 * Runs Lua chunks against the JSON, zlib, file system, SQLite, pack, protobuf and socket libraries
 * and judges each chunk by the error text that comes back. The fixture opens an interpreter,
 * installs the libraries and the script helpers, and its run() turns a chunk into "" or a message.
 * Two tables feed the parameterised tests: one of chunks that must run through, one of chunks that
 * must fail with a given text. The single tests cover failures returned as values, random input, a
 * missing package library, garbage collection and files that SQLite must refuse.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <lua.hpp>
#include <ostream>
#include <string>

#include "bolt/foundation/Log.h"
#include "bolt/scripting/lua-bindings/preloads/LuaExtensions.h"

namespace bolt {
namespace lua_extensions_test {

// Every case runs on a fresh interpreter with the standard libraries and the extension preloads, as
// the script host prepares it. The script raises an error when a check fails.
constexpr const char* kPrelude = R"lua(
function eq(actual, expected, what)
  if actual ~= expected then
    error(string.format("%s: expected %s, got %s", what or "value", tostring(expected), tostring(actual)), 2)
  end
end
function hex(s)
  return (s:gsub(".", function(c) return string.format("%02X ", c:byte()) end)):sub(1, -2)
end
-- Runs an encoder that takes a write function and returns what it wrote.
function written(encoder, ...)
  local out = {}
  encoder(function(bytes) out[#out + 1] = bytes end, ...)
  eq(#out, 1, "write calls")
  return out[1]
end
)lua";

// Owns one interpreter and one temporary folder. gtest builds a new fixture object for each test
// and each parameter, so globals, loaded modules and files of one case are never seen by the next.
class LuaExtensions : public ::testing::Test {
protected:
    // The order matters: the standard libraries create package.preload before the openers fill it,
    // and the prelude defines eq, hex and written before a case calls them. A failed ASSERT here
    // skips the test body, but TearDown still runs.
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/bolt-lua-extensions-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _dir = pattern;
        L = luaL_newstate();
        luaL_openlibs(L);
        // The returned 1 is a success value, not a number of results left on the stack, as the
        // stack check below shows.
        EXPECT_EQ(lua_bolt_open_extension_preloads(L), 1);
        EXPECT_EQ(lua_bolt_preload_socket_library(L), 1);
        EXPECT_EQ(lua_gettop(L), 0) << "the openers leave the stack as they found it";
        // Scripts build their file paths from this global. lua_setglobal pops the string again, so
        // the stack stays empty for the cases that check it.
        lua_pushstring(L, _dir.c_str());
        lua_setglobal(L, "TEST_DIR");
        // The helpers stay as globals of this interpreter, so chunks run later can call them. A
        // prelude that failed to load would otherwise show up as a nil call in each case.
        ASSERT_TRUE(run(kPrelude).empty());
    }

    void TearDown() override {
        // L is null when SetUp stopped at the folder. Closing comes before the removal because
        // lua_close runs the finalisers of objects a failed script left behind, such as open
        // files, while their folder still exists.
        if (L != nullptr) lua_close(L);
        std::error_code error;
        // This overload reports through the error code instead of throwing, and the check below
        // turns a folder that could not be removed into a test failure.
        std::filesystem::remove_all(_dir, error);
        EXPECT_FALSE(error) << error.message();
    }

    // The error message, or "" when the chunk ran through.
    std::string run(const std::string& code) {
        // The call runs only if the chunk compiled, and either failure leaves one message on top
        // of the stack. The "=" makes Lua use "case" as it stands for the chunk name, so a message
        // raised in the third line starts with "case:3:". Asking for no results drops what the
        // chunk returns, which keeps the stack level on success.
        if (luaL_loadbuffer(L, code.data(), code.size(), "=case") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            // lua_tostring gives null for an error value that is neither a string nor a number,
            // such as a table. The text is copied before the pop, because Lua may free the string
            // once it is off the stack.
            std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
            lua_pop(L, 1);
            // An error raised with an empty message must not be returned as "", which callers read
            // as success.
            return message.empty() ? "(empty error)" : message;
        }
        return "";
    }

    // Null until SetUp creates it; TearDown closes it. Tests also use it directly to check the
    // stack.
    lua_State* L = nullptr;
    // Set only once the folder exists; TearDown deletes it with its contents.
    std::string _dir;
};

// One row of the smoke table. The expected bytes in the rows can be worked out by hand: 150 is 128
// + 22, so its varint is 22 + 128 = 96 hex, then 01. Signed -1 takes ten bytes, because nine
// groups of seven bits hold only 63 of the 64 bits.
struct Case {
    // Becomes the last part of the test's name, as in Libraries/LuaExtensionsSmoke.Runs/pbVarints,
    // so it must be unique in the table and made of letters, digits or underscores.
    const char* name;
    // The rows use raw strings, so escapes such as \172 reach Lua untouched and are read there as
    // decimal. In packUnpack the first seven bytes are 200 as C8, -2 as FE FF and 305419896, which
    // is 12345678 hex, as 78 56 34 12: one, two and four bytes with no padding between them.
    const char* code;
};

// Smoke calls: each library answers from a script, loaded through package.preload only.
const Case kSmokeCases[] = {
    {"preloadedNotOpened", R"lua(
        for _, name in ipairs{"cjson", "zlib", "pack", "lfs", "lsqlite3", "socket.core", "mime.core",
                              "ltn12", "mime", "socket.ftp", "socket.headers", "socket.http", "socket.mbox",
                              "socket.smtp", "socket.tp", "socket.url", "socket"} do
          assert(type(package.preload[name]) == "function", name .. " is preloaded")
          assert(package.loaded[name] == nil, name .. " is not opened before require")
        end
        assert(type(pb) == "table" and type(pb.varint_encoder) == "function", "pb is a global at once")
    )lua"},
    {"requireOpensOnce", R"lua(
        local opens = 0
        local open = package.preload.cjson
        package.preload.cjson = function(...) opens = opens + 1; return open(...) end
        local a = require "cjson"
        local b = require "cjson"
        eq(opens, 1, "opens")
        assert(rawequal(a, b))
    )lua"},
    {"jsonRoundTrip", R"lua(
        local cjson = require "cjson"
        local text = cjson.encode({name = "bolt", list = {1, 2.5, "three"}, nested = {ok = true}})
        local back = cjson.decode(text)
        eq(back.name, "bolt"); eq(back.list[2], 2.5); eq(back.list[3], "three"); eq(back.nested.ok, true)
        eq(cjson.decode('"\\u00e9"'), "\195\169", "unicode escape")
    )lua"},
    {"deflateInflate", R"lua(
        local zlib = require "zlib"
        local input = string.rep("mirbolt ", 500)
        local packed = zlib.deflate()(input, "finish")
        assert(#packed < #input / 10, "compressed")
        local unpacked, eof = zlib.inflate()(packed)
        eq(unpacked, input, "inflated"); eq(eof, true, "end of stream")
    )lua"},
    {"directoryListing", R"lua(
        local lfs = require "lfs"
        assert(lfs.mkdir(TEST_DIR .. "/sub"))
        local f = assert(io.open(TEST_DIR .. "/a.txt", "w")); f:write("12345"); f:close()
        local seen = {}
        for entry in lfs.dir(TEST_DIR) do seen[entry] = lfs.attributes(TEST_DIR .. "/" .. entry, "mode") end
        eq(seen["a.txt"], "file"); eq(seen["sub"], "directory"); eq(seen["."], "directory")
        eq(lfs.attributes(TEST_DIR .. "/a.txt", "size"), 5, "size")
        local ok, err = lfs.attributes(TEST_DIR .. "/missing")
        eq(ok, nil, "missing file"); assert(type(err) == "string")
    )lua"},
    {"loopbackEcho", R"lua(
        -- Only the preloaded copies are reachable: no file searcher can find LuaSocket.
        package.path, package.cpath = "", ""
        local socket = require "socket"
        local server = assert(socket.bind("127.0.0.1", 0))
        server:settimeout(5)
        local _, port = server:getsockname()
        local client = assert(socket.connect("127.0.0.1", port))
        client:settimeout(5)
        local peer = assert(server:accept())
        peer:settimeout(5)
        assert(client:send("ping\n"))
        local line = assert(peer:receive("*l"))
        assert(peer:send(line:upper() .. "\n"))
        eq(client:receive("*l"), "PING", "echo")
        client:close(); peer:close(); server:close()
        local url = require "socket.url"
        eq(url.parse("http://127.0.0.1:8080/a?b=c").port, "8080")
        local mime = require "mime"
        eq((mime.b64("bolt")), "Ym9sdA==")
        assert(require("ltn12").sink.table and require("socket.http").request)
    )lua"},
    {"sqliteWriteAndReadBack", R"lua(
        local sqlite3 = require "lsqlite3"
        local path = TEST_DIR .. "/save.db"
        local db = assert(sqlite3.open(path))
        eq(db:exec("CREATE TABLE scores (name TEXT, points INTEGER, ratio REAL)"), sqlite3.OK, "create")
        local insert = assert(db:prepare("INSERT INTO scores VALUES (?, ?, ?)"))
        for i, name in ipairs{"ann", "bob", "cy"} do
          eq(insert:bind_values(name, i * 100, i / 4), sqlite3.OK, "bind")
          eq(insert:step(), sqlite3.DONE, "step"); insert:reset()
        end
        eq(insert:finalize(), sqlite3.OK, "finalize")
        eq(db:last_insert_rowid(), 3, "rowid")
        eq(db:close(), sqlite3.OK, "close")

        db = assert(sqlite3.open(path, sqlite3.OPEN_READONLY))
        local names = {}
        for row in db:nrows("SELECT * FROM scores ORDER BY points") do names[#names + 1] = row.name .. row.points end
        eq(table.concat(names, ","), "ann100,bob200,cy300", "nrows")
        for name, ratio in db:urows("SELECT name, ratio FROM scores WHERE points = 200") do
          eq(name, "bob"); eq(ratio, 0.5)
        end
        for row in db:rows("SELECT count(*) FROM scores") do eq(row[1], 3, "rows") end
        local select = db:prepare("SELECT name FROM scores WHERE points > :min")
        select:bind_names{min = 150}
        eq(select:step(), sqlite3.ROW); eq(select:get_value(0), "bob"); eq(select:get_name(0), "name")
        local count = 0
        eq(db:exec("SELECT * FROM scores", function(udata, n, values, cols)
          count = count + 1; eq(udata, "u"); eq(n, 3); eq(cols[1], "name")
          return 0
        end, "u"), sqlite3.OK)
        eq(count, 3, "exec rows")
        local inner = sqlite3.open_memory()
        local closeCodes = {}
        eq(inner:exec("SELECT 1 UNION SELECT 2", function()
          closeCodes[#closeCodes + 1] = inner:close()
          eq(inner:exec("SELECT 3"), sqlite3.OK, "nested exec")
        end), sqlite3.OK, "close inside exec")
        eq(closeCodes[1], sqlite3.BUSY, "close inside exec waits"); eq(#closeCodes, 2)
        eq(inner:isopen(), true); eq(inner:close(), sqlite3.OK); eq(inner:isopen(), false)
        db:close()
        eq(select:isopen(), false, "closing the database finalises its statements")
    )lua"},
    {"packUnpack", R"lua(
        require "pack"
        local data = string.pack("<bhIdzpA", 200, -2, 305419896, 1.5, "zs", "ps", "raw")
        eq(hex(data:sub(1, 7)), "C8 FE FF 78 56 34 12", "little-endian integers")
        local pos, b, h, i, d, z, p, a = string.unpack(data, "<bhIdzpA3")
        eq(b, 200); eq(h, -2); eq(i, 305419896); eq(d, 1.5); eq(z, "zs"); eq(p, "ps"); eq(a, "raw")
        eq(pos, #data + 1, "next position")
        eq(hex(string.pack(">H2", 1, 258)), "00 01 01 02", "big endian with a count")
        local pos2, x, y = string.unpack(string.pack(">H2", 1, 258), ">H2")
        eq(x, 1); eq(y, 258); eq(pos2, 5)
    )lua"},
    {"pbVarints", R"lua(
        eq(hex(written(pb.varint_encoder, 300)), "AC 02", "300")
        eq(hex(written(pb.varint_encoder, 0)), "00", "0")
        eq(hex(written(pb.varint_encoder, -1)), "00", "negative gives 0")
        eq(hex(written(pb.signed_varint_encoder, -1)), "FF FF FF FF FF FF FF FF FF 01", "-1 signed")
        eq(hex(written(pb.signed_varint_encoder, 150)), "96 01", "150 signed")
        local v, pos = pb.varint_decoder("\172\002", 0); eq(v, 300); eq(pos, 2)
        local tag, tpos = pb.read_tag("x\172\002y", 1); eq(tag, "\172\002"); eq(tpos, 3)
        local s, spos = pb.signed_varint_decoder(written(pb.signed_varint_encoder, -5), 0)
        eq(s, -5); eq(spos, 10)
        eq(pb.varint_decoder(written(pb.varint_encoder, 2^40 + 3), 0), 2^40 + 3, "40-bit round trip")
        eq(pb.zig_zag_encode32(-1), 1); eq(pb.zig_zag_encode32(1), 2); eq(pb.zig_zag_decode32(3), -2)
        eq(pb.zig_zag_encode32(-2147483648), 4294967295, "int32 minimum")
        eq(pb.zig_zag_encode64(-3), 5); eq(pb.zig_zag_decode64(5), -3); eq(pb.zig_zag_decode64(4), 2)
    )lua"},
    {"outOfRangeNumbersSaturate", R"lua(
        -- Script numbers beyond the 64-bit range, and NaN, convert to the nearest value instead of
        -- being undefined (UBSan checks float-to-integer casts in this build).
        local nan = 0 / 0
        eq(hex(written(pb.varint_encoder, 1e300)), "FF FF FF FF FF FF FF FF FF 01", "unsigned maximum")
        eq(hex(written(pb.varint_encoder, nan)), "00", "NaN")
        eq(hex(written(pb.signed_varint_encoder, -1e300)), "80 80 80 80 80 80 80 80 80 01", "signed minimum")
        eq(hex(written(pb.signed_varint_encoder, 1e300)), "FF FF FF FF FF FF FF FF 7F", "signed maximum")
        eq(hex(written(pb.struct_pack, 73, 1e300)), "FF FF FF FF", "I")
        eq(hex(written(pb.struct_pack, 81, 1e300)), "FF FF FF FF FF FF FF FF", "Q")
        eq(hex(written(pb.struct_pack, 113, nan)), "00 00 00 00 00 00 00 00", "q")
        eq(pb.zig_zag_encode64(1e300), 2^64, "zigzag of the signed maximum")
        eq(pb.zig_zag_decode64(-5), 0, "negative input to an unsigned conversion")
        require "pack"
        eq(hex(string.pack("<iLb", 1e300, -1e300, nan)), "FF FF FF FF 00 00 00 00 00 00 00 80 00", "pack")
    )lua"},
    {"pbFixedWidth", R"lua(
        eq(hex(written(pb.struct_pack, 105, -2)), "FE FF FF FF", "i")
        eq(hex(written(pb.struct_pack, 73, 4294967295)), "FF FF FF FF", "I")
        eq(hex(written(pb.struct_pack, 102, 1.0)), "00 00 80 3F", "f")
        eq(hex(written(pb.struct_pack, 100, -2.0)), "00 00 00 00 00 00 00 C0", "d")
        eq(hex(written(pb.struct_pack, 113, -1)), "FF FF FF FF FF FF FF FF", "q")
        eq(hex(written(pb.struct_pack, 81 + 256, 1)), "01 00 00 00 00 00 00 00", "Q, low byte of the code")
        eq(pb.struct_unpack(102, "\0\0\128\63", 0), 1.0, "f")
        eq(pb.struct_unpack(105, "..\254\255\255\255", 2), -2, "i at a position")
        eq(pb.struct_unpack(73, "\254\255\255\255", 0), 4294967294, "I")
        eq(pb.struct_unpack(113, written(pb.struct_pack, 113, -7), 0), -7, "q")
        eq(pb.struct_unpack(100, written(pb.struct_pack, 100, 0.1), 0), 0.1, "d")
    )lua"},
    {"pbIOString", R"lua(
        local io = pb.new_iostring()
        io:write("abc"); io:write("def")
        eq(#io, 6, "__len"); eq(tostring(io), "abcdef", "__tostring"); eq(io:sub(2, 4), "bcd", "sub")
        eq(io:sub(1, 6), "abcdef"); eq(io:sub(6, 6), "f")
        io:clear(); eq(#io, 0, "clear"); eq(tostring(io), "")
        io:write(string.rep("x", 65535)); eq(#io, 65535, "full")
        local ok, err = pcall(io.write, io, "y")
        assert(not ok and err:find("Out of range"), "capacity: " .. tostring(err))
        eq(#io, 65535, "nothing appended")
        eq(getmetatable(io), debug.getregistry()["protobuf.IOString"])
    )lua"},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Case. Without
// it, gtest would print the parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Adds a parameter to the fixture by a second base class, which leaves LuaExtensions itself usable
// with TEST_F.
class LuaExtensionsSmoke : public LuaExtensions, public ::testing::WithParamInterface<Case> {};

TEST_P(LuaExtensionsSmoke, Runs) {
    // Comparing with "" instead of asking for success makes gtest print the Lua message, with its
    // position and the expected and actual values from eq.
    EXPECT_EQ(run(GetParam().code), "");
}

// The name function replaces gtest's default numbering, so a failing library is named in the
// output and can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Libraries, LuaExtensionsSmoke, ::testing::ValuesIn(kSmokeCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Bad input: a script error with this text, never a crash (these run under AddressSanitizer).
struct ErrorCase {
    // Follows the same naming rules as Case::name, within this table.
    const char* name;
    // These are ordinary literals, so a backslash meant for Lua is doubled: '\\172' arrives as
    // \172, decimal, the same byte that the expected message writes as \xAC.
    const char* code;
    // A part of the error text, compared byte by byte. It must not be empty, since an empty text
    // is found in any string, even in the "" of a chunk that raised nothing.
    const char* message;
};

// Many rows sit right at a limit. Two bytes of 172 both carry the continuation bit, so the varint
// never ends. Format 100 needs eight bytes and gets seven; format 105 needs four, and from
// position 1 only three of '1234' remain. A string of 256 is one too long for a one-byte length
// prefix. The smallest 64-bit integer has no positive counterpart, so abs(x) fails while the rows
// are stepped and not when the statement is prepared.
const ErrorCase kErrorCases[] = {
    {"malformedJson", "require('cjson').decode('{\"a\": [1, 2')", "Expected"},
    {"jsonTrailingGarbage", "require('cjson').decode('[1] x')", "Expected the end"},
    {"corruptDeflateStream", "require('zlib').inflate()('this is not zlib data')",
     "does not conform to zlib format"},
    {"truncatedVarint", "pb.varint_decoder('\\172\\172', 0)", "error data \xAC\xAC, len:-1"},
    {"varintPastEnd", "pb.varint_decoder('\\1', 1)", "error data , len:-1"},
    {"varintNegativePosition", "pb.read_tag('\\1', -1)", "error data , len:-1"},
    {"emptyVarint", "pb.signed_varint_decoder('', 0)", "error data , len:-1"},
    {"varintWrongType", "pb.varint_decoder({}, 0)", "bad argument #1"},
    {"encoderWithoutWriter", "pb.varint_encoder(nil, 1)", "bad argument #1"},
    {"writerErrorPropagates", "pb.varint_encoder(function() error('disk full') end, 1)", "disk full"},
    {"unknownPackFormat", "pb.struct_pack(function() end, 120, 1)", "Unknown, format"},
    {"unknownUnpackFormat", "pb.struct_unpack(120, '12345678', 0)", "Unknown, format"},
    {"unpackShortData", "pb.struct_unpack(100, '1234567', 0)", "Out of range"},
    {"unpackPastEnd", "pb.struct_unpack(105, '1234', 1)", "Out of range"},
    {"unpackNegativePosition", "pb.struct_unpack(105, '1234', -1)", "Out of range"},
    {"iostringSubEmptyRange", "local s = pb.new_iostring(); s:write('ab'); s:sub(1, 0)", "Out of range"},
    {"iostringSubPastSize", "local s = pb.new_iostring(); s:write('ab'); s:sub(1, 3)", "Out of range"},
    {"iostringSubZero", "local s = pb.new_iostring(); s:write('ab'); s:sub(0, 1)", "Out of range"},
    {"iostringWrongSelf", "local s = pb.new_iostring(); s.write({}, 'x')", "protobuf.IOString expected"},
    {"packBadLetter", "require('pack'); string.pack('x', 1)", "bad format letter"},
    {"packMissingValue", "require('pack'); string.pack('ii', 1)", "bad argument #3"},
    {"packStringTooLongForPrefix", "require('pack'); string.pack('p', string.rep('a', 256))", "too long"},
    {"packHugeCount", "require('pack'); string.pack('b99999999999', 1)", "count too large"},
    {"sqlSyntaxInRows", "local db = require('lsqlite3').open_memory(); for r in db:rows('SELEKT 1') do end",
     "syntax error"},
    {"sqlErrorInIteration",
     "local db = require('lsqlite3').open_memory(); db:exec('CREATE TABLE t(x)'); db:exec('INSERT INTO t "
     "VALUES(-9223372036854775808)'); for r in db:rows('SELECT abs(x) FROM t') do end",
     "integer overflow"},
    {"execCallbackError",
     "local db = require('lsqlite3').open_memory(); db:exec('SELECT 1', function() error('from row') end)",
     "from row"},
    {"closedDatabase", "local db = require('lsqlite3').open_memory(); db:close(); db:exec('SELECT 1')",
     "closed sqlite database"},
    {"finalizedStatement",
     "local db = require('lsqlite3').open_memory(); local s = db:prepare('SELECT 1'); s:finalize(); s:step()",
     "closed sqlite statement"},
    {"bindUnbindable", "local s = require('lsqlite3').open_memory():prepare('SELECT ?'); s:bind(1, {})",
     "cannot bind a table"},
    {"bindOutOfRange", "local s = require('lsqlite3').open_memory():prepare('SELECT ?'); s:bind(2, 1)",
     "parameter out of range"},
    {"columnOutOfRange",
     "local s = require('lsqlite3').open_memory():prepare('SELECT 1'); s:step(); s:get_value(1)",
     "column out of range"},
};

// The counterpart for the error table; overload resolution picks it by the parameter type.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// Same fixture as the smoke tests but with the other row type, which needs its own class because
// WithParamInterface fixes the type of GetParam().
class LuaExtensionsErrors : public LuaExtensions, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(LuaExtensionsErrors, RaiseScriptError) {
    const std::string error = run(GetParam().code);
    // A search rather than a comparison, because the message may start with the chunk's position
    // and carry more wording. A chunk that wrongly runs through gives "", where no text of the
    // table is found, so a missing error fails here too.
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << "error was: " << error;
    // lua_pcall drops whatever the failing call had pushed and run() pops the message, so nothing
    // may remain.
    EXPECT_EQ(lua_gettop(L), 0);
}

// gtest copies the rows out of the array, but the copies still point to the same string literals,
// which live as long as the program.
INSTANTIATE_TEST_SUITE_P(Libraries, LuaExtensionsErrors, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// Results, not errors, for failures the libraries report as values.
TEST_F(LuaExtensions, ReportedFailures) {
    // The read-only case first creates a table and closes the database, so that a file exists to
    // be opened without write access. In the truncated record two four-byte integers are cut to
    // six bytes: the first is read and the position moves to 5, the second has two of its four
    // bytes and gives nil without moving it. "abc" has no terminator for z, and "\5ab" announces
    // five bytes but holds two, so both stay at position 1.
    EXPECT_EQ(run(R"lua(
        local sqlite3 = require "lsqlite3"
        local db = sqlite3.open_memory()
        local stmt, code, message = db:prepare("SELECT * FROM missing")
        eq(stmt, nil); eq(code, sqlite3.ERROR); assert(message:find("no such table"), message)
        eq(db:exec("INSERT INTO missing VALUES (1)"), sqlite3.ERROR, "exec code")
        assert(db:errmsg():find("no such table"), "errmsg")
        eq(db:exec("SELECT 1 UNION SELECT 2", function() return 1 end), sqlite3.ABORT, "callback abort")
        local none, openCode = sqlite3.open(TEST_DIR .. "/no/such/dir/x.db")
        eq(none, nil); eq(openCode, sqlite3.CANTOPEN, "open code")
        local ro = sqlite3.open(TEST_DIR .. "/ro.db"); ro:exec("CREATE TABLE t(x)"); ro:close()
        ro = sqlite3.open(TEST_DIR .. "/ro.db", sqlite3.OPEN_READONLY)
        eq(ro:exec("INSERT INTO t VALUES (1)"), sqlite3.READONLY, "read-only")

        -- A truncated record unpacks as far as the data goes.
        require "pack"
        local pos, a, b = string.unpack(string.pack("<i2", 7, 8):sub(1, 6), "<i2")
        eq(pos, 5); eq(a, 7); eq(b, nil)
        local zpos, z = string.unpack("abc", "z"); eq(zpos, 1); eq(z, nil)
        local ppos, p = string.unpack("\5ab", "p"); eq(ppos, 1); eq(p, nil)
    )lua"),
              "");
}

// Random bytes and formats through the decoders: every call returns or raises, none reads outside its
// input (AddressSanitizer would stop the test).
TEST_F(LuaExtensions, RandomInputNeverCrashes) {
    // The fixed seed repeats the same sequence on each run with the same random generator, so a
    // failure can be reproduced. Positions go from -2 to 26 over data of 0 to 24 bytes, which
    // reaches both before the start and past the end. pcall discards raised errors, as these are
    // allowed. The number codes given to struct_unpack are known formats, so the calls get past
    // the format check to the bounds check. Each round makes a new inflate stream, so no round
    // starts from a stream that an earlier one broke.
    EXPECT_EQ(run(R"lua(
        require "pack"
        local cjson = require "cjson"
        local zlib = require "zlib"
        math.randomseed(7)
        local letters = "zpPaAfdncbhHiIlL<>= 0123456789"
        local function randomBytes(n)
          local t = {}
          for i = 1, n do t[i] = string.char(math.random(0, 255)) end
          return table.concat(t)
        end
        for round = 1, 3000 do
          local data = randomBytes(math.random(0, 24))
          local format = {}
          for i = 1, math.random(1, 6) do
            local k = math.random(1, #letters)
            format[i] = letters:sub(k, k)
          end
          pcall(string.unpack, data, table.concat(format), math.random(1, 30))
          local position = math.random(-2, 26)
          pcall(pb.read_tag, data, position)
          pcall(pb.varint_decoder, data, position)
          pcall(pb.signed_varint_decoder, data, position)
          pcall(pb.struct_unpack, ({73, 105, 102, 81, 113, 100})[math.random(1, 6)], data, position)
          pcall(cjson.decode, data)
          pcall(zlib.inflate(), data)
        end
    )lua"),
              "");
}

// The openers work on an interpreter without the package library too: nothing to preload into, no error.
TEST(LuaExtensionsWithoutPackage, PreloadNothingAndStillOpenPb) {
    // Built without the fixture, whose SetUp opens all standard libraries. This state gets the
    // base library alone, so there is no package table.
    lua_State* L = luaL_newstate();
    // The library opener is called through Lua like any C function, and asking for no results
    // keeps the stack empty for the check below.
    lua_pushcfunction(L, luaopen_base);
    lua_call(L, 0, 0);
    EXPECT_EQ(lua_bolt_open_extension_preloads(L), 1);
    EXPECT_EQ(lua_bolt_preload_socket_library(L), 1);
    EXPECT_EQ(lua_gettop(L), 0);
    // pb is set as a global directly and not through package.preload, so it must be there even
    // when the preloads had nowhere to go.
    lua_getglobal(L, "pb");
    EXPECT_TRUE(lua_istable(L, -1));
    // Also releases the value that lua_getglobal left on the stack.
    lua_close(L);
}

// Statements keep their database alive; collecting both in either order finalises cleanly.
TEST_F(LuaExtensions, GarbageCollectionOrder) {
    // The first database is held by no variable, so only the statement can keep it alive through
    // the collections. Later db, the half-read iterator and the statement are dropped together,
    // which leaves the order of their finalisers to the collector. Collecting twice matters
    // because an object with a finaliser is finalised in one cycle and its memory is freed in a
    // later one.
    EXPECT_EQ(run(R"lua(
        local sqlite3 = require "lsqlite3"
        local stmt = sqlite3.open_memory():prepare("SELECT 42")
        collectgarbage(); collectgarbage()
        eq(stmt:step(), sqlite3.ROW, "the database survived a collection"); eq(stmt:get_value(0), 42)
        local db = sqlite3.open_memory()
        local iter = db:rows("SELECT 1 UNION SELECT 2")
        iter()  -- left half-way
        db, iter, stmt = nil, nil, nil
        collectgarbage(); collectgarbage()
    )lua"),
              "");
}

// A database opens only where nothing or a regular file is. A FIFO opened read-only used to stop the
// thread for good in open() (no writer ever comes), and a device or a folder was opened as a
// database; each is now refused at once with the one warning every reader gives, whether opened
// or attached. New files, existing ones and memory open as before.
TEST_F(LuaExtensions, SqliteOpensOnlyRegularFiles) {
    // Used three times: to create the FIFO, to release a blocked open, and in the expected log,
    // where the path must match exactly.
    const std::string pipe = _dir + "/pipe.db";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((_dir + "/folder.db").c_str(), 0700), 0);
    // Must exist before the first open, since the warnings are compared as one whole text at the
    // end.
    LogCapture log;
    // A text that is not empty, so the final check fails unless the thread has stored a result.
    std::string error = "(still running)";
    // The opens run on another thread so that this one can notice a hang. The async policy is
    // needed: a deferred task would never become ready, and the waiting loop below would not end.
    // The future is declared after the variables the lambda refers to, so it is destroyed first,
    // and its destructor waits for the thread. Until it is ready, only that thread may use L.
    auto done = std::async(std::launch::async, [&] {
        // Entries without a second value pass nil as the flags and so try the default mode. The
        // ATTACH goes through a database that is already open, which shows that the check also
        // covers files opened by SQL.
        error = run(R"lua(
            local sqlite3 = require "lsqlite3"
            for _, case in ipairs{{"/pipe.db", sqlite3.OPEN_READONLY}, {"/pipe.db"},
                                  {"/folder.db", sqlite3.OPEN_READONLY}, {"/folder.db"}} do
              local db, code = sqlite3.open(TEST_DIR .. case[1], case[2])
              eq(db, nil, case[1]); eq(code, sqlite3.CANTOPEN, case[1])
            end
            local db, code = sqlite3.open("/dev/null", sqlite3.OPEN_READONLY)
            eq(db, nil, "device"); eq(code, sqlite3.CANTOPEN, "device")

            db = assert(sqlite3.open(TEST_DIR .. "/new.db"))
            eq(db:exec("CREATE TABLE t(x); INSERT INTO t VALUES (7)"), sqlite3.OK, "new file")
            assert(db:exec("ATTACH DATABASE '" .. TEST_DIR .. "/pipe.db' AS other") ~= sqlite3.OK, "attach")
            eq(db:close(), sqlite3.OK)
            db = assert(sqlite3.open(TEST_DIR .. "/new.db", sqlite3.OPEN_READONLY))
            for x in db:urows("SELECT x FROM t") do eq(x, 7, "read back") end
            db:close()
            db = assert(sqlite3.open(":memory:"))
            eq(db:exec("CREATE TABLE m(x)"), sqlite3.OK, "memory")
        )lua");
    });
    // A test that finds the old fault ends: a writer comes and goes until the open has returned.
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Records the failure without returning. Leaving the test here would block in the future's
        // destructor, as the thread would still be waiting.
        ADD_FAILURE() << "an open of the FIFO waited";
        // Repeated, because the script opens the FIFO more than once and each open could wait for
        // a writer of its own.
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            // Opening a FIFO for writing without blocking fails at once while nobody has it open
            // for reading, so this thread cannot hang as well. When a reader is waiting, the open
            // succeeds and lets it go on.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            // Closed straight away, so that a released reader finds the end of the file instead of
            // waiting for data.
            if (fd >= 0) ::close(fd);
        }
    }
    // The future is ready by now, so the thread has finished writing this string and the log.
    EXPECT_EQ(error, "");
    const std::string notRegular = "\" is not a regular file\n";
    const std::string warning = "warning: FileUtils: \"";
    // Six refusals in script order: the FIFO twice, the folder twice, the device, and the FIFO
    // again through ATTACH. Comparing the whole text also shows that each refusal warns just once
    // and that the opens of new.db and of memory log nothing.
    EXPECT_EQ(log.text(), warning + pipe + notRegular + warning + pipe + notRegular + warning + _dir +
                              "/folder.db" + notRegular + warning + _dir + "/folder.db" + notRegular +
                              warning + "/dev/null" + notRegular + warning + pipe + notRegular);
}

}  // namespace lua_extensions_test
}  // namespace bolt
