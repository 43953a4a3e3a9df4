-- Editor scene files from scripts: bts.SceneReader builds the game objects of a scene file, and the
-- scene's trigger rules reach the script hook __onParseConfig once, as JSON text of config type 1.

local checks = require('checks')
local eq = checks.eq

eq(type(bts.SceneReader), 'table', 'the scene reader class')
eq(bts.SceneReader:sceneReaderVersion(), '1.0.0.0', 'its version')
local reader = bts.SceneReader:getInstance()
eq(tolua.type(reader), 'bts.SceneReader', 'the process-wide reader')

local heard = {}
function __onParseConfig(kind, text)
    heard[#heard + 1] = kind .. ' ' .. text
    return true
end

testhost.writeFile('scene.json', [[{"classname": "BTNode", "objecttag": 3,
    "gameobjects": [{"classname": "BTNode", "name": "child", "objecttag": 9, "x": 5},
                    {"classname": "Other", "objecttag": 10}],
    "Triggers": [{"id": 1, "conditions": [], "actions": [{"classname": "Say", "text": "hi"}], "events": [{"id": 4}]},
                 {"id": 2, "events": [{"id": 5}]}]}]])
local root = reader:createNodeWithSceneFile('scene.json')
eq(root ~= nil and root:getChildrenCount(), 1, 'the root and its one game object of class BTNode')
eq(reader:getNodeByTag(9):getName(), 'child', 'found by tag')
eq(reader:getNodeByTag(9):getPositionX(), 5, 'with its position')
eq(reader:getNodeByTag(10), nil, 'the other class is not read')
eq(#heard, 1, 'the hook hears the triggers once')
eq(heard[1], '1 [{"id":1,"conditions":[],"actions":[{"classname":"Say","text":"hi"}],"events":[{"id":4}]},'
    .. '{"id":2,"events":[{"id":5}]}]', 'config type 1 and the compact text')

testhost.writeFile('quiet.json', '{"classname": "BTNode", "Triggers": []}')
eq(reader:createNodeWithSceneFile('quiet.json', 1) ~= nil, true, 'a scene with attach mode 1')
eq(#heard, 1, 'no triggers: the hook is not called')
eq(reader:createNodeWithSceneFile('scene.txt'), nil, 'an unknown extension')
eq(reader:createNodeWithSceneFile('../scene.json'), nil, 'a name that leaves the search paths')
eq(reader:createNodeWithSceneFile(testhost.scratchPath() .. 'scene.json'), nil, 'an absolute path')

-- The hook may end the reader: the read finishes first, then the reader goes, and the script's
-- handle with it.
function __onParseConfig(kind, text)
    bts.SceneReader:destroyInstance()
    heard[#heard + 1] = 'ended'
    return true
end
root = reader:createNodeWithSceneFile('scene.json')
eq(root ~= nil and root:getChildrenCount(), 1, 'the read in progress finishes')
eq(heard[#heard], 'ended', 'the hook ran')
eq(pcall(reader.getNodeByTag, reader, 3), false, 'a call through the ended reader fails')
local fresh = bts.SceneReader:getInstance()
eq(rawequal(fresh, reader), false, 'a new reader gets a new handle')
eq(fresh:getNodeByTag(3), nil, 'a fresh reader knows no scene')
bts.SceneReader:destroyInstance()
__onParseConfig = nil
