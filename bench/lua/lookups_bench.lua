-- Name lookups as a game makes them, timed through the script binding: whole walks and lookups that
-- stop at their first match ("(first)") over four scenes: 1,000 layers of 50 enemies (51,001
-- nodes); a wide scene of 20,000 nodes, 50 a layer, a label below every seventh; 20,000 children
-- all named "tile"; 20 panels of 10 buttons. Each case is repeated until one measurement takes
-- about 20 ms of CPU; the best of five measurements is printed as
-- "scene/pattern<TAB>microseconds per lookup<TAB>nodes offered". bench/run-lookup-table.sh runs it
-- on two builds of the client, taking turns, and prints the ratios.
local function named(parent, name)
  local n = bt.Node:create(); n:setName(name); parent:addChild(n); return n
end

local scenes = {}

scenes.layers = function()
  local root = bt.Node:create()
  for l = 1, 1000 do
    local layer = named(root, 'layer_' .. l)
    for i = 1, 50 do named(layer, 'enemy_' .. i) end
  end
  return root, { { '//layer_1', true }, { '//enemy_1', true }, { 'layer_1', true }, { '//player' } }
end

scenes.wide = function()
  local root = bt.Node:create()
  local layer
  local kinds = { 'enemy', 'bullet', 'coin', 'tile', 'button' }
  for i = 1, 20000 do
    if (i - 1) % 50 == 0 then layer = named(root, 'layer_' .. i) end
    local c = named(layer, kinds[i % 5 + 1] .. '_' .. i)
    if i % 7 == 0 then named(c, 'label') end
  end
  return root, {
    { '//enemy_\\d+' }, { '//label' }, { '//coin_.*' }, { 'layer_\\d+/tile_.*' }, { 'layer_1/.*' },
    { '//enemy_5', true }, { '//tile_19998', true }, { 'layer_.*/..' }, { '//label/..' }, { '//layer_1' },
    { '//.*' },
  }
end

scenes.same = function()
  local root = bt.Node:create()
  for _ = 1, 20000 do named(root, 'tile') end
  return root, { { 'tile' }, { 't.*' }, { '//tile' }, { 'tile', true }, { '//tile', true }, { '//t[a-z]+e' } }
end

scenes.small = function()
  local root = bt.Node:create()
  for i = 1, 20 do
    local p = named(root, 'panel' .. i)
    for j = 1, 10 do named(p, 'button' .. j) end
  end
  return root, { { 'panel7/button3', true }, { 'panel.*/button3' }, { '//button3', true }, { '//button10' }, { 'panel20' } }
end

local only = os.getenv('LOOKUP_SCENES')
for _, name in ipairs({ 'layers', 'wide', 'same', 'small' }) do
  if not only or only:find(name, 1, true) then
    local root, cases = scenes[name]()
    root:retain()
    for _, c in ipairs(cases) do
      local pattern, stop = c[1], c[2] or false
      local got = 0
      local f = function() got = got + 1; return stop end
      local reps = 1
      while true do
        local t0 = os.clock()
        for _ = 1, reps do root:enumerateChildren(pattern, f) end
        if os.clock() - t0 >= 0.02 or reps >= 1048576 then break end
        reps = reps * 2
      end
      local best = math.huge
      for _ = 1, 5 do
        got = 0
        local t0 = os.clock()
        for _ = 1, reps do root:enumerateChildren(pattern, f) end
        best = math.min(best, (os.clock() - t0) / reps)
      end
      release_print(string.format('%s/%s%s\t%.3f\t%d', name, pattern, stop and ' (first)' or '', best * 1e6,
        math.floor(got / reps)))
    end
    root:release()
  end
end
