-- Random numbers of the seeded random tests' own, so that the engine's rand() never moves a test's
-- sequence and a seed makes the same choices on every machine: Park and Miller's minimal standard
-- generator, exact in Lua's numbers. `local newRandom = dofile(DIR .. 'seeded_random.lua')`, then
-- `newRandom(start)` answers a stream.
return function(start)
    local state = math.floor(start) % 2147483646 + 1
    local r = {}
    function r.next()
        state = state * 16807 % 2147483647
        return state
    end
    function r.int(n) return r.next() % n + 1 end -- 1..n
    function r.range(lo, hi) return lo + r.next() % (hi - lo + 1) end
    function r.chance(p) return r.next() / 2147483647 < p end
    -- Between lo and hi (0 and 1 by default).
    function r.float(lo, hi)
        lo, hi = lo or 0, hi or 1
        return lo + (hi - lo) * (r.next() / 2147483647)
    end
    function r.pick(list) return list[r.next() % #list + 1] end
    -- An entry {weight, ...} of the list, drawn by its weight.
    function r.weighted(list)
        local total = 0
        for _, entry in ipairs(list) do total = total + entry[1] end
        local at = r.float(0, total)
        for _, entry in ipairs(list) do
            at = at - entry[1]
            if at < 0 then return entry end
        end
        return list[#list]
    end
    return r
end
