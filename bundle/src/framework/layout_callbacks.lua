-- Editor layouts name the script functions their widgets call: each widget carries a callback name
-- and a callback type ("Click", "Touch" or "Event"). This module finds widgets of a loaded layout
-- by name and connects the named callbacks to a table of script functions.
--
--     local layouts = require('framework.layout_callbacks')
--     local root = bt.StudioLoader:createNode('layouts/settings.slb')
--     local bound, missing = layouts.bindCallbacks(root, {onDone = function(sender) ... end})
--
-- A click handler is called with the widget, a touch handler with the widget and the touch event
-- (0 began, 1 moved, 2 ended, 3 cancelled), an event handler with the widget and the widget's
-- event number (its "addEventListener" events: a check box's selection, a slider's percent...).

local layouts = {}

-- How deep a layout is walked: layouts come with hot updates, and the walk is recursive.
local MAX_DEPTH = 64

local function walk(node, visit, depth)
    if depth > MAX_DEPTH then return end
    if visit(node) then return true end
    for _, child in ipairs(node:getChildren() or {}) do
        if walk(child, visit, depth + 1) then return true end
    end
end

-- The first node named so, the root included, searched depth first in child order; nil when none.
function layouts.findByName(root, name)
    if root == nil then return nil end
    local found
    walk(root, function(node)
        if node:getName() == name then
            found = node
            return true
        end
    end, 0)
    return found
end

-- Every widget of the tree whose callback name has a function in handlers gets that function as
-- its listener of its callback type. Returns how many were connected and the sorted list of the
-- callback names the layout uses that handlers lack (or whose type no listener takes).
function layouts.bindCallbacks(root, handlers)
    local bound, missing, seen = 0, {}, {}
    if root == nil then return bound, missing end
    walk(root, function(node)
        if not (node.getCallbackName and node.getCallbackType) then return end
        local name, kind = node:getCallbackName(), node:getCallbackType()
        if name == nil or name == '' then return end
        local handler = handlers[name]
        local connected = false
        if type(handler) == 'function' then
            if kind == 'Click' and node.addClickEventListener then
                node:addClickEventListener(function(sender) handler(sender) end)
                connected = true
            elseif kind == 'Touch' and node.addTouchEventListener then
                node:addTouchEventListener(function(sender, event) handler(sender, event) end)
                connected = true
            elseif kind == 'Event' and node.addEventListener then
                node:addEventListener(function(sender, event) handler(sender, event) end)
                connected = true
            end
        end
        if connected then
            bound = bound + 1
        elseif not seen[name] then
            seen[name] = true
            missing[#missing + 1] = name
        end
    end, 0)
    table.sort(missing)
    return bound, missing
end

return layouts
