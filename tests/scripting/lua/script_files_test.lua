-- Script files through the real loaders: enciphered files, zip bundles (plain and enciphered), and
-- errors that name their file and line.

local checks = require('checks')
local eq = checks.eq

local function has(text, needle, what)
    if not tostring(text):find(needle, 1, true) then
        error(string.format("%s: %q not in %q", what, needle, tostring(text)), 2)
    end
end

-- require finds enciphered modules in the search paths.
testhost.writeFile('mods/secret.lua', testhost.encipher("return 'deciphered'"))
eq(require('mods.secret'), 'deciphered', 'enciphered module')

-- A wrong key or a cut file is an error naming the file, not a silent empty module.
testhost.writeFile('mods/wrong.lua', testhost.encipher('return 1', 'another key'))
local ok, err = pcall(require, 'mods.wrong')
eq(ok, false, 'wrong key fails')
has(err, 'mods/wrong.lua', 'wrong key message')
has(err, 'cannot decipher', 'wrong key message')
local cut = testhost.encipher("return 'a text that spans several words'")
testhost.writeFile('mods/cut.lua', cut:sub(1, #cut - 3))
ok, err = pcall(require, 'mods.cut')
eq(ok, false, 'truncated file fails')
has(err, 'mods/cut.lua', 'truncated file message')

-- Zip bundles fill package.preload module by module.
testhost.writeFile('bundle.zip', testhost.zip{
    {'pkg/a.lua', "return 'A'"},
    {'pkg/b.luac', testhost.encipher("return 'B'")},
    {'pkg/broken.lua', 'return = nope'},
    {'../escape.lua', "return 'escaped'"},
})
eq(bt.LuaLoadChunksFromZIP('bundle.zip'), true, 'bundle loads')
eq(require('pkg.a'), 'A', 'plain entry')
eq(require('pkg.b'), 'B', 'enciphered entry')
eq(package.preload['pkg.broken'], nil, 'broken entry skipped')
has(testhost.log(), 'error: bundle.zip: pkg.broken:1:', 'broken entry logged as an error with its line')
has(testhost.log(), 'error: bundle.zip: entry "../escape.lua" ', 'unsafe entry logged as an error')

testhost.writeFile('whole.zip', testhost.encipher(testhost.zip{{'inner/mod.lua', "return 'inner'"}}))
eq(bt.LuaLoadChunksFromZIP('whole.zip'), true, 'enciphered bundle loads')
eq(require('inner.mod'), 'inner', 'module of an enciphered bundle')

testhost.writeFile('bad.zip', 'PK\3\4 not really a zip')
eq(bt.LuaLoadChunksFromZIP('bad.zip'), false, 'bad bundle')
eq(bt.LuaLoadChunksFromZIP('missing.zip'), false, 'missing bundle')
local cutZip = testhost.encipher(testhost.zip{{'x.lua', 'return 1'}})
testhost.writeFile('cut.zip', cutZip:sub(1, #cutZip - 5))
eq(bt.LuaLoadChunksFromZIP('cut.zip'), false, 'truncated enciphered bundle')

-- Errors reach the log with file, line and traceback.
testhost.writeFile('broken.lua', "local x = 1\nerror('broken here')\n")
eq(testhost.runScriptFile('broken.lua'), 0, 'failing file answers 0')
has(testhost.log(), 'broken.lua:2: broken here', 'runtime error')
has(testhost.log(), 'stack traceback:', 'traceback')
testhost.writeFile('syntax.lua', 'x = = 1')
eq(testhost.runScriptFile('syntax.lua'), 0, 'file that does not compile')
has(testhost.log(), 'syntax.lua:1:', 'compile error')
testhost.writeFile('fine.lua', 'return 7')
eq(testhost.runScriptFile('fine.lua'), 7, 'plain file result')
