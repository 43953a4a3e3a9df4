// "lsqlite3": SQLite databases for scripts, over the system's libsqlite3.
//
//   sqlite3.open(path [, flags]) -> db | nil, code, message     sqlite3.open_memory() -> db
//   sqlite3.version(), sqlite3.complete(sql), and the result codes (sqlite3.OK, ERROR, ..., ROW, DONE)
//   and open flags (sqlite3.OPEN_READONLY, OPEN_READWRITE, OPEN_CREATE, ...).
//   db:exec(sql [, fn, udata]) -> code; fn(udata, ncols, values, names) runs per row, a non-zero
//       number from it aborts with sqlite3.ABORT.
//   db:prepare(sql) -> stmt, tail | nil, code, message
//   db:rows(sql), db:nrows(sql), db:urows(sql): for-loop iterators giving each row as an array, as a
//       table by column name, or as separate values; an SQL error raises a script error.
//   db:errcode(), db:errmsg(), db:last_insert_rowid(), db:changes(), db:total_changes(),
//   db:busy_timeout(ms), db:interrupt(), db:isopen(), db:close() -> code
//   stmt:step() -> code, stmt:reset(), stmt:finalize(), stmt:isopen()
//   stmt:bind(i, value), stmt:bind_values(...), stmt:bind_names(t) -> code (parameters from 1)
//   stmt:bind_parameter_count(), stmt:bind_parameter_name(i)
//   stmt:get_value(i) (columns from 0), stmt:get_values(), stmt:get_named_values(),
//   stmt:get_uvalues(), stmt:get_names(), stmt:get_unames(), stmt:get_name(i), stmt:get_type(i),
//   stmt:columns(), stmt:rows(), stmt:nrows(), stmt:urows()
//
// Closing a database finalises its open statements; using either afterwards is a script error.
// Errors are raised with luaL_error (a longjmp): no object with a destructor lives in these functions.

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <lua.hpp>

#include "bolt/scripting/lua-bindings/preloads/LuaExtensions.h"

namespace bolt {
namespace lua_sqlite3_detail {

constexpr const char* kDatabaseMetatable = "lsqlite3.database";
constexpr const char* kStatementMetatable = "lsqlite3.statement";

struct Statement;

struct Database {
    sqlite3* db;
    Statement* statements;  // the open statements, finalised when the database closes
    int execDepth;          // exec calls running on it (their callbacks may call back into it)
};

struct Statement {
    sqlite3_stmt* vm;
    Database* owner;
    Statement* prev;
    Statement* next;
};

// ---- databases

Database* toDatabase(lua_State* L, int index) {
    return static_cast<Database*>(luaL_checkudata(L, index, kDatabaseMetatable));
}

Database* checkDatabase(lua_State* L, int index) {
    Database* d = toDatabase(L, index);
    if (d->db == nullptr) luaL_error(L, "attempt to use closed sqlite database");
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

int finalizeStatement(Statement* s) {
    if (s->vm == nullptr) return SQLITE_OK;
    const int code = sqlite3_finalize(s->vm);
    s->vm = nullptr;
    if (s->prev != nullptr) s->prev->next = s->next;
    if (s->next != nullptr) s->next->prev = s->prev;
    if (s->owner != nullptr && s->owner->statements == s) s->owner->statements = s->next;
    s->prev = s->next = nullptr;
    s->owner = nullptr;
    return code;
}

// SQLITE_BUSY, and the database stays open, while one of its exec callbacks runs: SQLite still holds a
// statement of its own there.
int closeDatabase(Database* d) {
    if (d->db == nullptr) return SQLITE_OK;
    if (d->execDepth > 0) return SQLITE_BUSY;
    while (d->statements != nullptr) finalizeStatement(d->statements);
    const int code = sqlite3_close(d->db);
    if (code == SQLITE_OK) d->db = nullptr;
    return code;
}

void pushDatabase(lua_State* L, sqlite3* db) {
    auto* d = static_cast<Database*>(lua_newuserdata(L, sizeof(Database)));
    d->db = db;
    d->statements = nullptr;
    d->execDepth = 0;
    luaL_getmetatable(L, kDatabaseMetatable);
    lua_setmetatable(L, -2);
}

int l_open(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    const int flags = static_cast<int>(luaL_optinteger(L, 2, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(path, &db, flags, nullptr);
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

int l_open_memory(lua_State* L) {
    sqlite3* db = nullptr;
    const int code = sqlite3_open(":memory:", &db);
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

int l_version(lua_State* L) {
    lua_pushstring(L, sqlite3_libversion());
    return 1;
}

int l_complete(lua_State* L) {
    lua_pushboolean(L, sqlite3_complete(luaL_checkstring(L, 1)));
    return 1;
}

int db_close(lua_State* L) {
    lua_pushinteger(L, closeDatabase(toDatabase(L, 1)));
    return 1;
}

int db_gc(lua_State* L) {
    Database* d = toDatabase(L, 1);
    if (closeDatabase(d) != SQLITE_OK && d->db != nullptr) {
        sqlite3_close_v2(d->db);  // frees the connection once whatever still holds it lets go
        d->db = nullptr;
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
    Database* d = checkDatabase(L, 1);
    lua_pushinteger(L, sqlite3_busy_timeout(d->db, static_cast<int>(luaL_checkinteger(L, 2))));
    return 1;
}

int db_interrupt(lua_State* L) {
    sqlite3_interrupt(checkDatabase(L, 1)->db);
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
    Database* d = checkDatabase(L, 1);
    const char* sql = luaL_checkstring(L, 2);
    if (lua_isnoneornil(L, 3)) {
        lua_pushinteger(L, sqlite3_exec(d->db, sql, nullptr, nullptr, nullptr));
        return 1;
    }
    luaL_checktype(L, 3, LUA_TFUNCTION);
    lua_settop(L, 4);
    ExecContext ctx{L, false};
    ++d->execDepth;
    const int code = sqlite3_exec(d->db, sql, execCallback, &ctx, nullptr);
    --d->execDepth;
    if (ctx.failed) return lua_error(L);
    lua_pushinteger(L, code);
    return 1;
}

// Leaves a new statement userdata on the stack, or returns the SQLite error code.
int prepareStatement(lua_State* L, int dbIndex, const char* sql, std::size_t length, const char** tail) {
    Database* d = checkDatabase(L, dbIndex);
    auto* s = static_cast<Statement*>(lua_newuserdata(L, sizeof(Statement)));
    s->vm = nullptr;
    s->owner = nullptr;
    s->prev = s->next = nullptr;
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
            if (n == std::floor(n) && n >= -9223372036854775808.0 && n < 9223372036854775808.0) {
                return sqlite3_bind_int64(vm, parameter, static_cast<sqlite3_int64>(n));
            }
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

int stmt_bind(lua_State* L) {
    Statement* s = checkStatement(L, 1);
    const lua_Integer parameter = luaL_checkinteger(L, 2);
    luaL_argcheck(L, parameter >= 1 && parameter <= sqlite3_bind_parameter_count(s->vm), 2,
                  "parameter out of range");
    lua_pushinteger(L, bindValue(L, s->vm, static_cast<int>(parameter), 3));
    return 1;
}

int stmt_bind_values(lua_State* L) {
    Statement* s = checkStatement(L, 1);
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
    Statement* s = checkStatement(L, 1);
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

int stmt_step(lua_State* L) {
    lua_pushinteger(L, sqlite3_step(checkStatement(L, 1)->vm));
    return 1;
}

int stmt_reset(lua_State* L) {
    lua_pushinteger(L, sqlite3_reset(checkStatement(L, 1)->vm));
    return 1;
}

int stmt_finalize(lua_State* L) {
    lua_pushinteger(L, finalizeStatement(toStatement(L, 1)));
    return 1;
}

int stmt_gc(lua_State* L) {
    finalizeStatement(toStatement(L, 1));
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

int stmt_get_type(lua_State* L) {
    Statement* s = checkStatement(L, 1);
    const char* type = sqlite3_column_decltype(s->vm, checkColumn(L, s, 2));
    if (type == nullptr) {
        lua_pushnil(L);
    } else {
        lua_pushstring(L, type);
    }
    return 1;
}

void pushValues(lua_State* L, sqlite3_stmt* vm) {
    const int columns = sqlite3_column_count(vm);
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        pushColumn(L, vm, i);
        lua_rawseti(L, -2, i + 1);
    }
}

void pushNamedValues(lua_State* L, sqlite3_stmt* vm) {
    const int columns = sqlite3_column_count(vm);
    lua_createtable(L, 0, columns);
    for (int i = 0; i < columns; ++i) {
        lua_pushstring(L, sqlite3_column_name(vm, i));
        pushColumn(L, vm, i);
        lua_rawset(L, -3);
    }
}

int pushUnpackedValues(lua_State* L, sqlite3_stmt* vm) {
    const int columns = sqlite3_column_count(vm);
    luaL_checkstack(L, columns, "too many columns");
    for (int i = 0; i < columns; ++i) pushColumn(L, vm, i);
    return columns;
}

int stmt_get_values(lua_State* L) {
    pushValues(L, checkStatement(L, 1)->vm);
    return 1;
}

int stmt_get_named_values(lua_State* L) {
    pushNamedValues(L, checkStatement(L, 1)->vm);
    return 1;
}

int stmt_get_uvalues(lua_State* L) {
    return pushUnpackedValues(L, checkStatement(L, 1)->vm);
}

int stmt_get_names(lua_State* L) {
    sqlite3_stmt* vm = checkStatement(L, 1)->vm;
    const int columns = sqlite3_column_count(vm);
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        lua_pushstring(L, sqlite3_column_name(vm, i));
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int stmt_get_unames(lua_State* L) {
    sqlite3_stmt* vm = checkStatement(L, 1)->vm;
    const int columns = sqlite3_column_count(vm);
    luaL_checkstack(L, columns, "too many columns");
    for (int i = 0; i < columns; ++i) lua_pushstring(L, sqlite3_column_name(vm, i));
    return columns;
}

// ---- row iterators

enum RowShape { kArrayRows, kNamedRows, kUnpackedRows };

// Upvalues: the statement, the shape, and whether the iterator owns (finalises) the statement.
int rowIterator(lua_State* L) {
    Statement* s = toStatement(L, lua_upvalueindex(1));
    const int shape = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2)));
    const bool owned = lua_toboolean(L, lua_upvalueindex(3)) != 0;
    if (s->vm == nullptr) return 0;  // finished, or the statement was closed
    const int code = sqlite3_step(s->vm);
    if (code == SQLITE_ROW) {
        switch (shape) {
            case kArrayRows:
                pushValues(L, s->vm);
                return 1;
            case kNamedRows:
                pushNamedValues(L, s->vm);
                return 1;
            default:
                return pushUnpackedValues(L, s->vm);
        }
    }
    if (code == SQLITE_DONE) {
        if (owned) {
            finalizeStatement(s);
        } else {
            sqlite3_reset(s->vm);
        }
        return 0;
    }
    // The message lives in the connection; copy it before the statement goes.
    sqlite3* db = sqlite3_db_handle(s->vm);
    lua_pushstring(L, sqlite3_errmsg(db));
    if (owned) {
        finalizeStatement(s);
    } else {
        sqlite3_reset(s->vm);
    }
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
        {"isopen", db_isopen},
        {"exec", db_exec},
        {"prepare", db_prepare},
        {"rows", db_rows},
        {"nrows", db_nrows},
        {"urows", db_urows},
        {"errcode", db_errcode},
        {"error_code", db_errcode},
        {"errmsg", db_errmsg},
        {"error_message", db_errmsg},
        {"last_insert_rowid", db_last_insert_rowid},
        {"changes", db_changes},
        {"total_changes", db_total_changes},
        {"busy_timeout", db_busy_timeout},
        {"interrupt", db_interrupt},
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
        {"bind_values", stmt_bind_values},
        {"bind_names", stmt_bind_names},
        {"bind_parameter_count", stmt_bind_parameter_count},
        {"bind_parameter_name", stmt_bind_parameter_name},
        {"columns", stmt_columns},
        {"get_value", stmt_get_value},
        {"get_values", stmt_get_values},
        {"get_named_values", stmt_get_named_values},
        {"get_uvalues", stmt_get_uvalues},
        {"get_name", stmt_get_name},
        {"get_names", stmt_get_names},
        {"get_unames", stmt_get_unames},
        {"get_type", stmt_get_type},
        {"rows", stmt_rows},
        {"nrows", stmt_nrows},
        {"urows", stmt_urows},
        {"__gc", stmt_gc},
        {"__tostring", stmt_tostring},
        {nullptr, nullptr},
    };
    static const luaL_Reg kFunctions[] = {
        {"open", l_open},   {"open_memory", l_open_memory}, {"version", l_version}, {"complete", l_complete},
        {nullptr, nullptr},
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
    };
    registerMetatable(L, kDatabaseMetatable, kDatabaseMethods);
    registerMetatable(L, kStatementMetatable, kStatementMethods);
    lua_newtable(L);
    luaL_register(L, nullptr, kFunctions);
    for (const Constant& c : kConstants) {
        lua_pushinteger(L, c.value);
        lua_setfield(L, -2, c.name);
    }
    return 1;
}
