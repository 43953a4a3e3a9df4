/*
 * Checks how scripts are loaded from memory, files and archives: deciphering, error messages, the
 * choice between source and compiled files, and module names. The first tests use the cipher and
 * name functions alone, without an interpreter. The fixture then gives the stack wrapper a key and
 * a signature, registers the archive loader as a script function and provides temporary folders.
 * Later tests write their scripts there, run them and compare return values, globals and log text.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/archive/Xxtea.h"
#include "bolt/scripting/lua-bindings/host/LuaScriptFiles.h"
#include "tests/foundation/FileTestFolders.h"
#include "tests/scripting/support/ScriptFileFixtures.h"
#include "tests/scripting/support/ScriptTestSupport.h"

namespace bolt {
namespace {

using script_test::encipher;
using script_test::makeZip;
using script_test::ScriptTest;

const std::string kKey = "trumovasal";
const std::string kSignature = "mirbolt";

// Returns the deciphered text and tells through *ok whether deciphering worked, since an empty
// string alone would not show a failure. The buffer belongs to the caller, so its contents are
// copied before it is freed.
std::string decrypt(const std::string& cipher, const std::string& key, bool* ok) {
    uint32_t length = 0;
    unsigned char* plain = xxtea_decrypt_buffer(
        reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<uint32_t>(cipher.size()),
        reinterpret_cast<const unsigned char*>(key.data()), static_cast<uint32_t>(key.size()), &length);
    *ok = plain != nullptr;
    std::string out = plain ? std::string(reinterpret_cast<char*>(plain), length) : std::string();
    if (plain) {
        // A zero byte follows the text without being counted in length, so the buffer can also be
        // read as a C string.
        EXPECT_EQ(plain[length], 0);
    }
    std::free(plain);
    return out;
}

TEST(XxteaBufferTest, RoundTripsEveryLengthAndFramesTheLength) {
    for (size_t m = 1; m <= 21; ++m) {
        std::string plain(m, '\0');
        for (size_t i = 0; i < m; ++i) plain[i] = static_cast<char>('a' + i);
        std::string cipher = encipher(plain, kKey, "");
        // The text is padded to whole words of four bytes and gains one length word. Five bytes
        // take two words, so the result has 4 * (2 + 1) = 12 bytes.
        EXPECT_EQ(cipher.size(), 4 * ((m + 3) / 4 + 1)) << m;
        bool ok = false;
        EXPECT_EQ(decrypt(cipher, kKey, &ok), plain) << m;
        EXPECT_TRUE(ok);
    }
}

TEST(XxteaBufferTest, LengthWordMustFitTheWords) {
    // Two words: the text word and a length word; only 1 to 4 bytes fit in one word.
    const uint32_t key[4] = {0, 0, 0, 0};
    for (uint32_t m : {0u, 1u, 4u, 5u, 0xFFFFFFFFu}) {
        // The first word holds the bytes of "abcd" in little-endian order and the second the
        // claimed length. They are enciphered directly because encipher() would write only a
        // correct length.
        uint32_t words[2] = {0x64636261u, m};
        archive::xxteaEncipher(words, 2, key);
        std::string cipher(reinterpret_cast<const char*>(words), 8);
        bool ok = false;
        std::string plain = decrypt(cipher, "", &ok);
        // A length of 1 gives "a" and 4 gives "abcd". 0 and 5 are refused, as is the largest
        // value, which must not slip through by overflowing.
        EXPECT_EQ(ok, m >= 1 && m <= 4) << m;
        if (ok) {
            EXPECT_EQ(plain, std::string("abcd").substr(0, m));
        }
    }
    // Starts as true, so the false expected below has to come from decrypt.
    bool ok = true;
    decrypt(std::string(4, 'x'), kKey, &ok);  // one word never holds text
    EXPECT_FALSE(ok);
    decrypt(std::string(), kKey, &ok);
    EXPECT_FALSE(ok);
    // Nothing enciphered is one word, which cannot be deciphered.
    EXPECT_EQ(encipher("", kKey, "").size(), 4u);
    decrypt(encipher("", kKey, ""), kKey, &ok);
    EXPECT_FALSE(ok);
}

TEST(XxteaBufferTest, ShortKeysArePaddedLongKeysCut) {
    std::string plain = "local x = 1";
    // A key counts as 16 bytes. The ten characters of kKey therefore act the same with six zero
    // bytes added, and whatever follows the sixteenth character of a longer key is ignored.
    EXPECT_EQ(encipher(plain, kKey, ""), encipher(plain, kKey + std::string(6, '\0'), ""));
    EXPECT_EQ(encipher(plain, "0123456789abcdefEXTRA", ""), encipher(plain, "0123456789abcdef", ""));
    // The keys differ in their last letter alone, which must be enough to change the result.
    EXPECT_NE(encipher(plain, kKey, ""), encipher(plain, "trumovasaL", ""));
}

TEST(ScriptModuleNameTest, RefusesNamesThatLeaveTheSearchPaths) {
    // Refused are the empty name, absolute paths, a leading backslash, a drive letter and two dots
    // in a row. That last rule also catches "a..b", which climbs nowhere.
    for (const char* bad : {"", "..", "../secret", "a/../../b", "/etc/passwd", "\\x", "C:/x", "a..b"}) {
        EXPECT_FALSE(script_files::isSafeModuleName(bad)) << bad;
    }
    for (const char* good : {"app", "app.views.Main", "app/views/Main", "a_b-c"}) {
        EXPECT_TRUE(script_files::isSafeModuleName(good)) << good;
    }
    EXPECT_EQ(script_files::moduleNameForZipEntry("app/views/Main.lua"), "app.views.Main");
    EXPECT_EQ(script_files::moduleNameForZipEntry("app\\util.luac"), "app.util");
    EXPECT_EQ(script_files::moduleNameForZipEntry("../evil.lua"), "");
    EXPECT_EQ(script_files::moduleNameForZipEntry("/abs/evil.lua"), "");
}

class ScriptFilesTest : public ScriptTest {
protected:
    void SetUp() override {
        // The base class has to go first, because the lines below already use stack and L.
        ScriptTest::SetUp();
        stack->setScriptCipher(
            reinterpret_cast<const unsigned char*>(kKey.data()), static_cast<int>(kKey.size()),
            reinterpret_cast<const unsigned char*>(kSignature.data()), static_cast<int>(kSignature.size()));
        lua_register(L, "bt_LuaLoadChunksFromZIP", LuaStack::loadChunksFromZip);
    }
    // loadChunk's status, with the message of a failure in *message.
    int load(const std::string& bytes, std::string* message = nullptr) {
        int status = stack->loadChunk(L, bytes.data(), static_cast<int>(bytes.size()), "scripts/test.lua");
        if (status != 0 && message) *message = lua_tostring(L, -1);
        if (status == 0) {
            // A chunk that loads is also run, so *message carries either the load error or the
            // chunk's answer. lua_call is unprotected, so the text passed in must not raise an
            // error when it runs.
            lua_call(L, 0, 1);
            if (message) *message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        }
        // Clearing the stack comes last: the text from lua_tostring is valid only while its value
        // is there, and it has been copied by now.
        lua_settop(L, 0);
        return status;
    }
    std::string write(const std::string& relative, const std::string& contents) {
        return file_test_folders::TempFolders::write(folders.bundle + relative, contents);
    }

    file_test_folders::TempFolders folders;
};

TEST_F(ScriptFilesTest, LoadChunkTellsEncipheredFromPlain) {
    std::string result;
    // The signature in front marks the text as enciphered; the load has to remove it and decipher
    // the rest before compiling.
    EXPECT_EQ(load(encipher("return 'secret'", kKey, kSignature), &result), 0);
    EXPECT_EQ(result, "secret");
    EXPECT_EQ(load("return 'plain'", &result), 0);
    EXPECT_EQ(result, "plain");
    EXPECT_EQ(load("mir", &result), LUA_ERRSYNTAX);  // shorter than the signature: plain, and not Lua

    // A wrong key or a broken length word is a load error naming the file, never an empty chunk.
    std::string message;
    EXPECT_NE(load(encipher("return 1", "wrongkey", kSignature), &message), 0);
    EXPECT_NE(message.find("scripts/test.lua"), std::string::npos) << message;
    EXPECT_NE(message.find("cannot decipher"), std::string::npos) << message;
    std::string truncated = encipher("return 'a long enough text to span words'", kKey, kSignature);
    // Cutting four bytes removes exactly one word, so the remainder still has a fitting size and
    // has to be refused for its contents.
    truncated.resize(truncated.size() - 4);
    EXPECT_NE(load(truncated, &message), 0);
    // The signature with nothing behind it is an enciphered file without a text, which is an error
    // as well.
    EXPECT_NE(load(kSignature, &message), 0);

    // Without the cipher an enciphered file is just bytes that do not compile.
    stack->clearScriptCipher();
    EXPECT_NE(load(encipher("return 1", kKey, kSignature), &message), 0);
}

TEST_F(ScriptFilesTest, CompileErrorsCarryFileAndLine) {
    std::string message;
    EXPECT_NE(load("local a = 1\nlocal b = = 2\n", &message), 0);
    EXPECT_NE(message.find("scripts/test.lua:2:"), std::string::npos) << message;

    write("broken.lua", "x = 1\nerror('raised here')\n");
    LogCapture log;
    // The answer 0 does not tell why the run failed, so the reason has to be found in the log.
    EXPECT_EQ(engine->runScriptFile("broken.lua"), 0);
    EXPECT_TRUE(log.contains("broken.lua:2: raised here")) << log.text();
    EXPECT_TRUE(log.contains("stack traceback:"));
}

TEST_F(ScriptFilesTest, RunScriptFilePrefersSourceAndCutsSuffixes) {
    write("a.lua", "return 1");
    write("a.luac", "return 2");
    write("b.lua", "return 3");
    write("c.luac", encipher("return 4", kKey, kSignature));
    write("x.lua", "return 5");
    write("bare", "return 6");
    struct Case {
        const char* name;
        int expected;
    };
    // "a" exists in both forms and the source wins with 1. "b.luac" falls back to b.lua, and
    // "c.lua" finds the enciphered c.luac. "x.luac.old" is cut at its suffix and runs x.lua,
    // "bare" is found without any suffix, and a missing file answers 0.
    const Case cases[] = {{"a.lua", 1},      {"a", 1},    {"b.luac", 3},     {"c.lua", 4},
                          {"x.luac.old", 5}, {"bare", 6}, {"missing.lua", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(engine->runScriptFile(c.name), c.expected) << c.name;
        EXPECT_EQ(lua_gettop(L), 0) << c.name;
    }
}

// A file is judged by its own outcome: its answer when it runs to its end, its own load or run
// error otherwise. What the calls it made logged on the way (a refused archive, an error it caught)
// is not its error.
TEST_F(ScriptFilesTest, RunScriptFileCheckedTellsTheFilesOwnOutcome) {
    write("notzip.zip", "not an archive");
    write("answers.lua", "return 7");
    // This script meets a refused archive and a caught error on its way and still reaches its end.
    // It returns 0, which must not be mistaken for a failure.
    write("goes-on.lua",
          "assert(bt_LuaLoadChunksFromZIP('notzip.zip') == false)\n"
          "assert(not pcall(error, 'caught'))\n"
          "return 0");
    write("raises.lua", "x = 1\nerror('raised here')\n");
    write("syntax.lua", "local = 1\n");
    struct Case {
        const char* name;
        bool ran;
        int result;
        const char* error;  // part of the error when it did not run
    };
    const Case cases[] = {{"answers.lua", true, 7, ""},
                          {"goes-on.lua", true, 0, ""},
                          {"raises.lua", false, 0, "raises.lua:2: raised here"},
                          {"syntax.lua", false, 0, "syntax.lua:1:"},
                          {"missing.lua", false, 0, "cannot be read"}};
    for (const Case& c : cases) {
        LogCapture log;
        // Starts at -1, so an expected 0 shows that the result is written for failed runs too.
        int result = -1;
        std::string error;
        EXPECT_EQ(engine->runScriptFileChecked(c.name, &result, &error), c.ran) << c.name << ": " << error;
        EXPECT_EQ(result, c.result) << c.name;
        if (c.ran) {
            EXPECT_EQ(error, "") << c.name;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        }
        EXPECT_EQ(lua_gettop(L), 0) << c.name;
        if (std::string(c.name) == "goes-on.lua") {
            // The refused archive was logged, although the run itself counts as successful.
            EXPECT_TRUE(log.contains("error: notzip.zip: not a script archive\n")) << log.text();
        }
    }
}

TEST_F(ScriptFilesTest, RequireFindsCompiledFormFirstThroughTemplates) {
    write("src/app/main.lua", "return 'source'");
    write("src/app/main.luac", encipher("return 'compiled'", kKey, kSignature));
    write("src/app/other.lua", "return 'other'");
    write("src/app/bad.lua", "return = nope");
    // This file really exists outside src, so a refusal further down cannot be confused with a
    // missing file.
    write("secret.lua", "return 'outside'");
    stack->appendScriptSearchPath("src");
    // Here the compiled form wins over the source, the reverse of runScriptFile. A module name may
    // also carry the .lua suffix, which is cut.
    run("main = require 'app.main'; other = require('app.other.lua')");
    EXPECT_EQ(text("main"), "compiled");
    EXPECT_EQ(text("other"), "other");

    run("ok, err = pcall(require, 'app.bad')");
    EXPECT_NE(text("err").find("src/app/bad.lua:1:"), std::string::npos) << text("err");

    // Our searcher refuses names that climb out of the search paths.
    run("found = package.loaders[2]('app.main'); a = package.loaders[2]('..secret'); "
        "b = package.loaders[2]('/" +
        folders.bundle.substr(1) + "secret')");
    // Called directly, the searcher answers a loader function for a module it finds and nil for a
    // name it refuses, without the error that require would raise.
    run("kind = type(found)");
    EXPECT_EQ(text("kind"), "function");
    EXPECT_EQ(text("a"), "<nil>");
    EXPECT_EQ(text("b"), "<nil>");
}

TEST_F(ScriptFilesTest, ZipBundleFillsPreloadTable) {
    // Two good entries share the archive with an empty one, one that does not compile, one that
    // climbs out and one with another key. The bad entries must not keep the good ones from
    // loading.
    std::string zip = makeZip({{"app/views/Main.lua", "return 'main'"},
                               {"app\\util.luac", encipher("return 'util'", kKey, kSignature)},
                               {"empty.lua", ""},
                               {"broken.lua", "return = 1"},
                               {"../evil.lua", "return 'evil'"},
                               {"wrongkey.lua", encipher("return 1", "other", kSignature)}});
    ASSERT_FALSE(zip.empty());
    write("bundle.zip", zip);
    // Here the archive as a whole is enciphered and the entry inside is plain, the reverse of
    // util.luac above.
    write("whole.zip", encipher(makeZip({{"inner/mod.lua", "return 'inner'"}}), kKey, kSignature));
    write("notzip.zip", "just text");

    LogCapture log;
    run("ok1 = bt_LuaLoadChunksFromZIP('bundle.zip'); ok2 = bt_LuaLoadChunksFromZIP('whole.zip');"
        "ok3 = bt_LuaLoadChunksFromZIP('notzip.zip'); ok4 = bt_LuaLoadChunksFromZIP('missing.zip');"
        "ok5 = bt_LuaLoadChunksFromZIP({}); n = select('#', bt_LuaLoadChunksFromZIP())");
    // An argument that is no string answers false, while a call without arguments returns no value
    // at all, hence the 0 at the end.
    run("res = tostring(ok1) .. tostring(ok2) .. tostring(ok3) .. tostring(ok4) .. tostring(ok5) .. n");
    EXPECT_EQ(text("res"), "truetruefalsefalsefalse0");
    // "...evil" is what "../evil" would become if its slash were merely turned into a dot, so this
    // looks under the name a careless conversion would use.
    run("main = require 'app.views.Main'; util = require 'app.util'; inner = require 'inner.mod';"
        "empty = package.preload['empty']; broken = package.preload['broken']; evil = "
        "package.preload['...evil'];"
        "wrong = package.preload['wrongkey']");
    EXPECT_EQ(text("main"), "main");
    EXPECT_EQ(text("util"), "util");
    EXPECT_EQ(text("inner"), "inner");
    for (const char* absent : {"empty", "broken", "evil", "wrong"})
        EXPECT_EQ(text(absent), "<nil>") << absent;
    // Each problem is logged under the name of its archive, and a refused or undecipherable entry
    // is named as well.
    for (const char* error : {"error: bundle.zip: broken:1:", "error: bundle.zip: entry \"../evil.lua\" ",
                              "error: bundle.zip: entry \"wrongkey.lua\" cannot be deciphered",
                              "error: notzip.zip: not a script archive\n"})
        EXPECT_TRUE(log.contains(error)) << error << " in " << log.text();
}

}  // namespace
}  // namespace bolt
