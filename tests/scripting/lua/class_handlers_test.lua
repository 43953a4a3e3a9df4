-- Every class table holds its read and write handlers ("__index", "__newindex"), which a script can
-- call itself with any arguments: a read with no key (or a nil one) answers nil, extra arguments
-- are ignored, and a write with a missing key is a script error, never a crash.

local checks = require('checks')
local eq = checks.eq

local node = bt.Node:create()
node:setTag(7)

eq(select('#', bt.Node.__index(node)), 1, "a read without a key answers one value")
eq(bt.Node.__index(node), nil, "a read without a key answers nil")
eq(bt.Node.__index(node, nil), nil, "a read of a nil key answers nil")
eq(bt.Node.__index(bt.Node), nil, "a class read without a key answers nil")
eq(bt.Node.__index(node, "getTag", 1), bt.Node.getTag, "a read with an extra argument reads the key")
eq(bt.Node.__index(node, "getTag")(node), 7, "the method read is the class's")

-- Every class registered, the classes of the modules opened last among them.
local classes = 0
for name, class in pairs(debug.getregistry()) do
    if type(name) == "string" and type(class) == "table" and type(rawget(class, "__index")) == "function" then
        classes = classes + 1
        local read, write = rawget(class, "__index"), rawget(class, "__newindex")
        for _, receiver in ipairs({node, class}) do
            eq(read(receiver), nil, name .. ": a read without a key")
            if write then
                pcall(write, receiver)
                pcall(write, receiver, nil, 1)
            end
        end
    end
end
checks.ok(classes > 400, "every class is reached")
checks.ok(plugin == nil or plugin.PluginProtocol.__index(plugin.PluginProtocol) == nil,
          "the plug-in classes, registered last, answer nil too")
eq(node:getTag(), 7, "the node is untouched")
