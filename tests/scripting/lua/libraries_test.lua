-- The preloaded libraries, as a game script sees them inside the running engine: each one answers a
-- smoke call, and bad input comes back as a script error.

local checks = require('checks')
local eq = checks.eq

local function fails(pattern, f, ...)
    local ok, err = pcall(f, ...)
    assert(not ok, "expected an error matching " .. pattern)
    assert(tostring(err):find(pattern, 1, true), "unexpected error: " .. tostring(err))
end

-- The host's scratch folder for this script (it removes the folder afterwards).
local lfs = require "lfs"
local savePath = testhost.writeFile("save.txt", "x")
local dir = savePath:match("^(.*)/[^/]*$")

-- JSON
local cjson = require "cjson"
eq(require "cjson", cjson, "require caches the module")
local decoded = cjson.decode(cjson.encode({hero = "ann", level = 7, items = {"sword", "shield"}}))
eq(decoded.hero, "ann", "json string"); eq(decoded.level, 7, "json number"); eq(decoded.items[2], "shield", "json array")
fails("Expected", cjson.decode, "{\"unterminated\": ")

-- zlib
local zlib = require "zlib"
local text = string.rep("level up! ", 200)
local packed = zlib.deflate()(text, "finish")
eq(zlib.inflate()(packed), text, "inflate(deflate(x))")
fails("zlib", zlib.inflate(), "garbage")

-- file system
eq(lfs.attributes(savePath, "size"), 1, "file size")
local listed = {}
for name in lfs.dir(dir) do listed[name] = true end
assert(listed["save.txt"], "directory listing")

-- SQLite
local sqlite3 = require "lsqlite3"
local db = assert(sqlite3.open(dir .. "/game.db"))
eq(db:exec("CREATE TABLE kv (k TEXT PRIMARY KEY, v INTEGER); INSERT INTO kv VALUES ('gold', 120), ('gems', 3)"),
   sqlite3.OK, "exec")
local total = 0
for gold in db:urows("SELECT v FROM kv WHERE k = 'gold'") do total = total + gold end
eq(total, 120, "read back")
eq(db:exec("INSERT INTO kv VALUES ('gold', 1)"), sqlite3.CONSTRAINT, "duplicate key")
fails("no such table", function() for _ in db:rows("SELECT * FROM missing_table") do end end)
db:close()

-- pack
require "pack"
local record = string.pack(">Hz", 513, "name")
local nextPos, n, s = string.unpack(record, ">Hz")
eq(n, 513, "unpack H"); eq(s, "name", "unpack z"); eq(nextPos, #record + 1, "unpack position")

-- sockets: a loopback echo
local socket = require "socket"
local server = assert(socket.bind("127.0.0.1", 0))
server:settimeout(5)
local _, port = server:getsockname()
local client = assert(socket.connect("127.0.0.1", port))
client:settimeout(5)
local peer = assert(server:accept())
peer:settimeout(5)
client:send("hello\n")
peer:send(assert(peer:receive("*l")) .. "!\n")
eq(client:receive("*l"), "hello!", "echo")
client:close(); peer:close(); server:close()
assert(require("socket.http").request and require("ltn12").pump, "LuaSocket's script modules")

-- pb
local out
pb.varint_encoder(function(bytes) out = bytes end, 300)
eq(out, "\172\002", "varint 300")
eq(pb.varint_decoder(out, 0), 300, "decode 300")
fails("error data", pb.varint_decoder, "\255", 0)
local buffer = pb.new_iostring()
buffer:write("abc")
eq(#buffer, 3, "IOString size"); eq(buffer:sub(2, 3), "bc", "IOString sub")
fails("Out of range", buffer.sub, buffer, 1, 4)

