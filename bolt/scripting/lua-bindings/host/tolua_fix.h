#pragma once

// Object references and handler ids between native code and scripts, next to tolua++.

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#define TOLUA_REFID_PTR_MAPPING "toluafix_refid_ptr_mapping"
#define TOLUA_REFID_TYPE_MAPPING "toluafix_refid_type_mapping"
#define TOLUA_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"
#define TOLUA_VALUE_ROOT "tolua_value_root"
#define TOLUA_SCRIPT_REFERENCES "toluafix_script_references"

// Creates the three id tables, the value-root table and the script-reference table in the registry,
// and guards the collection event of the classes registered after it (right after tolua_open).
void toluafix_open(lua_State* L);
void toluafix_create_registry_tables(lua_State* L);

// The script type name registered for the object's most derived class, else the default.
const char* toluafix_script_type_name(void* object, const char* defaultTypeName);

// Pushes one userdata for the object (the same one on every push while the object lives).
// 0, or -1 with nil pushed when the object or the handle address is null.
int toluafix_push_object(lua_State* L, int refid, int* p_refid, void* ptr, const char* type);
// Empties the object's userdata: 0 when emptied, -1, -2 or -3 otherwise.
int toluafix_forget_object(lua_State* L, int refid);
// The same for an object that is not reference counted (pushed by tolua++ without an id): empties
// the userdata of that address in tolua++'s boxes, whichever type it was pushed as, and drops the
// fields scripts stored on it. Answers how many userdata were emptied.
int toluafix_forget_plain_object(lua_State* L, void* ptr);

// The references an interpreter's scripts hold on an engine object, so that scripts keep retain
// and release without being able to release a reference the engine holds: a retain from a script
// adds one, as does a reference the engine hands to a script (an array element removed without
// release); a release or autorelease from a script must take one. The count goes with the object
// when it dies (toluafix_forget_object).
void toluafix_add_script_reference(lua_State* L, void* ptr);
// Takes one of the scripts' references: false, and nothing changes, when they hold none.
bool toluafix_take_script_reference(lua_State* L, void* ptr);

// Registers a class as tolua_cclass does. Its collector (which frees the object) is reached as a
// field of the class (".collector", "__gc") by scripts as well as by the garbage collector, so it
// is installed behind a guard: it runs only on a userdata of this very class holding an object the
// interpreter owns (tolua_register_gc), once; then the userdata is emptied, so later calls through
// it find no object. Every class with a collector registers through this.
void toluafix_cclass(lua_State* L, const char* lname, const char* name, const char* base,
                     lua_CFunction collector);
// Installs `collector` behind that same guard as the ".collector" of a class registered already (a
// generated class whose objects scripts may also own).
void toluafix_set_collector(lua_State* L, const char* name, lua_CFunction collector);
// Makes the collection event ("__gc") of every class registered from now on refuse what is not one
// of tolua++'s userdata (tolua++'s reads any argument as one). toluafix_open does it.
void toluafix_guard_collection_event(lua_State* L);

// tolua++'s push that also keeps the userdata alive in "tolua_value_root" until the object dies.
void toluafix_pushusertype_rooted(lua_State* L, void* value, const char* type);

// A new handler id for the function at the index; 0 when no function is there.
int toluafix_store_function(lua_State* L, int lo, int def);
void toluafix_push_function(lua_State* L, int refid);
void toluafix_release_function(lua_State* L, int refid);
// The handler id counter, for tests and diagnostics.
int toluafix_last_function_id();

int toluafix_check_function(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
int toluafix_table_argument(lua_State* L, int lo, int def);

// tolua++ answers a write to a class table (bt.Node.EventDispatcher = f) by calling the write
// handler of the class's grandparent with the same table, which does the same again until the C
// stack runs out. This gives every class registered so far a write handler that stores such a
// write in the class table itself (through a class variable's setter when the class or a base
// class has one); writes to objects go to tolua++'s handler as before. Call it after registering
// classes; calling it again is harmless.
void toluafix_fix_class_writes(lua_State* L);
// Gives every class registered so far a read handler for objects that answers as tolua++'s does but
// finds a method without hashing strings or parsing the name as a number on each class of the
// chain (a method call reads its method through this handler). Call it after registering classes,
// with toluafix_fix_class_writes; calling it again is harmless.
void toluafix_speed_class_reads(lua_State* L);

// Prints the stack to standard output (debug aid).
void toluafix_stack_dump(lua_State* L, const char* label);
