#include "bolt/scripting/lua-bindings/3d/Lua3DManual.h"

#include <new>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "bolt/3d/geometry/AABB.h"
#include "bolt/3d/geometry/OBB.h"
#include "bolt/3d/geometry/Ray.h"
#include "bolt/3d/mesh/Mesh.h"
#include "bolt/3d/sprite/Sprite3D.h"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_3d_auto.hpp"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaGeneratedSupport.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

namespace bolt {
namespace lua_3d_manual {

using lua_binding::kCountErrorBlankNewline;

constexpr const char* kAABBType = "bt.AABB";
constexpr const char* kOBBType = "bt.OBB";
constexpr const char* kRayType = "bt.Ray";
// Point tables a script hands in are read up to this many; a longer table is refused rather than
// copied whole.
constexpr size_t kMaxPoints = 65536;

int argumentCount(lua_State* L) {
    return lua_gettop(L) - 1;
}

// Raised after every C++ object of the binding is out of scope: luaL_error does not return.
int wrongCount(lua_State* L, const char* name, int argc, int expected) {
    return luaL_error(L, kCountErrorBlankNewline, name, argc, expected);
}

// A value owned by the script: collected with its userdata.
template <class T>
int pushOwned(lua_State* L, T* value, const char* type) {
    if (!value) return 0;
    tolua_pushusertype(L, static_cast<void*>(value), type);
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

template <class T>
const char* scriptTypeOf();
template <>
const char* scriptTypeOf<AABB>() {
    return kAABBType;
}
template <>
const char* scriptTypeOf<OBB>() {
    return kOBBType;
}
template <>
const char* scriptTypeOf<Ray>() {
    return kRayType;
}

// The class's collector, installed behind the binding's guarded collector (toluafix_cclass): that
// runs it only for a value of this very class that the interpreter still owns, once, and empties
// the userdata afterwards, whether the garbage collector or a script calling `box[".collector"]`
// reaches it.
template <class T>
int collect(lua_State* L) {
    delete static_cast<T*>(*static_cast<void**>(lua_touserdata(L, 1)));
    return 0;
}

// The point tables {x, y, z} of an array table, entries 1 to its length; false for anything but
// a table or a table of more than kMaxPoints entries. Entries that are not tables read as the
// origin when `zeroForOthers`, and are left out otherwise.
bool pointsOf(lua_State* L, int lo, bool zeroForOthers, std::vector<Vec3>* points) {
    if (!lua_istable(L, lo)) return false;
    const size_t n = lua_objlen(L, lo);
    if (n > kMaxPoints) return false;
    points->reserve(n);
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, lo, static_cast<int>(i));
        Vec3 point;
        if (luaval_to_Vec3(L, -1, &point))
            points->push_back(point);
        else if (zeroForOthers)
            points->push_back(Vec3());
        lua_pop(L, 1);
    }
    return true;
}

// A new array table of the points as tables {x, y, z}.
void pushPoints(lua_State* L, const Vec3* points, size_t count) {
    lua_createtable(L, static_cast<int>(count), 0);
    for (size_t i = 0; i < count; ++i) {
        Vec3_to_luaval(L, points[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

template <class T>
T* self(lua_State* L, const char* type) {
    return lua_binding::receiver<T>(L, type);
}

// The value a method runs on, looked up again once its table arguments are read: reading them runs
// the tables' metamethods, and one of those may have collected that very value (its class's
// collector is a field any script can call). Null then, as for any emptied value.
template <class T>
T* selfAfterArguments(lua_State* L) {
    return self<T>(L, scriptTypeOf<T>());
}

// Script fields: reading gives a new table {x, y, z}; writing one table converts it, anything else
// changes nothing.
// The accessors are fields of the class too, callable with any value: they test their receiver.
template <class T, Vec3 T::*Field>
int getField(lua_State* L) {
    T* value = self<T>(L, scriptTypeOf<T>());
    if (!value) return 0;
    Vec3_to_luaval(L, value->*Field);
    return 1;
}

template <class T, Vec3 T::*Field>
int setField(lua_State* L) {
    if (!self<T>(L, scriptTypeOf<T>()) || lua_gettop(L) != 2) return 0;
    Vec3 v;
    if (!luaval_to_Vec3(L, 2, &v)) return 0;
    if (T* value = selfAfterArguments<T>(L)) value->*Field = v;
    return 0;
}

// ---- bt.AABB ----

int AABB_new(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc == 0) return pushOwned(L, new (std::nothrow) AABB(), kAABBType);
    if (argc == 2) {
        Vec3 min, max;
        if (luaval_to_Vec3(L, 2, &min) && luaval_to_Vec3(L, 3, &max))
            return pushOwned(L, new (std::nothrow) AABB(min, max), kAABBType);
    }
    return wrongCount(L, "bt.AABB:AABB", argc, 0);
}

int AABB_reset(lua_State* L) {
    const int argc = argumentCount(L);
    AABB* box = self<AABB>(L, kAABBType);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.AABB:reset");
    if (argc != 0) return wrongCount(L, "bt.AABB:reset", argc, 0);
    box->reset();
    lua_settop(L, 1);
    return 1;
}

int AABB_set(lua_State* L) {
    const int argc = argumentCount(L);
    AABB* box = self<AABB>(L, kAABBType);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.AABB:set");
    if (argc != 2) return wrongCount(L, "bt.AABB:set", argc, 2);
    Vec3 min, max;
    if (!luaval_to_Vec3(L, 2, &min) || !luaval_to_Vec3(L, 3, &max)) return 0;
    box = selfAfterArguments<AABB>(L);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.AABB:set");
    box->set(min, max);
    return 0;
}

int AABB_transform(lua_State* L) {
    const int argc = argumentCount(L);
    AABB* box = self<AABB>(L, kAABBType);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.AABB:transform");
    if (argc != 1) return wrongCount(L, "bt.AABB:transform", argc, 1);
    Mat4 m;
    if (!luaval_to_Mat4(L, 2, &m)) return 0;
    box = selfAfterArguments<AABB>(L);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.AABB:transform");
    box->transform(m);
    return 0;
}

int AABB_getCenter(lua_State* L) {
    const int argc = argumentCount(L);
    AABB* box = self<AABB>(L, kAABBType);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.AABB:getCenter");
    if (argc != 0) return wrongCount(L, "bt.AABB:getCenter", argc, 0);
    Vec3_to_luaval(L, box->getCenter());
    return 1;
}

int AABB_isEmpty(lua_State* L) {
    const int argc = argumentCount(L);
    AABB* box = self<AABB>(L, kAABBType);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.AABB:isEmpty");
    if (argc != 0) return wrongCount(L, "bt.AABB:isEmpty", argc, 0);
    lua_pushboolean(L, box->isEmpty());
    return 1;
}

// The eight corners as a new array of point tables (an argument, kept for older scripts that
// passed a place to write them, is not written through).
int AABB_getCorners(lua_State* L) {
    const int argc = argumentCount(L);
    AABB* box = self<AABB>(L, kAABBType);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.AABB:getCorners");
    if (argc > 1) return wrongCount(L, "bt.AABB:getCorners", argc, 1);
    Vec3 corners[8];
    box->getCorners(corners);
    pushPoints(L, corners, 8);
    return 1;
}

// Grows the box by an array of point tables, the first count of them when a count is given.
int AABB_updateMinMax(lua_State* L) {
    const int argc = argumentCount(L);
    AABB* box = self<AABB>(L, kAABBType);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.AABB:updateMinMax");
    if (argc != 1 && argc != 2) return wrongCount(L, "bt.AABB:updateMinMax", argc, 2);
    // The points in a scope of their own: the error for a collected box is raised after it.
    bool collected = false;
    {
        std::vector<Vec3> points;
        if (!pointsOf(L, 2, false, &points)) return 0;
        size_t count = points.size();
        if (argc == 2) {
            int wanted = 0;
            if (!luaval_to_Int(L, 3, &wanted)) return 0;
            if (wanted < 0) wanted = 0;
            if (static_cast<size_t>(wanted) < count) count = static_cast<size_t>(wanted);
        }
        box = selfAfterArguments<AABB>(L);
        if (box)
            box->updateMinMax(points.data(), static_cast<int>(count));
        else
            collected = true;
    }
    if (collected) return lua_binding::raiseInvalidSelf(L, "bt.AABB:updateMinMax");
    return 0;
}

int AABB_containPoint(lua_State* L) {
    const int argc = argumentCount(L);
    AABB* box = self<AABB>(L, kAABBType);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.AABB:containPoint");
    if (argc != 1) return wrongCount(L, "bt.AABB:containPoint", argc, 1);
    Vec3 point;
    if (!luaval_to_Vec3(L, 2, &point)) return 0;
    box = selfAfterArguments<AABB>(L);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.AABB:containPoint");
    lua_pushboolean(L, box->containPoint(point));
    return 1;
}

// ---- bt.OBB ----

int OBB_new(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc == 0) return pushOwned(L, new (std::nothrow) OBB(), kOBBType);
    if (argc == 1) {
        tolua_Error err;
        if (tolua_isusertype(L, 2, kAABBType, 0, &err)) {
            if (auto* box = static_cast<AABB*>(tolua_tousertype(L, 2, nullptr)))
                return pushOwned(L, new (std::nothrow) OBB(*box), kOBBType);
        }
    }
    if (argc == 1 || argc == 2) {
        // A box fitted to an array of point tables (the first count of them when given).
        std::vector<Vec3> points;
        if (pointsOf(L, 2, false, &points)) {
            size_t count = points.size();
            int wanted = 0;
            if (argc == 1 || luaval_to_Int(L, 3, &wanted)) {
                if (argc == 2 && wanted >= 0 && static_cast<size_t>(wanted) < count) count = static_cast<size_t>(wanted);
                if (argc == 2 && wanted < 0) count = 0;
                return pushOwned(L, new (std::nothrow) OBB(points.data(), static_cast<int>(count)), kOBBType);
            }
        }
    }
    return wrongCount(L, "bt.OBB:OBB", argc, 2);
}

int OBB_reset(lua_State* L) {
    const int argc = argumentCount(L);
    OBB* box = self<OBB>(L, kOBBType);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.OBB:reset");
    if (argc != 0) return wrongCount(L, "bt.OBB:reset", argc, 0);
    box->reset();
    lua_settop(L, 1);
    return 1;
}

int OBB_set(lua_State* L) {
    const int argc = argumentCount(L);
    OBB* box = self<OBB>(L, kOBBType);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.OBB:set");
    if (argc != 5) return wrongCount(L, "bt.OBB:set", argc, 5);
    Vec3 v[5];
    for (int i = 0; i < 5; ++i)
        if (!luaval_to_Vec3(L, 2 + i, &v[i])) return 0;
    box = selfAfterArguments<OBB>(L);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.OBB:set");
    box->set(v[0], v[1], v[2], v[3], v[4]);
    return 0;
}

int OBB_transform(lua_State* L) {
    const int argc = argumentCount(L);
    OBB* box = self<OBB>(L, kOBBType);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.OBB:transform");
    if (argc != 1) return wrongCount(L, "bt.OBB:transform", argc, 1);
    Mat4 m;
    if (!luaval_to_Mat4(L, 2, &m)) return 0;
    box = selfAfterArguments<OBB>(L);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.OBB:transform");
    box->transform(m);
    return 0;
}

int OBB_containPoint(lua_State* L) {
    const int argc = argumentCount(L);
    OBB* box = self<OBB>(L, kOBBType);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.OBB:containPoint");
    if (argc != 1) return wrongCount(L, "bt.OBB:containPoint", argc, 1);
    Vec3 point;
    if (!luaval_to_Vec3(L, 2, &point)) return 0;
    box = selfAfterArguments<OBB>(L);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.OBB:containPoint");
    lua_pushboolean(L, box->containPoint(point));
    return 1;
}

int OBB_intersects(lua_State* L) {
    const int argc = argumentCount(L);
    OBB* box = self<OBB>(L, kOBBType);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.OBB:intersects");
    if (argc != 1) return wrongCount(L, "bt.OBB:intersects", argc, 1);
    tolua_Error err;
    if (!tolua_isusertype(L, 2, kOBBType, 0, &err)) return 0;
    auto* other = static_cast<OBB*>(tolua_tousertype(L, 2, nullptr));
    if (!other) return 0;
    lua_pushboolean(L, box->intersects(*other));
    return 1;
}

// The corners as a new array of point tables: without an argument the eight corners; with an
// array table of n entries, n points (at least eight) whose first eight are the corners and whose
// others are the given entries (an entry that is not a point table reads as the origin).
int OBB_getCorners(lua_State* L) {
    const int argc = argumentCount(L);
    OBB* box = self<OBB>(L, kOBBType);
    if (!box) return lua_binding::raiseInvalidSelf(L, "bt.OBB:getCorners");
    if (argc > 1) return wrongCount(L, "bt.OBB:getCorners", argc, 1);
    if (argc == 1 && lua_istable(L, 2) && lua_objlen(L, 2) == 0) return luaL_error(L, "Table's len equal 0");
    // The points in a scope of their own: the error for a collected box is raised after it.
    bool collected = false;
    {
        std::vector<Vec3> points;
        if (argc == 1 && !pointsOf(L, 2, true, &points)) return 0;
        box = selfAfterArguments<OBB>(L);
        if (box) {
            if (points.size() < 8) points.resize(8);
            box->getCorners(points.data());
            pushPoints(L, points.data(), points.size());
        } else {
            collected = true;
        }
    }
    if (collected) return lua_binding::raiseInvalidSelf(L, "bt.OBB:getCorners");
    return 1;
}

// ---- bt.Ray ----

int Ray_new(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc == 0) return pushOwned(L, new (std::nothrow) Ray(), kRayType);
    if (argc == 2) {
        Vec3 origin, direction;
        if (luaval_to_Vec3(L, 2, &origin) && luaval_to_Vec3(L, 3, &direction))
            return pushOwned(L, new (std::nothrow) Ray(origin, direction), kRayType);
    }
    return wrongCount(L, "bt.Ray:Ray", argc, 0);
}

int Ray_set(lua_State* L) {
    const int argc = argumentCount(L);
    Ray* ray = self<Ray>(L, kRayType);
    if (!ray) return lua_binding::raiseInvalidSelf(L, "bt.Ray:set");
    if (argc != 2) return wrongCount(L, "bt.Ray:set", argc, 2);
    Vec3 origin, direction;
    if (!luaval_to_Vec3(L, 2, &origin) || !luaval_to_Vec3(L, 3, &direction)) return 0;
    ray = selfAfterArguments<Ray>(L);
    if (!ray) return lua_binding::raiseInvalidSelf(L, "bt.Ray:set");
    ray->set(origin, direction);
    return 0;
}

int Ray_transform(lua_State* L) {
    const int argc = argumentCount(L);
    Ray* ray = self<Ray>(L, kRayType);
    if (!ray) return lua_binding::raiseInvalidSelf(L, "bt.Ray:transform");
    if (argc != 1) return wrongCount(L, "bt.Ray:transform", argc, 1);
    Mat4 m;
    if (!luaval_to_Mat4(L, 2, &m)) return 0;
    ray = selfAfterArguments<Ray>(L);
    if (!ray) return lua_binding::raiseInvalidSelf(L, "bt.Ray:transform");
    ray->transform(m);
    return 0;
}

// With a "bt.OBB" or a "bt.AABB": whether the ray hits it, and the distance to the hit (0 for a
// miss, none for a ray that starts inside).
int Ray_intersects(lua_State* L) {
    const int argc = argumentCount(L);
    Ray* ray = self<Ray>(L, kRayType);
    if (!ray) return lua_binding::raiseInvalidSelf(L, "bt.Ray:intersects");
    if (argc != 1) return wrongCount(L, "bt.Ray:intersects", argc, 1);
    tolua_Error err;
    float distance = -1.0f;
    bool hit = false;
    if (tolua_isusertype(L, 2, kOBBType, 0, &err)) {
        auto* box = static_cast<OBB*>(tolua_tousertype(L, 2, nullptr));
        if (!box) return 0;
        hit = ray->intersects(*box, &distance);
    } else if (tolua_isusertype(L, 2, kAABBType, 0, &err)) {
        auto* box = static_cast<AABB*>(tolua_tousertype(L, 2, nullptr));
        if (!box) return 0;
        hit = ray->intersects(*box, &distance);
    } else {
        return 0;
    }
    lua_pushboolean(L, hit);
    if (distance < 0.0f) return 1;
    lua_pushnumber(L, distance);
    return 2;
}

// ---- bt.Sprite3D and bt.Mesh ----

// (src, dst) as two numbers; any other call is the generated form, which takes one table.
int Sprite3D_setBlendFunc(lua_State* L) {
    tolua_Error err;
    if (argumentCount(L) == 2 && tolua_isusertype(L, 1, "bt.Sprite3D", 0, &err)) {
        auto* sprite = lua_binding::receiver<Sprite3D>(L, "bt.Sprite3D");
        if (!sprite) return lua_binding::raiseInvalidSelf(L, "bt.Sprite3D:setBlendFunc");
        int src = 0;
        int dst = 0;
        if (!luaval_to_Int(L, 2, &src, "bt.Sprite3D:setBlendFunc") ||
            !luaval_to_Int(L, 3, &dst, "bt.Sprite3D:setBlendFunc"))
            return 0;
        sprite->setBlendFunc(BlendFunc{static_cast<GLenum>(src), static_cast<GLenum>(dst)});
        lua_settop(L, 1);
        return 1;
    }
    return lua_bolt_3d_Sprite3D_setBlendFunc(L);
}

// The box as a "bt.AABB" the script owns: a copy, so that it may outlive the sprite or mesh and
// never changes under the script's hands.
template <class T>
int getBoxCopy(lua_State* L, const char* type, const char* name) {
    T* owner = lua_binding::receiver<T>(L, type);
    if (!owner) return lua_binding::raiseInvalidSelf(L, name);
    const int argc = argumentCount(L);
    if (argc != 0) return wrongCount(L, name, argc, 0);
    return pushOwned(L, new (std::nothrow) AABB(owner->getAABB()), kAABBType);
}

int Sprite3D_getAABB(lua_State* L) {
    return getBoxCopy<Sprite3D>(L, "bt.Sprite3D", "bt.Sprite3D:getAABB");
}

int Mesh_getAABB(lua_State* L) {
    return getBoxCopy<Mesh>(L, "bt.Mesh", "bt.Mesh:getAABB");
}

// (model path, [texture path,] function): loads the model on the file worker and calls the
// function once with the sprite, or with nil when the model cannot be read. The class is returned.
int Sprite3D_createAsync(lua_State* L) {
    const int argc = argumentCount(L);
    // The paths live in a scope of their own and the error is raised after it: the interpreter
    // unwinds by longjmp, which would skip their destructors and leak what they hold.
    bool started = false;
    // The argument that is not what it should be, and what it should be.
    int refusedAt = 0;
    const char* wanted = nullptr;
    {
        std::string modelPath;
        std::string texturePath;
        tolua_Error err;
        if (argc != 2 && argc != 3) {
        } else if (!luaval_to_String(L, 2, &modelPath, "bt.Sprite3D:createAsync")) {
            refusedAt = 2;
            wanted = "string (the model's path)";
        } else if (argc == 3 && !luaval_to_String(L, 3, &texturePath, "bt.Sprite3D:createAsync")) {
            refusedAt = 3;
            wanted = "string (the texture's path)";
        } else if (!toluafix_check_function(L, argc + 1, "LUA_FUNCTION", 0, &err)) {
            refusedAt = argc + 1;
            wanted = "function";
        } else {
            const int handler = toluafix_store_function(L, argc + 1, 0);
            auto callback = [origin = LuaCallbackOrigin(L), handler](Sprite3D* sprite, void*) {
                LuaStack* stack = origin.liveStack();
                if (!stack) return;
                if (sprite)
                    stack->pushRefObject(sprite, "bt.Sprite3D");
                else
                    stack->pushNil();
                stack->callHandler(handler, 1);
                // Each load calls back once: the function is not needed after that.
                if (LuaEngine* engine = LuaEngine::peekInstance()) engine->releaseScriptHandler(handler);
            };
            if (argc == 3)
                Sprite3D::createAsync(modelPath, texturePath, callback, nullptr);
            else
                Sprite3D::createAsync(modelPath, callback, nullptr);
            started = true;
        }
    }
    if (refusedAt != 0) return lua_binding::raiseArgumentTypeError(L, "bt.Sprite3D:createAsync", refusedAt, wanted);
    if (!started) return luaL_error(L, lua_binding::kCountErrorPlain, "bt.Sprite3D:createAsync", argc, 3);
    lua_settop(L, 1);
    return 1;
}

// tolua_function, in the frame of hand-written functions.
void setValueFunction(lua_State* L, const char* name, lua_CFunction function) {
    lua_pushstring(L, name);
    lua_binding::pushHandWrittenFunction(L, function);
    lua_rawset(L, -3);
}

template <class T>
void openValueClass(lua_State* L, const char* name, const char* type) {
    toluafix_cclass(L, name, type, "", collect<T>);
}

}  // namespace lua_3d_manual
}  // namespace bolt

int lua_bolt_open_3d_manual(lua_State* L) {
    if (!L) return 0;
    using namespace bolt;
    using namespace bolt::lua_3d_manual;
    static const luaL_Reg spriteFunctions[] = {
        {"setBlendFunc", Sprite3D_setBlendFunc},
        {"getAABB", Sprite3D_getAABB},
        {"createAsync", Sprite3D_createAsync},
    };
    lua_binding::installClassFunctions(L, "bt.Sprite3D", spriteFunctions);
    static const luaL_Reg meshFunctions[] = {
        {"getAABB", Mesh_getAABB},
    };
    lua_binding::installClassFunctions(L, "bt.Mesh", meshFunctions);

    tolua_module(L, "bt", 0);
    tolua_beginmodule(L, "bt");
    tolua_usertype(L, kAABBType);
    tolua_usertype(L, kOBBType);
    tolua_usertype(L, kRayType);

    // Plain values the script owns, no engine objects: their functions hold nothing, but run in the
    // frame of hand-written functions all the same, which raises an error that a metamethod of a
    // point or matrix table raised while it was read.
    openValueClass<AABB>(L, "AABB", kAABBType);
    tolua_beginmodule(L, "AABB");
    tolua_variable(L, "_min", (getField<AABB, &AABB::_min>), (setField<AABB, &AABB::_min>));
    tolua_variable(L, "_max", (getField<AABB, &AABB::_max>), (setField<AABB, &AABB::_max>));
    setValueFunction(L, "new", AABB_new);
    setValueFunction(L, "reset", AABB_reset);
    setValueFunction(L, "set", AABB_set);
    setValueFunction(L, "transform", AABB_transform);
    setValueFunction(L, "getCenter", AABB_getCenter);
    setValueFunction(L, "isEmpty", AABB_isEmpty);
    setValueFunction(L, "getCorners", AABB_getCorners);
    setValueFunction(L, "updateMinMax", AABB_updateMinMax);
    setValueFunction(L, "containPoint", AABB_containPoint);
    tolua_endmodule(L);
    registerScriptTypeName<AABB>("AABB", kAABBType);

    openValueClass<OBB>(L, "OBB", kOBBType);
    tolua_beginmodule(L, "OBB");
    tolua_variable(L, "_center", (getField<OBB, &OBB::_center>), (setField<OBB, &OBB::_center>));
    tolua_variable(L, "_xAxis", (getField<OBB, &OBB::_xAxis>), (setField<OBB, &OBB::_xAxis>));
    tolua_variable(L, "_yAxis", (getField<OBB, &OBB::_yAxis>), (setField<OBB, &OBB::_yAxis>));
    tolua_variable(L, "_zAxis", (getField<OBB, &OBB::_zAxis>), (setField<OBB, &OBB::_zAxis>));
    tolua_variable(L, "_extents", (getField<OBB, &OBB::_extents>), (setField<OBB, &OBB::_extents>));
    setValueFunction(L, "new", OBB_new);
    setValueFunction(L, "reset", OBB_reset);
    setValueFunction(L, "set", OBB_set);
    setValueFunction(L, "transform", OBB_transform);
    setValueFunction(L, "containPoint", OBB_containPoint);
    setValueFunction(L, "intersects", OBB_intersects);
    setValueFunction(L, "getCorners", OBB_getCorners);
    tolua_endmodule(L);
    registerScriptTypeName<OBB>("OBB", kOBBType);

    openValueClass<Ray>(L, "Ray", kRayType);
    tolua_beginmodule(L, "Ray");
    tolua_variable(L, "_origin", (getField<Ray, &Ray::_origin>), (setField<Ray, &Ray::_origin>));
    tolua_variable(L, "_direction", (getField<Ray, &Ray::_direction>), (setField<Ray, &Ray::_direction>));
    setValueFunction(L, "new", Ray_new);
    setValueFunction(L, "set", Ray_set);
    setValueFunction(L, "transform", Ray_transform);
    setValueFunction(L, "intersects", Ray_intersects);
    tolua_endmodule(L);
    registerScriptTypeName<Ray>("Ray", kRayType);

    tolua_endmodule(L);
    return 0;
}

int lua_bolt_open_3d_module(lua_State* L) {
    return bolt::lua_binding::openModule(L, {lua_bolt_bind_3d, lua_bolt_open_3d_manual});
}
