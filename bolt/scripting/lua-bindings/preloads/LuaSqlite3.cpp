// "lsqlite3": SQLite databases for scripts, over the system's libsqlite3.
//
//   sqlite3.open(path [, flags]) -> db | nil, code, message     sqlite3.open_memory() -> db
//       (a path where a FIFO, a device or a folder is answers nil, sqlite3.CANTOPEN at once, with
//       one warning: SqliteFiles.h)
//   sqlite3.version(), sqlite3.complete(sql), sqlite3.backup_init(target, tname, source, sname)
//   -> backup | nil, and the result codes (sqlite3.OK, ERROR, ..., ROW, DONE), open flags
//   (sqlite3.OPEN_READONLY, ...) and the change kinds update hooks report (sqlite3.INSERT, ...).
//   db:exec(sql [, fn, udata]) -> code (also db:execute); fn(udata, ncols, values, names) runs per
//       row, a non-zero number from it aborts with sqlite3.ABORT.
//   db:prepare(sql) -> stmt, tail | nil, code, message
//   db:rows(sql), db:nrows(sql), db:urows(sql): for-loop iterators giving each row as an array, as a
//       table by column name, or as separate values; an SQL error raises a script error.
//   db:create_function(name, nargs, fn [, udata]): fn(ctx, ...) per call
//   db:create_aggregate(name, nargs, step, final [, udata]): step(ctx, ...) per row, final(ctx)
//   db:create_collation(name, fn): fn(a, b) -> negative, 0 or positive
//   db:busy_handler([fn [, udata]]): fn(udata, tries) -> true to try again
//   db:commit_hook / rollback_hook / trace / update_hook([fn [, udata]]), db:progress_handler([n, fn
//       [, udata]]): fn(udata) (a true answer turns the commit into a rollback, interrupts the
//       progress), fn(udata, sql), fn(udata, kind, database, table, rowid); nil removes the hook
//   db:errcode(), db:errmsg(), db:last_insert_rowid(), db:changes(), db:total_changes(),
//   db:busy_timeout(ms), db:interrupt(), db:isopen(), db:db_filename(name), db:close_vm([temponly]),
//   db:close() -> code
//   ctx (inside those functions only): ctx:result(v), result_null(), result_number(n) (also
//       result_double), result_int(n), result_text(s), result_blob(s), result_error(s),
//       ctx:user_data(), and in aggregates ctx:get_aggregate_data(), ctx:set_aggregate_data(v),
//       ctx:aggregate_count()
//   stmt:step() -> code, stmt:reset(), stmt:finalize(), stmt:isopen(), stmt:last_insert_rowid()
//   stmt:bind(i, value), stmt:bind_blob(i, s), stmt:bind_values(...), stmt:bind_names(t) -> code
//   (parameters from 1), stmt:bind_parameter_count(), stmt:bind_parameter_name(i)
//   stmt:get_value(i) (columns from 0), stmt:get_values(), stmt:get_named_values(),
//   stmt:get_uvalues(), stmt:get_names(), stmt:get_unames(), stmt:get_name(i), stmt:get_type(i),
//   stmt:get_types(), stmt:get_utypes(), stmt:get_named_types(), stmt:columns(), stmt:rows(),
//   stmt:nrows(), stmt:urows()
//   backup:step(pages) -> code, backup:remaining(), backup:pagecount(), backup:finish() -> code
//
// Left out on purpose: loading extensions (native code from a file a script names; extension
// loading is switched off on every connection), and the forms that take or give raw pointers or
// set process-wide state (open_ptr, get_ptr, temp_directory).
//
// Closing a database finalises its open statements and finishes its backups; using either
// afterwards is a script error. Script functions that SQLite calls (functions, aggregates,
// collations, hooks) run under lua_pcall, never longjmping across SQLite's frames: a function's
// error becomes its SQL error, a hook's error is logged and answered safely. While SQLite runs on
// a database, closing it answers sqlite3.BUSY and leaves it open, and a statement that is running
// cannot be stepped, reset or bound (a script error) or finalised (sqlite3.MISUSE) from inside its
// own callbacks. SQLite's hooks and collations must not change their connection: from inside one,
// the database and its statements refuse every call that would (a script error), and a statement
// the collector takes then is finalised once SQLite has returned.
// Errors are raised with luaL_error (a longjmp): no object with a destructor lives in these functions.

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <lua.hpp>

#include "bolt/foundation/Log.h"
#include "bolt/scripting/lua-bindings/preloads/LuaExtensions.h"
#include "bolt/scripting/lua-bindings/preloads/SqliteFiles.h"

namespace bolt {
namespace lua_sqlite3_detail {

constexpr const char* kDatabaseMetatable = "lsqlite3.database";
constexpr const char* kStatementMetatable = "lsqlite3.statement";
constexpr const char* kContextMetatable = "lsqlite3.context";
constexpr const char* kBackupMetatable = "lsqlite3.backup";

struct Statement;
struct Backup;

// The hooks a database can hold, each a script function and its udata in the callbacks table.
enum Hook { kBusyHook, kCommitHook, kRollbackHook, kTraceHook, kUpdateHook, kProgressHook, kHookCount };

// A statement the collector took while a hook ran, finalised once SQLite has returned.
struct DeferredStatement {
    sqlite3_stmt* vm;
    DeferredStatement* next;
};

struct Database {
    sqlite3* db;
    Statement* statements;  // the open statements, finalised when the database closes
    Backup* backups;        // the unfinished backups it is a side of, finished when it closes
    DeferredStatement* deferred;
    int busy;               // calls into SQLite running on it (their callbacks may call back into it)
    int hooks;              // hooks and collations running on it
    lua_State* caller;      // the state of the innermost such call: SQLite's callbacks run on it
    int callbacks;          // registry reference of its table of script functions and their udata
    int nextKey;            // the next free key of that table
};

struct Statement {
    sqlite3_stmt* vm;
    Database* owner;
    Statement* prev;
    Statement* next;
    int running;     // steps in progress (its callbacks may reach it)
    bool temporary;  // made by a rows iterator of the database
};

struct Backup {
    sqlite3_backup* handle;
    Database* target;
    Database* source;
    Backup* nextOfTarget;
    Backup* nextOfSource;
};

// A function SQLite calls: where its script functions are in the owner's callbacks table.
struct Function {
    Database* owner;
    int key;  // key: the function (or the aggregate's step), key + 1: its final, key + 2: udata
    bool aggregate;
};

// An aggregate's state, in SQLite's aggregate context (zeroed when SQLite makes it).
struct Aggregate {
    int data;  // registry reference of the script's aggregate data, 0 for none
    int count;
};

// What a script function of a function or an aggregate gets as its first argument, valid only
// while that call runs.
struct Context {
    sqlite3_context* context;
    Function* function;
    Aggregate* aggregate;  // null in a plain function
};

// ---- entering SQLite

// Every call into SQLite that can run script callbacks goes between enter and leave: callbacks
// find their state there, and closing waits while any runs.
lua_State* enter(Database* d, lua_State* L) {
    lua_State* previous = d->caller;
    d->caller = L;
    ++d->busy;
    return previous;
}

void leave(Database* d, lua_State* previous) {
    // The outermost call is over: what the collector took during hooks can go now (an aggregate's
    // final function may still run, on this call's state).
    while (d->busy == 1 && d->deferred != nullptr) {
        DeferredStatement* next = d->deferred;
        d->deferred = next->next;
        sqlite3_finalize(next->vm);
        delete next;
    }
    --d->busy;
    d->caller = previous;
}

// Pushes the callbacks table's value at `key` on the state SQLite's callback runs on.
void pushCallback(Database* d, lua_State* L, int key) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, d->callbacks);
    lua_rawgeti(L, -1, key);
    lua_remove(L, -2);
}

void setCallback(Database* d, lua_State* L, int key, int valueIndex) {
    valueIndex = valueIndex < 0 ? lua_gettop(L) + valueIndex + 1 : valueIndex;
    lua_rawgeti(L, LUA_REGISTRYINDEX, d->callbacks);
    lua_pushvalue(L, valueIndex);
    lua_rawseti(L, -2, key);
    lua_pop(L, 1);
}

// A hook's script error cannot reach its script: it is logged like any other callback's.
void logCallbackError(lua_State* L, const char* what) {
    const char* message = lua_tostring(L, -1);
    BOLT_LOG_ERROR("lsqlite3 %s: %s", what, message != nullptr ? message : "(error object is not a string)");
    lua_pop(L, 1);
}

// ---- databases

Database* toDatabase(lua_State* L, int index) {
    return static_cast<Database*>(luaL_checkudata(L, index, kDatabaseMetatable));
}

Database* checkDatabase(lua_State* L, int index) {
    Database* d = toDatabase(L, index);
    if (d->db == nullptr) luaL_error(L, "attempt to use closed sqlite database");
    return d;
}

// An open database the call may change: not from inside one of its hooks.
Database* checkUsable(lua_State* L, int index) {
    Database* d = checkDatabase(L, index);
    if (d->hooks > 0) luaL_error(L, "attempt to change an sqlite database from inside its own hook");
    return d;
}

Statement* toStatement(lua_State* L, int index) {
    return static_cast<Statement*>(luaL_checkudata(L, index, kStatementMetatable));
}

Statement* checkStatement(lua_State* L, int index) {
    Statement* s = toStatement(L, index);
    if (s->vm == nullptr) luaL_error(L, "attempt to use closed sqlite statement");
    return s;
}

// Finalising may run aggregates' final functions: the caller has entered the owner.
int finalizeStatement(Statement* s) {
    if (s->vm == nullptr) return SQLITE_OK;
    if (s->running > 0) return SQLITE_MISUSE;
    sqlite3_stmt* vm = s->vm;
    s->vm = nullptr;
    if (s->prev != nullptr) s->prev->next = s->next;
    if (s->next != nullptr) s->next->prev = s->prev;
    if (s->owner != nullptr && s->owner->statements == s) s->owner->statements = s->next;
    s->prev = s->next = nullptr;
    s->owner = nullptr;
    return sqlite3_finalize(vm);
}

// Finalises a statement from a script call or the collector, its database entered on L.
int finalizeOn(lua_State* L, Statement* s) {
    Database* d = s->owner;
    if (d == nullptr) return finalizeStatement(s);
    if (d->hooks > 0) return SQLITE_MISUSE;
    lua_State* previous = enter(d, L);
    const int code = finalizeStatement(s);
    leave(d, previous);
    return code;
}

void unlinkBackup(Backup** list, Backup* b, Backup* Backup::*next) {
    for (Backup** at = list; *at != nullptr; at = &((*at)->*next)) {
        if (*at == b) {
            *at = b->*next;
            return;
        }
    }
}

int finishBackup(Backup* b) {
    if (b->handle == nullptr) return SQLITE_OK;
    const int code = sqlite3_backup_finish(b->handle);
    b->handle = nullptr;
    unlinkBackup(&b->target->backups, b, &Backup::nextOfTarget);
    unlinkBackup(&b->source->backups, b, &Backup::nextOfSource);
    return code;
}

// SQLITE_BUSY, and the database stays open, while SQLite runs on it: a statement of its own or of
// the script is then part-way through.
int closeDatabase(lua_State* L, Database* d) {
    if (d->db == nullptr) return SQLITE_OK;
    if (d->busy > 0) return SQLITE_BUSY;
    lua_State* previous = enter(d, L);
    while (d->backups != nullptr) finishBackup(d->backups);
    while (d->deferred != nullptr) {
        DeferredStatement* next = d->deferred;
        d->deferred = next->next;
        sqlite3_finalize(next->vm);
        delete next;
    }
    while (d->statements != nullptr) finalizeStatement(d->statements);
    const int code = sqlite3_close(d->db);
    leave(d, previous);
    if (code != SQLITE_OK) return code;
    d->db = nullptr;
    luaL_unref(L, LUA_REGISTRYINDEX, d->callbacks);
    d->callbacks = LUA_NOREF;
    return code;
}

void pushDatabase(lua_State* L, sqlite3* db) {
    auto* d = static_cast<Database*>(lua_newuserdata(L, sizeof(Database)));
    d->db = db;
    d->statements = nullptr;
    d->backups = nullptr;
    d->deferred = nullptr;
    d->busy = 0;
    d->hooks = 0;
    d->caller = nullptr;
    lua_newtable(L);
    d->callbacks = luaL_ref(L, LUA_REGISTRYINDEX);
    d->nextKey = kHookCount * 2 + 1;
    luaL_getmetatable(L, kDatabaseMetatable);
    lua_setmetatable(L, -2);
    // No native code from files a script names, not even through SQL's load_extension().
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
}

int openResult(lua_State* L, int code, sqlite3* db) {
    if (code != SQLITE_OK) {
        lua_pushnil(L);
        lua_pushinteger(L, code);
        lua_pushstring(L, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        sqlite3_close(db);
        return 3;
    }
    pushDatabase(L, db);
    return 1;
}

int l_open(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    const int flags = static_cast<int>(luaL_optinteger(L, 2, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(path, &db, flags, lua_sqlite3_files::vfsName());
    return openResult(L, code, db);
}

int l_open_memory(lua_State* L) {
    sqlite3* db = nullptr;
    const int code = sqlite3_open(":memory:", &db);
    return openResult(L, code, db);
}

int l_version(lua_State* L) {
    lua_pushstring(L, sqlite3_libversion());
    return 1;
}

int l_complete(lua_State* L) {
    lua_pushboolean(L, sqlite3_complete(luaL_checkstring(L, 1)));
    return 1;
}

int db_close(lua_State* L) {
    lua_pushinteger(L, closeDatabase(L, toDatabase(L, 1)));
    return 1;
}

int db_gc(lua_State* L) {
    Database* d = toDatabase(L, 1);
    if (closeDatabase(L, d) != SQLITE_OK && d->db != nullptr) {
        sqlite3_close_v2(d->db);  // frees the connection once whatever still holds it lets go
        d->db = nullptr;
        luaL_unref(L, LUA_REGISTRYINDEX, d->callbacks);
        d->callbacks = LUA_NOREF;
    }
    return 0;
}

int db_tostring(lua_State* L) {
    Database* d = toDatabase(L, 1);
    if (d->db == nullptr) {
        lua_pushstring(L, "sqlite database (closed)");
    } else {
        lua_pushfstring(L, "sqlite database (%p)", static_cast<void*>(d));
    }
    return 1;
}

int db_isopen(lua_State* L) {
    lua_pushboolean(L, toDatabase(L, 1)->db != nullptr);
    return 1;
}

int db_errcode(lua_State* L) {
    lua_pushinteger(L, sqlite3_errcode(checkDatabase(L, 1)->db));
    return 1;
}

int db_errmsg(lua_State* L) {
    lua_pushstring(L, sqlite3_errmsg(checkDatabase(L, 1)->db));
    return 1;
}

int db_last_insert_rowid(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(sqlite3_last_insert_rowid(checkDatabase(L, 1)->db)));
    return 1;
}

int db_changes(lua_State* L) {
    lua_pushinteger(L, sqlite3_changes(checkDatabase(L, 1)->db));
    return 1;
}

int db_total_changes(lua_State* L) {
    lua_pushinteger(L, sqlite3_total_changes(checkDatabase(L, 1)->db));
    return 1;
}

int db_busy_timeout(lua_State* L) {
    Database* d = checkUsable(L, 1);
    const int milliseconds = static_cast<int>(luaL_checkinteger(L, 2));
    // The timeout replaces a script busy handler.
    lua_pushnil(L);
    setCallback(d, L, kBusyHook * 2 + 1, -1);
    setCallback(d, L, kBusyHook * 2 + 2, -1);
    lua_pop(L, 1);
    lua_pushinteger(L, sqlite3_busy_timeout(d->db, milliseconds));
    return 1;
}

int db_interrupt(lua_State* L) {
    sqlite3_interrupt(checkDatabase(L, 1)->db);
    return 0;
}

int db_db_filename(lua_State* L) {
    Database* d = checkDatabase(L, 1);
    const char* name = sqlite3_db_filename(d->db, luaL_checkstring(L, 2));
    if (name == nullptr) {
        lua_pushnil(L);
    } else {
        lua_pushstring(L, name);
    }
    return 1;
}

// Finalises the statements scripts did not (only the rows iterators' with `temponly`); running
// ones are left alone.
int db_close_vm(lua_State* L) {
    Database* d = checkUsable(L, 1);
    const bool temporaryOnly = lua_toboolean(L, 2) != 0;
    lua_State* previous = enter(d, L);
    // From the list's head each time: an aggregate's final function may run and free others.
    for (;;) {
        Statement* s = d->statements;
        while (s != nullptr && (s->running > 0 || (temporaryOnly && !s->temporary))) s = s->next;
        if (s == nullptr) break;
        finalizeStatement(s);
    }
    leave(d, previous);
    return 0;
}

// exec's row callback runs inside sqlite3_exec: a script error must not longjmp across SQLite's
// frames, so the script function runs under lua_pcall and its error is raised once SQLite returned.
struct ExecRow {
    int columns;
    char** values;
    char** names;
};

int execRowTrampoline(lua_State* L) {
    const auto* row = static_cast<const ExecRow*>(lua_touserdata(L, 1));
    // Stack: row, fn, udata.
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_pushinteger(L, row->columns);
    lua_createtable(L, row->columns, 0);
    lua_createtable(L, row->columns, 0);
    for (int i = 0; i < row->columns; ++i) {
        if (row->values[i] != nullptr) {
            lua_pushstring(L, row->values[i]);
        } else {
            lua_pushnil(L);
        }
        lua_rawseti(L, -3, i + 1);
        lua_pushstring(L, row->names[i]);
        lua_rawseti(L, -2, i + 1);
    }
    lua_call(L, 4, 1);
    return 1;
}

struct ExecContext {
    lua_State* L;
    bool failed;  // the script error message is left on the stack
};

int execCallback(void* context, int columns, char** values, char** names) {
    auto* ctx = static_cast<ExecContext*>(context);
    lua_State* L = ctx->L;
    ExecRow row{columns, values, names};
    lua_pushcfunction(L, execRowTrampoline);
    lua_pushlightuserdata(L, &row);
    lua_pushvalue(L, 3);
    lua_pushvalue(L, 4);
    if (lua_pcall(L, 3, 1, 0) != 0) {
        ctx->failed = true;
        return 1;
    }
    const bool abort = lua_isnumber(L, -1) && lua_tonumber(L, -1) != 0;
    lua_pop(L, 1);
    return abort ? 1 : 0;
}

int db_exec(lua_State* L) {
    Database* d = checkUsable(L, 1);
    const char* sql = luaL_checkstring(L, 2);
    const bool withRows = !lua_isnoneornil(L, 3);
    if (withRows) luaL_checktype(L, 3, LUA_TFUNCTION);
    lua_settop(L, 4);
    ExecContext ctx{L, false};
    lua_State* previous = enter(d, L);
    const int code = sqlite3_exec(d->db, sql, withRows ? execCallback : nullptr, &ctx, nullptr);
    leave(d, previous);
    if (ctx.failed) return lua_error(L);
    lua_pushinteger(L, code);
    return 1;
}

// Leaves a new statement userdata on the stack, or returns the SQLite error code.
int prepareStatement(lua_State* L, int dbIndex, const char* sql, std::size_t length, const char** tail) {
    Database* d = checkUsable(L, dbIndex);
    auto* s = static_cast<Statement*>(lua_newuserdata(L, sizeof(Statement)));
    s->vm = nullptr;
    s->owner = nullptr;
    s->prev = s->next = nullptr;
    s->running = 0;
    s->temporary = false;
    luaL_getmetatable(L, kStatementMetatable);
    lua_setmetatable(L, -2);
    // The statement keeps its database alive.
    lua_createtable(L, 1, 0);
    lua_pushvalue(L, dbIndex);
    lua_rawseti(L, -2, 1);
    lua_setfenv(L, -2);
    const int code = sqlite3_prepare_v2(d->db, sql, static_cast<int>(length), &s->vm, tail);
    if (code != SQLITE_OK || s->vm == nullptr) {
        if (s->vm != nullptr) sqlite3_finalize(s->vm);
        s->vm = nullptr;
        lua_pop(L, 1);
        return code != SQLITE_OK ? code : SQLITE_MISUSE;
    }
    s->owner = d;
    s->next = d->statements;
    if (d->statements != nullptr) d->statements->prev = s;
    d->statements = s;
    return SQLITE_OK;
}

int db_prepare(lua_State* L) {
    std::size_t length = 0;
    const char* sql = luaL_checklstring(L, 2, &length);
    const char* tail = nullptr;
    const int code = prepareStatement(L, 1, sql, length, &tail);
    if (code != SQLITE_OK) {
        lua_pushnil(L);
        lua_pushinteger(L, code);
        lua_pushstring(L, code == SQLITE_MISUSE ? "no SQL statement" : sqlite3_errmsg(toDatabase(L, 1)->db));
        return 3;
    }
    lua_pushstring(L, tail != nullptr ? tail : "");
    return 2;
}

// ---- values SQLite hands to script functions, and their results

void pushSqlValue(lua_State* L, sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            lua_pushnumber(L, static_cast<lua_Number>(sqlite3_value_int64(value)));
            break;
        case SQLITE_FLOAT:
            lua_pushnumber(L, sqlite3_value_double(value));
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* bytes = sqlite3_value_blob(value);
            lua_pushlstring(L, static_cast<const char*>(bytes), sqlite3_value_bytes(value));
            break;
        }
        default:
            lua_pushnil(L);
            break;
    }
}

bool isWholeInt64(lua_Number n) {
    return n == std::floor(n) && n >= -9223372036854775808.0 && n < 9223372036854775808.0;
}

Context* checkContext(lua_State* L) {
    auto* c = static_cast<Context*>(luaL_checkudata(L, 1, kContextMetatable));
    if (c->context == nullptr) luaL_error(L, "attempt to use a function context after its call");
    return c;
}

Context* checkAggregateContext(lua_State* L) {
    Context* c = checkContext(L);
    if (c->aggregate == nullptr) luaL_error(L, "not an aggregate function's context");
    return c;
}

int ctx_result(lua_State* L) {
    sqlite3_context* context = checkContext(L)->context;
    switch (lua_type(L, 2)) {
        case LUA_TNONE:
        case LUA_TNIL:
            sqlite3_result_null(context);
            break;
        case LUA_TBOOLEAN:
            sqlite3_result_int(context, lua_toboolean(L, 2));
            break;
        case LUA_TNUMBER: {
            const lua_Number n = lua_tonumber(L, 2);
            if (isWholeInt64(n)) {
                sqlite3_result_int64(context, static_cast<sqlite3_int64>(n));
            } else {
                sqlite3_result_double(context, n);
            }
            break;
        }
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, 2, &length);
            sqlite3_result_text(context, text, static_cast<int>(length), SQLITE_TRANSIENT);
            break;
        }
        default:
            return luaL_error(L, "cannot make a %s an SQL result", luaL_typename(L, 2));
    }
    return 0;
}

int ctx_result_null(lua_State* L) {
    sqlite3_result_null(checkContext(L)->context);
    return 0;
}

int ctx_result_number(lua_State* L) {
    sqlite3_context* context = checkContext(L)->context;
    sqlite3_result_double(context, luaL_checknumber(L, 2));
    return 0;
}

int ctx_result_int(lua_State* L) {
    sqlite3_context* context = checkContext(L)->context;
    const lua_Number n = luaL_checknumber(L, 2);
    luaL_argcheck(L, isWholeInt64(std::trunc(n)), 2, "integer out of range");
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(std::trunc(n)));
    return 0;
}

int ctx_result_text(lua_State* L) {
    sqlite3_context* context = checkContext(L)->context;
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    sqlite3_result_text(context, text, static_cast<int>(length), SQLITE_TRANSIENT);
    return 0;
}

int ctx_result_blob(lua_State* L) {
    sqlite3_context* context = checkContext(L)->context;
    std::size_t length = 0;
    const char* bytes = luaL_checklstring(L, 2, &length);
    sqlite3_result_blob(context, bytes, static_cast<int>(length), SQLITE_TRANSIENT);
    return 0;
}

int ctx_result_error(lua_State* L) {
    sqlite3_context* context = checkContext(L)->context;
    std::size_t length = 0;
    const char* text = luaL_optlstring(L, 2, "", &length);
    sqlite3_result_error(context, text, static_cast<int>(length));
    return 0;
}

int ctx_user_data(lua_State* L) {
    Function* f = checkContext(L)->function;
    pushCallback(f->owner, L, f->key + 2);
    return 1;
}

int ctx_get_aggregate_data(lua_State* L) {
    Aggregate* a = checkAggregateContext(L)->aggregate;
    if (a->data == 0) {
        lua_pushnil(L);
    } else {
        lua_rawgeti(L, LUA_REGISTRYINDEX, a->data);
    }
    return 1;
}

int ctx_set_aggregate_data(lua_State* L) {
    Aggregate* a = checkAggregateContext(L)->aggregate;
    lua_settop(L, 2);
    if (a->data == 0) {
        a->data = luaL_ref(L, LUA_REGISTRYINDEX);
        if (a->data == LUA_REFNIL) a->data = 0;
    } else {
        lua_rawseti(L, LUA_REGISTRYINDEX, a->data);
    }
    return 0;
}

int ctx_aggregate_count(lua_State* L) {
    lua_pushinteger(L, checkAggregateContext(L)->aggregate->count);
    return 1;
}

int ctx_tostring(lua_State* L) {
    auto* c = static_cast<Context*>(luaL_checkudata(L, 1, kContextMetatable));
    lua_pushfstring(L, "sqlite function context (%s)", c->context != nullptr ? "in its call" : "used up");
    return 1;
}

// Calls the script function `key` of `f` with a new context and the SQL arguments; a script error
// becomes the SQL function's error.
void callFunction(sqlite3_context* context, Function* f, int key, Aggregate* aggregate, int argc,
                  sqlite3_value** argv) {
    lua_State* L = f->owner->caller;
    if (L == nullptr) {
        sqlite3_result_error(context, "no script is running to call", -1);
        return;
    }
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, argc + 4)) {
        sqlite3_result_error(context, "too many arguments for a script function", -1);
        return;
    }
    pushCallback(f->owner, L, key);
    auto* c = static_cast<Context*>(lua_newuserdata(L, sizeof(Context)));
    c->context = context;
    c->function = f;
    c->aggregate = aggregate;
    luaL_getmetatable(L, kContextMetatable);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_insert(L, -3);  // context, fn, context
    const int contextIndex = top + 1;
    for (int i = 0; i < argc; ++i) pushSqlValue(L, argv[i]);
    if (lua_pcall(L, argc + 1, 0, 0) != 0) {
        std::size_t length = 0;
        const char* message = lua_tolstring(L, -1, &length);
        if (message != nullptr) {
            sqlite3_result_error(context, message, static_cast<int>(length));
        } else {
            sqlite3_result_error(context, "(error object is not a string)", -1);
        }
    }
    // A script that kept the context cannot reach SQLite's after the call.
    static_cast<Context*>(lua_touserdata(L, contextIndex))->context = nullptr;
    lua_settop(L, top);
}

void functionCall(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* f = static_cast<Function*>(sqlite3_user_data(context));
    callFunction(context, f, f->key, nullptr, argc, argv);
}

void aggregateStep(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* f = static_cast<Function*>(sqlite3_user_data(context));
    auto* a = static_cast<Aggregate*>(sqlite3_aggregate_context(context, sizeof(Aggregate)));
    if (a == nullptr) {
        sqlite3_result_error_nomem(context);
        return;
    }
    ++a->count;
    callFunction(context, f, f->key, a, argc, argv);
}

void aggregateFinal(sqlite3_context* context) {
    auto* f = static_cast<Function*>(sqlite3_user_data(context));
    Aggregate empty{0, 0};  // no row came
    auto* a = static_cast<Aggregate*>(sqlite3_aggregate_context(context, 0));
    Aggregate* state = a != nullptr ? a : &empty;
    callFunction(context, f, f->key + 1, state, 0, nullptr);
    lua_State* L = f->owner->caller;
    if (state->data != 0 && L != nullptr) luaL_unref(L, LUA_REGISTRYINDEX, state->data);
    state->data = 0;
}

// SQLite lets go of a function (replaced, or its database closing), inside a call of ours.
void functionDestroyed(void* data) {
    auto* f = static_cast<Function*>(data);
    if (lua_State* L = f->owner->caller) {
        if (f->owner->callbacks != LUA_NOREF) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, f->owner->callbacks);
            for (int i = 0; i < 3; ++i) {
                lua_pushnil(L);
                lua_rawseti(L, -2, f->key + i);
            }
            lua_pop(L, 1);
        }
    }
    delete f;
}

// Registers a function or an aggregate; the script values at `first`.. go to three keys of the
// callbacks table (function or step, final, udata).
int registerFunction(lua_State* L, bool aggregate) {
    Database* d = checkUsable(L, 1);
    const char* name = luaL_checkstring(L, 2);
    const int nargs = static_cast<int>(luaL_checkinteger(L, 3));
    luaL_checktype(L, 4, LUA_TFUNCTION);
    if (aggregate) luaL_checktype(L, 5, LUA_TFUNCTION);
    const int udata = aggregate ? 6 : 5;
    lua_settop(L, udata);
    const int key = d->nextKey;
    d->nextKey += 3;
    setCallback(d, L, key, 4);
    if (aggregate) setCallback(d, L, key + 1, 5);
    setCallback(d, L, key + 2, udata);
    auto* f = new Function{d, key, aggregate};
    lua_State* previous = enter(d, L);
    const int code =
        aggregate ? sqlite3_create_function_v2(d->db, name, nargs, SQLITE_UTF8, f, nullptr, aggregateStep,
                                               aggregateFinal, functionDestroyed)
                  : sqlite3_create_function_v2(d->db, name, nargs, SQLITE_UTF8, f, functionCall, nullptr, nullptr,
                                               functionDestroyed);
    leave(d, previous);
    lua_pushboolean(L, code == SQLITE_OK);
    return 1;
}

int db_create_function(lua_State* L) {
    return registerFunction(L, false);
}

int db_create_aggregate(lua_State* L) {
    return registerFunction(L, true);
}

struct Collation {
    Database* owner;
    int key;
};

int collationCompare(void* data, int lengthA, const void* a, int lengthB, const void* b) {
    auto* c = static_cast<Collation*>(data);
    lua_State* L = c->owner->caller;
    if (L == nullptr) return 0;
    const int top = lua_gettop(L);
    pushCallback(c->owner, L, c->key);
    lua_pushlstring(L, static_cast<const char*>(a), static_cast<std::size_t>(lengthA));
    lua_pushlstring(L, static_cast<const char*>(b), static_cast<std::size_t>(lengthB));
    int order = 0;
    ++c->owner->hooks;
    const int status = lua_pcall(L, 2, 1, 0);
    --c->owner->hooks;
    if (status != 0) {
        logCallbackError(L, "collation");
    } else {
        const lua_Number n = lua_tonumber(L, -1);
        order = n < 0 ? -1 : n > 0 ? 1 : 0;
    }
    lua_settop(L, top);
    return order;
}

void collationDestroyed(void* data) {
    auto* c = static_cast<Collation*>(data);
    lua_State* L = c->owner->caller;
    if (L != nullptr && c->owner->callbacks != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, c->owner->callbacks);
        lua_pushnil(L);
        lua_rawseti(L, -2, c->key);
        lua_pop(L, 1);
    }
    delete c;
}

int db_create_collation(lua_State* L) {
    Database* d = checkUsable(L, 1);
    const char* name = luaL_checkstring(L, 2);
    luaL_checktype(L, 3, LUA_TFUNCTION);
    const int key = d->nextKey;
    d->nextKey += 1;
    setCallback(d, L, key, 3);
    auto* c = new Collation{d, key};
    lua_State* previous = enter(d, L);
    const int code = sqlite3_create_collation_v2(d->db, name, SQLITE_UTF8, c, collationCompare, collationDestroyed);
    leave(d, previous);
    if (code != SQLITE_OK) delete c;  // SQLite does not destroy what it refused
    lua_pushboolean(L, code == SQLITE_OK);
    return 1;
}

// ---- hooks

// Pushes a hook's function and udata; false (nothing pushed) when there is no state to run it on.
bool pushHook(Database* d, Hook hook, lua_State** state) {
    lua_State* L = d->caller;
    if (L == nullptr || d->callbacks == LUA_NOREF) return false;
    pushCallback(d, L, hook * 2 + 1);
    pushCallback(d, L, hook * 2 + 2);
    *state = L;
    return true;
}

// Runs a pushed hook with `extra` more arguments; its truth, or `onError` after a logged error.
bool runHook(Database* d, lua_State* L, int extra, const char* what, bool onError) {
    const int top = lua_gettop(L) - extra - 2;
    bool answer = onError;
    ++d->hooks;
    const int status = lua_pcall(L, extra + 1, 1, 0);
    --d->hooks;
    if (status != 0) {
        logCallbackError(L, what);
    } else {
        answer = lua_toboolean(L, -1) != 0;
    }
    lua_settop(L, top);
    return answer;
}

int busyHook(void* data, int tries) {
    auto* d = static_cast<Database*>(data);
    lua_State* L = nullptr;
    if (!pushHook(d, kBusyHook, &L)) return 0;
    lua_pushinteger(L, tries);
    return runHook(d, L, 1, "busy handler", false) ? 1 : 0;
}

int commitHook(void* data) {
    auto* d = static_cast<Database*>(data);
    lua_State* L = nullptr;
    if (!pushHook(d, kCommitHook, &L)) return 0;
    // A hook that fails cannot vouch for the commit: it is rolled back.
    return runHook(d, L, 0, "commit hook", true) ? 1 : 0;
}

void rollbackHook(void* data) {
    auto* d = static_cast<Database*>(data);
    lua_State* L = nullptr;
    if (pushHook(d, kRollbackHook, &L)) runHook(d, L, 0, "rollback hook", false);
}

int progressHook(void* data) {
    auto* d = static_cast<Database*>(data);
    lua_State* L = nullptr;
    if (!pushHook(d, kProgressHook, &L)) return 0;
    return runHook(d, L, 0, "progress handler", true) ? 1 : 0;
}

void updateHook(void* data, int kind, const char* database, const char* table, sqlite3_int64 rowid) {
    auto* d = static_cast<Database*>(data);
    lua_State* L = nullptr;
    if (!pushHook(d, kUpdateHook, &L)) return;
    lua_pushinteger(L, kind);
    lua_pushstring(L, database);
    lua_pushstring(L, table);
    lua_pushnumber(L, static_cast<lua_Number>(rowid));
    runHook(d, L, 4, "update hook", false);
}

int traceHook(unsigned kind, void* data, void* statement, void* sql) {
    auto* d = static_cast<Database*>(data);
    lua_State* L = nullptr;
    if (kind != SQLITE_TRACE_STMT || !pushHook(d, kTraceHook, &L)) return 0;
    const char* text = static_cast<const char*>(sql);
    // A trigger's statements come as comments; the statement's own text reads better.
    if (text != nullptr && text[0] == '-' && text[1] == '-') text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    lua_pushstring(L, text != nullptr ? text : "");
    runHook(d, L, 1, "trace", false);
    return 0;
}

// Stores the hook's function (argument `fn`, nil to remove) and udata; answers whether one is set.
bool storeHook(lua_State* L, Database* d, Hook hook, int fn) {
    const bool set = !lua_isnoneornil(L, fn);
    if (set) luaL_checktype(L, fn, LUA_TFUNCTION);
    lua_settop(L, fn + 1);
    if (!set) {
        lua_pushnil(L);
        lua_replace(L, fn);
        lua_pushnil(L);
        lua_replace(L, fn + 1);
    }
    setCallback(d, L, hook * 2 + 1, fn);
    setCallback(d, L, hook * 2 + 2, fn + 1);
    return set;
}

int db_busy_handler(lua_State* L) {
    Database* d = checkUsable(L, 1);
    const bool set = storeHook(L, d, kBusyHook, 2);
    lua_pushinteger(L, sqlite3_busy_handler(d->db, set ? busyHook : nullptr, d));
    return 1;
}

int db_commit_hook(lua_State* L) {
    Database* d = checkUsable(L, 1);
    sqlite3_commit_hook(d->db, storeHook(L, d, kCommitHook, 2) ? commitHook : nullptr, d);
    return 0;
}

int db_rollback_hook(lua_State* L) {
    Database* d = checkUsable(L, 1);
    sqlite3_rollback_hook(d->db, storeHook(L, d, kRollbackHook, 2) ? rollbackHook : nullptr, d);
    return 0;
}

int db_update_hook(lua_State* L) {
    Database* d = checkUsable(L, 1);
    sqlite3_update_hook(d->db, storeHook(L, d, kUpdateHook, 2) ? updateHook : nullptr, d);
    return 0;
}

int db_trace(lua_State* L) {
    Database* d = checkUsable(L, 1);
    const bool set = storeHook(L, d, kTraceHook, 2);
    sqlite3_trace_v2(d->db, set ? SQLITE_TRACE_STMT : 0, set ? traceHook : nullptr, d);
    return 0;
}

int db_progress_handler(lua_State* L) {
    Database* d = checkUsable(L, 1);
    const int every = static_cast<int>(luaL_optinteger(L, 2, 0));
    const bool set = every > 0 && storeHook(L, d, kProgressHook, 3);
    if (!set) {
        lua_settop(L, 1);
        storeHook(L, d, kProgressHook, 2);
    }
    sqlite3_progress_handler(d->db, set ? every : 0, set ? progressHook : nullptr, d);
    return 0;
}

// ---- statements

void pushColumn(lua_State* L, sqlite3_stmt* vm, int column) {
    switch (sqlite3_column_type(vm, column)) {
        case SQLITE_INTEGER:
            lua_pushnumber(L, static_cast<lua_Number>(sqlite3_column_int64(vm, column)));
            break;
        case SQLITE_FLOAT:
            lua_pushnumber(L, sqlite3_column_double(vm, column));
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* bytes = sqlite3_column_blob(vm, column);
            lua_pushlstring(L, static_cast<const char*>(bytes), sqlite3_column_bytes(vm, column));
            break;
        }
        default:
            lua_pushnil(L);
            break;
    }
}

int checkColumn(lua_State* L, Statement* s, int arg) {
    const lua_Integer column = luaL_checkinteger(L, arg);
    luaL_argcheck(L, column >= 0 && column < sqlite3_column_count(s->vm), arg, "column out of range");
    return static_cast<int>(column);
}

// A statement the script may change: open, and not part-way through a step of its own.
Statement* checkIdleStatement(lua_State* L, int index) {
    Statement* s = checkStatement(L, index);
    if (s->running > 0) luaL_error(L, "attempt to change a running sqlite statement from its own callback");
    if (s->owner->hooks > 0) luaL_error(L, "attempt to change an sqlite database from inside its own hook");
    return s;
}

int bindValue(lua_State* L, sqlite3_stmt* vm, int parameter, int index) {
    switch (lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return sqlite3_bind_null(vm, parameter);
        case LUA_TBOOLEAN:
            return sqlite3_bind_int(vm, parameter, lua_toboolean(L, index));
        case LUA_TNUMBER: {
            // Whole numbers go in as integers, so integer columns and untyped ones read them back alike.
            const lua_Number n = lua_tonumber(L, index);
            if (isWholeInt64(n)) return sqlite3_bind_int64(vm, parameter, static_cast<sqlite3_int64>(n));
            return sqlite3_bind_double(vm, parameter, n);
        }
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return sqlite3_bind_text(vm, parameter, text, static_cast<int>(length), SQLITE_TRANSIENT);
        }
        default:
            return luaL_error(L, "cannot bind a %s to an SQL parameter", luaL_typename(L, index));
    }
}

int checkParameter(lua_State* L, Statement* s, int arg) {
    const lua_Integer parameter = luaL_checkinteger(L, arg);
    luaL_argcheck(L, parameter >= 1 && parameter <= sqlite3_bind_parameter_count(s->vm), arg,
                  "parameter out of range");
    return static_cast<int>(parameter);
}

int stmt_bind(lua_State* L) {
    Statement* s = checkIdleStatement(L, 1);
    const int parameter = checkParameter(L, s, 2);
    lua_pushinteger(L, bindValue(L, s->vm, parameter, 3));
    return 1;
}

int stmt_bind_blob(lua_State* L) {
    Statement* s = checkIdleStatement(L, 1);
    const int parameter = checkParameter(L, s, 2);
    std::size_t length = 0;
    const char* bytes = luaL_checklstring(L, 3, &length);
    lua_pushinteger(L, sqlite3_bind_blob(s->vm, parameter, bytes, static_cast<int>(length), SQLITE_TRANSIENT));
    return 1;
}

int stmt_bind_values(lua_State* L) {
    Statement* s = checkIdleStatement(L, 1);
    const int count = lua_gettop(L) - 1;
    if (count != sqlite3_bind_parameter_count(s->vm)) {
        return luaL_error(L, "incorrect number of parameters to bind (%d given, %d to bind)", count,
                          sqlite3_bind_parameter_count(s->vm));
    }
    for (int i = 1; i <= count; ++i) {
        const int code = bindValue(L, s->vm, i, i + 1);
        if (code != SQLITE_OK) {
            lua_pushinteger(L, code);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

int stmt_bind_names(lua_State* L) {
    Statement* s = checkIdleStatement(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    const int count = sqlite3_bind_parameter_count(s->vm);
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(s->vm, i);
        if (name != nullptr && (name[0] == ':' || name[0] == '$' || name[0] == '@')) {
            lua_pushstring(L, name + 1);
        } else {
            lua_pushinteger(L, i);  // "?" and "?NNN" take the table's array part
        }
        lua_gettable(L, 2);
        const int code = bindValue(L, s->vm, i, -1);
        lua_pop(L, 1);
        if (code != SQLITE_OK) {
            lua_pushinteger(L, code);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

int stmt_bind_parameter_count(lua_State* L) {
    lua_pushinteger(L, sqlite3_bind_parameter_count(checkStatement(L, 1)->vm));
    return 1;
}

int stmt_bind_parameter_name(lua_State* L) {
    Statement* s = checkStatement(L, 1);
    const char* name = sqlite3_bind_parameter_name(s->vm, static_cast<int>(luaL_checkinteger(L, 2)));
    if (name == nullptr) {
        lua_pushnil(L);
    } else {
        lua_pushstring(L, name);
    }
    return 1;
}

// One step, its database entered: script functions and hooks may run inside it.
int stepStatement(lua_State* L, Statement* s) {
    Database* d = s->owner;
    ++s->running;
    lua_State* previous = enter(d, L);
    const int code = sqlite3_step(s->vm);
    leave(d, previous);
    --s->running;
    return code;
}

int resetStatement(lua_State* L, Statement* s) {
    Database* d = s->owner;
    lua_State* previous = enter(d, L);
    const int code = sqlite3_reset(s->vm);
    leave(d, previous);
    return code;
}

int stmt_step(lua_State* L) {
    lua_pushinteger(L, stepStatement(L, checkIdleStatement(L, 1)));
    return 1;
}

int stmt_reset(lua_State* L) {
    lua_pushinteger(L, resetStatement(L, checkIdleStatement(L, 1)));
    return 1;
}

int stmt_finalize(lua_State* L) {
    lua_pushinteger(L, finalizeOn(L, toStatement(L, 1)));
    return 1;
}

int stmt_gc(lua_State* L) {
    Statement* s = toStatement(L, 1);
    Database* d = s->owner;
    if (s->vm != nullptr && d != nullptr && d->hooks > 0) {
        // Not from inside a hook: its database finalises it once SQLite has returned.
        d->deferred = new DeferredStatement{s->vm, d->deferred};
        s->vm = nullptr;
        if (s->prev != nullptr) s->prev->next = s->next;
        if (s->next != nullptr) s->next->prev = s->prev;
        if (d->statements == s) d->statements = s->next;
        s->prev = s->next = nullptr;
        s->owner = nullptr;
        return 0;
    }
    finalizeOn(L, s);
    return 0;
}

int stmt_tostring(lua_State* L) {
    Statement* s = toStatement(L, 1);
    if (s->vm == nullptr) {
        lua_pushstring(L, "sqlite statement (closed)");
    } else {
        lua_pushfstring(L, "sqlite statement (%p)", static_cast<void*>(s));
    }
    return 1;
}

int stmt_isopen(lua_State* L) {
    lua_pushboolean(L, toStatement(L, 1)->vm != nullptr);
    return 1;
}

int stmt_last_insert_rowid(lua_State* L) {
    sqlite3* db = sqlite3_db_handle(checkStatement(L, 1)->vm);
    lua_pushnumber(L, static_cast<lua_Number>(sqlite3_last_insert_rowid(db)));
    return 1;
}

int stmt_columns(lua_State* L) {
    lua_pushinteger(L, sqlite3_column_count(checkStatement(L, 1)->vm));
    return 1;
}

int stmt_get_value(lua_State* L) {
    Statement* s = checkStatement(L, 1);
    pushColumn(L, s->vm, checkColumn(L, s, 2));
    return 1;
}

int stmt_get_name(lua_State* L) {
    Statement* s = checkStatement(L, 1);
    lua_pushstring(L, sqlite3_column_name(s->vm, checkColumn(L, s, 2)));
    return 1;
}

void pushDeclaredType(lua_State* L, sqlite3_stmt* vm, int column) {
    const char* type = sqlite3_column_decltype(vm, column);
    if (type == nullptr) {
        lua_pushnil(L);
    } else {
        lua_pushstring(L, type);
    }
}

int stmt_get_type(lua_State* L) {
    Statement* s = checkStatement(L, 1);
    pushDeclaredType(L, s->vm, checkColumn(L, s, 2));
    return 1;
}

// What a statement gives per column (its value, name or declared type), as an array, a table by
// column name or separate values.
enum ColumnPart { kValue, kName, kType };

void pushColumnPart(lua_State* L, sqlite3_stmt* vm, int column, ColumnPart part) {
    if (part == kValue) {
        pushColumn(L, vm, column);
    } else if (part == kName) {
        lua_pushstring(L, sqlite3_column_name(vm, column));
    } else {
        pushDeclaredType(L, vm, column);
    }
}

void pushColumnArray(lua_State* L, sqlite3_stmt* vm, ColumnPart part) {
    const int columns = sqlite3_column_count(vm);
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        pushColumnPart(L, vm, i, part);
        lua_rawseti(L, -2, i + 1);
    }
}

void pushColumnsByName(lua_State* L, sqlite3_stmt* vm, ColumnPart part) {
    const int columns = sqlite3_column_count(vm);
    lua_createtable(L, 0, columns);
    for (int i = 0; i < columns; ++i) {
        lua_pushstring(L, sqlite3_column_name(vm, i));
        pushColumnPart(L, vm, i, part);
        lua_rawset(L, -3);
    }
}

int pushColumnsUnpacked(lua_State* L, sqlite3_stmt* vm, ColumnPart part) {
    const int columns = sqlite3_column_count(vm);
    luaL_checkstack(L, columns, "too many columns");
    for (int i = 0; i < columns; ++i) pushColumnPart(L, vm, i, part);
    return columns;
}

int stmt_get_values(lua_State* L) {
    pushColumnArray(L, checkStatement(L, 1)->vm, kValue);
    return 1;
}

int stmt_get_named_values(lua_State* L) {
    pushColumnsByName(L, checkStatement(L, 1)->vm, kValue);
    return 1;
}

int stmt_get_uvalues(lua_State* L) {
    return pushColumnsUnpacked(L, checkStatement(L, 1)->vm, kValue);
}

int stmt_get_names(lua_State* L) {
    pushColumnArray(L, checkStatement(L, 1)->vm, kName);
    return 1;
}

int stmt_get_unames(lua_State* L) {
    return pushColumnsUnpacked(L, checkStatement(L, 1)->vm, kName);
}

int stmt_get_types(lua_State* L) {
    pushColumnArray(L, checkStatement(L, 1)->vm, kType);
    return 1;
}

int stmt_get_named_types(lua_State* L) {
    pushColumnsByName(L, checkStatement(L, 1)->vm, kType);
    return 1;
}

int stmt_get_utypes(lua_State* L) {
    return pushColumnsUnpacked(L, checkStatement(L, 1)->vm, kType);
}

// ---- row iterators

enum RowShape { kArrayRows, kNamedRows, kUnpackedRows };

// Ends an iteration: the iterator's own statement is finalised, a script's is reset.
void endIteration(lua_State* L, Statement* s, bool owned) {
    if (owned) {
        finalizeOn(L, s);
    } else {
        resetStatement(L, s);
    }
}

// Upvalues: the statement, the shape, and whether the iterator owns (finalises) the statement.
int rowIterator(lua_State* L) {
    Statement* s = toStatement(L, lua_upvalueindex(1));
    const int shape = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2)));
    const bool owned = lua_toboolean(L, lua_upvalueindex(3)) != 0;
    if (s->vm == nullptr) return 0;  // finished, or the statement was closed
    if (s->running > 0) return luaL_error(L, "attempt to step a running sqlite statement from its own callback");
    if (s->owner->hooks > 0) return luaL_error(L, "attempt to change an sqlite database from inside its own hook");
    const int code = stepStatement(L, s);
    if (s->vm == nullptr) return 0;  // closed while it ran
    if (code == SQLITE_ROW) {
        switch (shape) {
            case kArrayRows:
                pushColumnArray(L, s->vm, kValue);
                return 1;
            case kNamedRows:
                pushColumnsByName(L, s->vm, kValue);
                return 1;
            default:
                return pushColumnsUnpacked(L, s->vm, kValue);
        }
    }
    if (code == SQLITE_DONE) {
        endIteration(L, s, owned);
        return 0;
    }
    // The message lives in the connection; copy it before the statement goes.
    sqlite3* db = sqlite3_db_handle(s->vm);
    lua_pushstring(L, sqlite3_errmsg(db));
    endIteration(L, s, owned);
    return lua_error(L);
}

void pushRowIterator(lua_State* L, int statementIndex, RowShape shape, bool owned) {
    lua_pushvalue(L, statementIndex);
    lua_pushinteger(L, shape);
    lua_pushboolean(L, owned);
    lua_pushcclosure(L, rowIterator, 3);
}

int dbRows(lua_State* L, RowShape shape) {
    std::size_t length = 0;
    const char* sql = luaL_checklstring(L, 2, &length);
    const int code = prepareStatement(L, 1, sql, length, nullptr);
    if (code != SQLITE_OK) {
        lua_pushstring(L, code == SQLITE_MISUSE ? "no SQL statement" : sqlite3_errmsg(toDatabase(L, 1)->db));
        return lua_error(L);
    }
    toStatement(L, -1)->temporary = true;
    pushRowIterator(L, lua_gettop(L), shape, true);
    return 1;
}

int db_rows(lua_State* L) {
    return dbRows(L, kArrayRows);
}
int db_nrows(lua_State* L) {
    return dbRows(L, kNamedRows);
}
int db_urows(lua_State* L) {
    return dbRows(L, kUnpackedRows);
}

int stmtRows(lua_State* L, RowShape shape) {
    checkStatement(L, 1);
    pushRowIterator(L, 1, shape, false);
    return 1;
}

int stmt_rows(lua_State* L) {
    return stmtRows(L, kArrayRows);
}
int stmt_nrows(lua_State* L) {
    return stmtRows(L, kNamedRows);
}
int stmt_urows(lua_State* L) {
    return stmtRows(L, kUnpackedRows);
}

// ---- backups

Backup* toBackup(lua_State* L, int index) {
    return static_cast<Backup*>(luaL_checkudata(L, index, kBackupMetatable));
}

Backup* checkBackup(lua_State* L, int index) {
    Backup* b = toBackup(L, index);
    if (b->handle == nullptr) luaL_error(L, "attempt to use a finished sqlite backup");
    return b;
}

// backup_init(target, target name, source, source name): the backup keeps both databases alive.
int l_backup_init(lua_State* L) {
    Database* target = checkUsable(L, 1);
    const char* targetName = luaL_checkstring(L, 2);
    Database* source = checkUsable(L, 3);
    const char* sourceName = luaL_checkstring(L, 4);
    sqlite3_backup* handle = sqlite3_backup_init(target->db, targetName, source->db, sourceName);
    if (handle == nullptr) {
        lua_pushnil(L);
        lua_pushinteger(L, sqlite3_errcode(target->db));
        lua_pushstring(L, sqlite3_errmsg(target->db));
        return 3;
    }
    auto* b = static_cast<Backup*>(lua_newuserdata(L, sizeof(Backup)));
    b->handle = handle;
    b->target = target;
    b->source = source;
    b->nextOfTarget = target->backups;
    target->backups = b;
    b->nextOfSource = source->backups;
    source->backups = b;
    luaL_getmetatable(L, kBackupMetatable);
    lua_setmetatable(L, -2);
    lua_createtable(L, 2, 0);
    lua_pushvalue(L, 1);
    lua_rawseti(L, -2, 1);
    lua_pushvalue(L, 3);
    lua_rawseti(L, -2, 2);
    lua_setfenv(L, -2);
    return 1;
}

int backup_step(lua_State* L) {
    Backup* b = checkBackup(L, 1);
    if (b->target->hooks > 0 || b->source->hooks > 0)
        return luaL_error(L, "attempt to change an sqlite database from inside its own hook");
    const int pages = static_cast<int>(luaL_optinteger(L, 2, -1));
    lua_State* previousTarget = enter(b->target, L);
    lua_State* previousSource = enter(b->source, L);
    const int code = sqlite3_backup_step(b->handle, pages);
    leave(b->source, previousSource);
    leave(b->target, previousTarget);
    lua_pushinteger(L, code);
    return 1;
}

int backup_remaining(lua_State* L) {
    lua_pushinteger(L, sqlite3_backup_remaining(checkBackup(L, 1)->handle));
    return 1;
}

int backup_pagecount(lua_State* L) {
    lua_pushinteger(L, sqlite3_backup_pagecount(checkBackup(L, 1)->handle));
    return 1;
}

int backup_finish(lua_State* L) {
    lua_pushinteger(L, finishBackup(toBackup(L, 1)));
    return 1;
}

int backup_gc(lua_State* L) {
    finishBackup(toBackup(L, 1));
    return 0;
}

void registerMetatable(lua_State* L, const char* name, const luaL_Reg* methods) {
    luaL_newmetatable(L, name);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, methods);
    lua_pop(L, 1);
}

struct Constant {
    const char* name;
    int value;
};

}  // namespace lua_sqlite3_detail
}  // namespace bolt

int luaopen_lsqlite3(lua_State* L) {
    using namespace bolt::lua_sqlite3_detail;
    static const luaL_Reg kDatabaseMethods[] = {
        {"close", db_close},
        {"close_vm", db_close_vm},
        {"isopen", db_isopen},
        {"exec", db_exec},
        {"execute", db_exec},
        {"prepare", db_prepare},
        {"rows", db_rows},
        {"nrows", db_nrows},
        {"urows", db_urows},
        {"create_function", db_create_function},
        {"create_aggregate", db_create_aggregate},
        {"create_collation", db_create_collation},
        {"busy_handler", db_busy_handler},
        {"busy_timeout", db_busy_timeout},
        {"commit_hook", db_commit_hook},
        {"rollback_hook", db_rollback_hook},
        {"update_hook", db_update_hook},
        {"trace", db_trace},
        {"progress_handler", db_progress_handler},
        {"errcode", db_errcode},
        {"error_code", db_errcode},
        {"errmsg", db_errmsg},
        {"error_message", db_errmsg},
        {"last_insert_rowid", db_last_insert_rowid},
        {"changes", db_changes},
        {"total_changes", db_total_changes},
        {"interrupt", db_interrupt},
        {"db_filename", db_db_filename},
        {"__gc", db_gc},
        {"__tostring", db_tostring},
        {nullptr, nullptr},
    };
    static const luaL_Reg kStatementMethods[] = {
        {"step", stmt_step},
        {"reset", stmt_reset},
        {"finalize", stmt_finalize},
        {"isopen", stmt_isopen},
        {"bind", stmt_bind},
        {"bind_blob", stmt_bind_blob},
        {"bind_values", stmt_bind_values},
        {"bind_names", stmt_bind_names},
        {"bind_parameter_count", stmt_bind_parameter_count},
        {"bind_parameter_name", stmt_bind_parameter_name},
        {"last_insert_rowid", stmt_last_insert_rowid},
        {"columns", stmt_columns},
        {"get_value", stmt_get_value},
        {"get_values", stmt_get_values},
        {"get_named_values", stmt_get_named_values},
        {"get_uvalues", stmt_get_uvalues},
        {"get_name", stmt_get_name},
        {"get_names", stmt_get_names},
        {"get_unames", stmt_get_unames},
        {"get_type", stmt_get_type},
        {"get_types", stmt_get_types},
        {"get_named_types", stmt_get_named_types},
        {"get_utypes", stmt_get_utypes},
        {"rows", stmt_rows},
        {"nrows", stmt_nrows},
        {"urows", stmt_urows},
        {"__gc", stmt_gc},
        {"__tostring", stmt_tostring},
        {nullptr, nullptr},
    };
    static const luaL_Reg kContextMethods[] = {
        {"result", ctx_result},
        {"result_null", ctx_result_null},
        {"result_number", ctx_result_number},
        {"result_double", ctx_result_number},
        {"result_int", ctx_result_int},
        {"result_text", ctx_result_text},
        {"result_blob", ctx_result_blob},
        {"result_error", ctx_result_error},
        {"user_data", ctx_user_data},
        {"get_aggregate_data", ctx_get_aggregate_data},
        {"set_aggregate_data", ctx_set_aggregate_data},
        {"aggregate_count", ctx_aggregate_count},
        {"__tostring", ctx_tostring},
        {nullptr, nullptr},
    };
    static const luaL_Reg kBackupMethods[] = {
        {"step", backup_step},         {"remaining", backup_remaining}, {"pagecount", backup_pagecount},
        {"finish", backup_finish},     {"__gc", backup_gc},             {nullptr, nullptr},
    };
    static const luaL_Reg kFunctions[] = {
        {"open", l_open},         {"open_memory", l_open_memory},     {"version", l_version},
        {"complete", l_complete}, {"backup_init", l_backup_init},     {nullptr, nullptr},
    };
    static const Constant kConstants[] = {
        {"OK", SQLITE_OK},
        {"ERROR", SQLITE_ERROR},
        {"INTERNAL", SQLITE_INTERNAL},
        {"PERM", SQLITE_PERM},
        {"ABORT", SQLITE_ABORT},
        {"BUSY", SQLITE_BUSY},
        {"LOCKED", SQLITE_LOCKED},
        {"NOMEM", SQLITE_NOMEM},
        {"READONLY", SQLITE_READONLY},
        {"INTERRUPT", SQLITE_INTERRUPT},
        {"IOERR", SQLITE_IOERR},
        {"CORRUPT", SQLITE_CORRUPT},
        {"NOTFOUND", SQLITE_NOTFOUND},
        {"FULL", SQLITE_FULL},
        {"CANTOPEN", SQLITE_CANTOPEN},
        {"PROTOCOL", SQLITE_PROTOCOL},
        {"EMPTY", SQLITE_EMPTY},
        {"SCHEMA", SQLITE_SCHEMA},
        {"TOOBIG", SQLITE_TOOBIG},
        {"CONSTRAINT", SQLITE_CONSTRAINT},
        {"MISMATCH", SQLITE_MISMATCH},
        {"MISUSE", SQLITE_MISUSE},
        {"NOLFS", SQLITE_NOLFS},
        {"AUTH", SQLITE_AUTH},
        {"FORMAT", SQLITE_FORMAT},
        {"RANGE", SQLITE_RANGE},
        {"NOTADB", SQLITE_NOTADB},
        {"ROW", SQLITE_ROW},
        {"DONE", SQLITE_DONE},
        {"OPEN_READONLY", SQLITE_OPEN_READONLY},
        {"OPEN_READWRITE", SQLITE_OPEN_READWRITE},
        {"OPEN_CREATE", SQLITE_OPEN_CREATE},
        {"OPEN_URI", SQLITE_OPEN_URI},
        {"OPEN_MEMORY", SQLITE_OPEN_MEMORY},
        {"OPEN_NOMUTEX", SQLITE_OPEN_NOMUTEX},
        {"OPEN_FULLMUTEX", SQLITE_OPEN_FULLMUTEX},
        {"OPEN_SHAREDCACHE", SQLITE_OPEN_SHAREDCACHE},
        {"OPEN_PRIVATECACHE", SQLITE_OPEN_PRIVATECACHE},
        // The kinds of change an update hook hears of, among SQLite's other action codes.
        {"CREATE_INDEX", SQLITE_CREATE_INDEX},
        {"CREATE_TABLE", SQLITE_CREATE_TABLE},
        {"CREATE_TEMP_INDEX", SQLITE_CREATE_TEMP_INDEX},
        {"CREATE_TEMP_TABLE", SQLITE_CREATE_TEMP_TABLE},
        {"CREATE_TEMP_TRIGGER", SQLITE_CREATE_TEMP_TRIGGER},
        {"CREATE_TEMP_VIEW", SQLITE_CREATE_TEMP_VIEW},
        {"CREATE_TRIGGER", SQLITE_CREATE_TRIGGER},
        {"CREATE_VIEW", SQLITE_CREATE_VIEW},
        {"DELETE", SQLITE_DELETE},
        {"DROP_INDEX", SQLITE_DROP_INDEX},
        {"DROP_TABLE", SQLITE_DROP_TABLE},
        {"DROP_TEMP_INDEX", SQLITE_DROP_TEMP_INDEX},
        {"DROP_TEMP_TABLE", SQLITE_DROP_TEMP_TABLE},
        {"DROP_TEMP_TRIGGER", SQLITE_DROP_TEMP_TRIGGER},
        {"DROP_TEMP_VIEW", SQLITE_DROP_TEMP_VIEW},
        {"DROP_TRIGGER", SQLITE_DROP_TRIGGER},
        {"DROP_VIEW", SQLITE_DROP_VIEW},
        {"INSERT", SQLITE_INSERT},
        {"PRAGMA", SQLITE_PRAGMA},
        {"READ", SQLITE_READ},
        {"SELECT", SQLITE_SELECT},
        {"TRANSACTION", SQLITE_TRANSACTION},
        {"UPDATE", SQLITE_UPDATE},
        {"ATTACH", SQLITE_ATTACH},
        {"DETACH", SQLITE_DETACH},
        {"ALTER_TABLE", SQLITE_ALTER_TABLE},
        {"REINDEX", SQLITE_REINDEX},
        {"ANALYZE", SQLITE_ANALYZE},
        {"CREATE_VTABLE", SQLITE_CREATE_VTABLE},
        {"DROP_VTABLE", SQLITE_DROP_VTABLE},
        {"FUNCTION", SQLITE_FUNCTION},
        {"SAVEPOINT", SQLITE_SAVEPOINT},
    };
    registerMetatable(L, kDatabaseMetatable, kDatabaseMethods);
    registerMetatable(L, kStatementMetatable, kStatementMethods);
    registerMetatable(L, kContextMetatable, kContextMethods);
    registerMetatable(L, kBackupMetatable, kBackupMethods);
    lua_newtable(L);
    luaL_register(L, nullptr, kFunctions);
    for (const Constant& c : kConstants) {
        lua_pushinteger(L, c.value);
        lua_setfield(L, -2, c.name);
    }
    return 1;
}
