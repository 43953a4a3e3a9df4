-- The SQLite library's script callbacks (functions, aggregates, collations, hooks), its backups and
-- its statement extras; callbacks that fail or reach for their own database while SQLite runs
-- leave the database usable, and extensions never load.

local checks = require('checks')
local eq, ok, has = checks.eq, checks.ok, checks.has
local sqlite3 = require('lsqlite3')

local function single(db, sql)
    for value in db:urows(sql) do return value end
end

local db = sqlite3.open_memory()
eq(db:exec([[CREATE TABLE scores(name TEXT, points INTEGER);
             INSERT INTO scores VALUES ('ann', 3), ('bob', 5), ('cy', 10), ('di', NULL)]]), sqlite3.OK, 'table')

-- ---- scalar functions: arguments, user data, each kind of result ----
eq(db:create_function('scaled', 2, function(ctx, value, factor)
    if value == nil then ctx:result_null() else ctx:result_number(value * factor * ctx:user_data()) end
end, 0.5), true, 'function registered')
eq(single(db, "SELECT scaled(points, 4) FROM scores WHERE name = 'bob'"), 10, 'arguments and user data')
eq(single(db, "SELECT scaled(points, 4) IS NULL FROM scores WHERE name = 'di'"), 1, 'a null result')
db:create_function('kinds', 1, function(ctx, which)
    if which == 'int' then ctx:result_int(7.9)
    elseif which == 'text' then ctx:result_text('a\0b')
    elseif which == 'blob' then ctx:result_blob('\1\2')
    elseif which == 'any' then ctx:result(true)
    end
end)
eq(single(db, "SELECT typeof(kinds('int')) || kinds('int')"), 'integer7', 'an integer result')
eq(single(db, "SELECT kinds('text')"), 'a\0b', 'a text result keeps every byte')
eq(single(db, "SELECT typeof(kinds('blob'))"), 'blob', 'a blob result')
eq(single(db, "SELECT kinds('any')"), 1, 'a plain result')
eq(single(db, "SELECT kinds('none') IS NULL"), 1, 'no result is NULL')

-- A failing function fails its statement with the script's message; the database goes on.
db:create_function('broken', 0, function() error('the function broke') end)
local stmt = db:prepare('SELECT broken()')
eq(stmt:step(), sqlite3.ERROR, 'the step fails')
has(db:errmsg(), 'the function broke', 'with the script error as the SQL error')
stmt:finalize()
db:create_function('refuses', 0, function(ctx) ctx:result_error('not today') end)
local refused, message = pcall(single, db, 'SELECT refuses()')
ok(not refused, 'a result error raises from the rows iterator')
has(message, 'not today', 'with its text')

-- A context kept past its call cannot reach SQLite any more.
local kept
db:create_function('keep', 0, function(ctx) kept = ctx end)
single(db, 'SELECT keep()')
has(checks.errorOf(kept.result_int, kept, 1), 'after its call', 'a used-up context')

-- ---- aggregates: data per group, the row count, an empty input ----
eq(db:create_aggregate('mean', 1, function(ctx, value)
    if value ~= nil then
        local data = ctx:get_aggregate_data() or {sum = 0, n = 0}
        data.sum, data.n = data.sum + value, data.n + 1
        ctx:set_aggregate_data(data)
    end
end, function(ctx)
    local data = ctx:get_aggregate_data()
    ctx:result_text((data and data.sum / data.n or 'none') .. '/' .. ctx:aggregate_count())
end), true, 'aggregate registered')
eq(single(db, 'SELECT mean(points) FROM scores'), '6/4', 'the mean of three values over four rows')
eq(single(db, 'SELECT mean(points) FROM scores WHERE 0'), 'none/0', 'no row at all')
local groups = {}
for name, m in db:urows("SELECT name, mean(points) FROM scores GROUP BY name ORDER BY name") do
    groups[#groups + 1] = name .. '=' .. m
end
eq(table.concat(groups, ','), 'ann=3/1,bob=5/1,cy=10/1,di=none/1', 'one aggregate per group')
db:create_aggregate('badstep', 1, function() error('step broke') end, function() end)
local stepped, stepError = pcall(single, db, 'SELECT badstep(points) FROM scores')
ok(not stepped and stepError:find('step broke', 1, true), 'a failing step fails the query: ' .. tostring(stepError))
has(checks.errorOf(function()
    db:create_function('notagg', 0, function(ctx) ctx:get_aggregate_data() end)
    single(db, 'SELECT notagg()')
end), 'not an aggregate', 'aggregate data only in aggregates')

-- ---- callbacks that reach for their own database mid-statement ----
local inside = {}
db:create_function('meddle', 0, function(ctx)
    inside.close = db:close()
    inside.finalize = inside.stmt:finalize()
    inside.step = pcall(inside.stmt.step, inside.stmt)
    inside.nested = single(db, 'SELECT count(*) FROM scores')
    local dropped = db:prepare('SELECT 1')
    dropped = nil
    collectgarbage('collect')
    ctx:result_int(1)
end)
inside.stmt = db:prepare('SELECT meddle()')
eq(inside.stmt:step(), sqlite3.ROW, 'the statement ran to its row')
eq(inside.close, sqlite3.BUSY, 'closing waits while SQLite runs')
eq(inside.finalize, sqlite3.MISUSE, 'the running statement is not finalised under itself')
eq(inside.step, false, 'nor stepped')
eq(inside.nested, 4, 'other statements run')
eq(inside.stmt:get_value(0), 1, 'the row is there')
eq(inside.stmt:finalize(), sqlite3.OK, 'finalised after its step')
ok(db:isopen(), 'the database stayed open')

-- The collector at work inside callbacks: a dropped statement taken inside a hook is finalised once
-- SQLite has returned; an aggregate part-way through finishes when its statement is finalised; a
-- database dropped with its functions, hooks and an open transaction goes quietly.
local dropped = db:prepare('SELECT 1')
db:update_hook(function() dropped = nil; collectgarbage('collect') end)
eq(db:exec("UPDATE scores SET points = points WHERE name = 'ann'"), sqlite3.OK, 'collected inside a hook')
db:update_hook(nil)
local partial = db:prepare('SELECT mean(points) FROM scores GROUP BY name')
eq(partial:step(), sqlite3.ROW, 'one group done')
eq(partial:finalize(), sqlite3.OK, 'the rest finishes with the statement')
do
    local other = sqlite3.open_memory()
    other:create_function('noop', 0, function() end)
    other:commit_hook(function() end)
    other:exec('CREATE TABLE q(a); BEGIN; INSERT INTO q VALUES (noop())')
end
collectgarbage('collect')

-- ---- collations ----
eq(db:create_collation('bylength', function(a, b) return #a - #b end), true, 'collation registered')
local names = {}
for name in db:urows('SELECT name FROM scores ORDER BY name COLLATE bylength DESC, name') do names[#names + 1] = name end
eq(table.concat(names, ','), 'ann,bob,cy,di', 'ordered by the script')

-- ---- hooks ----
local changes = {}
db:update_hook(function(tag, kind, database, tableName, rowid)
    changes[#changes + 1] = table.concat({tag, kind, database, tableName, rowid}, ' ')
end, 'u')
db:exec("UPDATE scores SET points = 4 WHERE name = 'ann'; DELETE FROM scores WHERE name = 'di'")
eq(table.concat(changes, ','), 'u ' .. sqlite3.UPDATE .. ' main scores 1,u ' .. sqlite3.DELETE .. ' main scores 4',
   'each change with its kind, table and row')
db:update_hook(nil)
db:exec("INSERT INTO scores VALUES ('eve', 1)")
eq(#changes, 2, 'a removed hook hears nothing')

local traced = {}
db:trace(function(tag, sql) traced[#traced + 1] = sql end)
db:exec('SELECT 42')
db:trace()
eq(traced[1], 'SELECT 42', 'the trace hears the statement')

-- A commit hook that says no, or fails, rolls the commit back; one that uses its database cannot.
local function count() return single(db, 'SELECT count(*) FROM scores') end
local before = count()
db:commit_hook(function() return true end)
ok(db:exec("INSERT INTO scores VALUES ('fay', 2)") ~= sqlite3.OK, 'a refused commit fails')
eq(count(), before, 'and is rolled back')
local rolledBack = 0
db:rollback_hook(function() rolledBack = rolledBack + 1 end)
local hookError
db:commit_hook(function()
    hookError = checks.errorOf(db.exec, db, "DELETE FROM scores")
    error('the hook broke')
end)
ok(db:exec("INSERT INTO scores VALUES ('gus', 2)") ~= sqlite3.OK, 'a failing commit hook fails the commit')
has(hookError, 'from inside its own hook', 'the database refuses its hook')
eq(count(), before, 'nothing was deleted or inserted')
eq(rolledBack, 1, 'the rollback hook heard it')
has(testhost.log(), 'error: lsqlite3 commit hook: ', 'the hook error is logged as an error')
db:commit_hook(nil)
db:rollback_hook(nil)
eq(db:exec("INSERT INTO scores VALUES ('hal', 2)"), sqlite3.OK, 'commits again')

-- A progress handler that says stop interrupts the statement.
db:progress_handler(1, function() return true end)
eq(db:exec('SELECT count(*) FROM scores a, scores b'), sqlite3.INTERRUPT, 'interrupted')
db:progress_handler()
eq(db:exec('SELECT 1'), sqlite3.OK, 'runs again without the handler')

-- ---- no extensions ----
eq(db.load_extension, nil, 'no extension loading from scripts')
local loaded, loadError = pcall(single, db, "SELECT load_extension('/tmp/nothing.so')")
ok(not loaded and loadError:find('not authorized', 1, true), 'nor from SQL: ' .. tostring(loadError))

-- ---- statements: blobs, declared types, the row id ----
local insert = db:prepare('INSERT INTO scores VALUES (?, ?)')
eq(insert:bind_blob(1, 'b\0lob'), sqlite3.OK, 'bind a blob')
insert:bind(2, 8)
eq(insert:step(), sqlite3.DONE, 'inserted')
eq(insert:last_insert_rowid(), db:last_insert_rowid(), 'the statement reads its row id')
insert:finalize()
local select = db:prepare('SELECT name, points, 1.5 AS ratio FROM scores LIMIT 1')
eq(table.concat(select:get_types(), ',', 1, 2), 'TEXT,INTEGER', 'declared types')
eq(select:get_named_types().points, 'INTEGER', 'by name')
eq(checks.count(select:get_utypes()), 3, 'and unpacked (an expression has none)')
eq(single(db, "SELECT typeof(name) FROM scores WHERE points = 8"), 'blob', 'the blob stayed a blob')

-- close_vm finalises what scripts left open; running ones are not its to finalise.
local left = db:prepare('SELECT 1')
db:close_vm()
eq(left:isopen(), false, 'left-open statement finalised')
local file = db:db_filename('main')
ok(file == nil or file == '', 'a memory database has no file')

-- ---- backups ----
local copy = sqlite3.open_memory()
local backup = sqlite3.backup_init(copy, 'main', db, 'main')
ok(backup ~= nil, 'backup made')
eq(backup:step(-1), sqlite3.DONE, 'copied in one step')
eq(backup:remaining(), 0, 'nothing left')
eq(backup:finish(), sqlite3.OK, 'finished')
eq(single(copy, 'SELECT count(*) FROM scores'), count(), 'the copy holds every row')
local spare = sqlite3.open_memory()
local open = assert(sqlite3.backup_init(spare, 'main', db, 'main'))
eq(spare:close(), sqlite3.OK, 'closing a side finishes its backups')
has(checks.errorOf(open.step, open, 1), 'finished sqlite backup', 'a finished backup refuses')

eq(db:close(), sqlite3.OK, 'closes once SQLite is done')
