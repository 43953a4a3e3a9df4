// The hand-written physics functions: point arrays in and out, the world's queries with script
// callbacks, and the contact listener's script handlers.

#include "bolt/scripting/lua-bindings/physics/LuaPhysicsManual.h"

#include <cmath>
#include <memory>
#include <vector>

#include "bolt/physics/PhysicsBody.h"
#include "bolt/physics/PhysicsContact.h"
#include "bolt/physics/PhysicsJoint.h"
#include "bolt/physics/PhysicsShape.h"
#include "bolt/physics/PhysicsWorld.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaGeneratedSupport.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

namespace bolt::lua_physics_manual {
namespace {

using lua_binding::kCountErrorBlankNewline;
using lua_binding::kCountErrorNewlineBlank;
using lua_binding::receiver;

// Index 1 holds the receiver or the class table and is not counted, so argument n of a script call
// sits at stack index n + 1. The checks and index numbers below all rest on this.
int argumentCount(lua_State* L) {
    return lua_gettop(L) - 1;
}

// The stack of the engine installed when a callback runs.
LuaStack* currentStack() {
    LuaEngine* engine = LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

// A point array argument. An empty or malformed table gives no points: nothing is created from it,
// and a table that is no array of points logs the binding's two lines first.
struct PointArray {
    // Frees with delete[], so the converter's array has to come from new[].
    std::unique_ptr<Vec2[]> points;
    int count = 0;
};

// True guarantees at least one point in out. The binding name and line belong to the calling
// function, so the log points there and not at this helper.
bool readPoints(lua_State* L, int index, PointArray* out, const char* bindingName, int line) {
    Vec2* points = nullptr;
    int count = 0;
    if (!luaval_to_Vec2Array(L, index, &points, &count, bindingName)) return false;
    // Ownership is taken before the count is tested, so an array that came with a count of 0 is
    // freed as well.
    out->points.reset(points);
    out->count = count;
    if (!points || count <= 0) {
        lua_binding::logInvalidNativeObject(__FILE__, line, bindingName);
        return false;
    }
    return true;
}

// Leaves one new table on top of the stack, also when count is 0. Each converted point is pushed
// above the table and taken off again by lua_rawseti.
void pushPoints(lua_State* L, const Vec2* points, int count) {
    lua_newtable(L);
    for (int i = 0; i < count; ++i) {
        Vec2_to_luaval(L, points[i]);
        // Lua arrays start at 1, so points[0] goes to index 1.
        lua_rawseti(L, -2, i + 1);
    }
}

// ---- the world ----

int World_getScene(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return luaL_error(L, kCountErrorBlankNewline, "getScene", argc, 0);
    auto* world = receiver<PhysicsWorld>(L, "bt.PhysicsWorld");
    if (!world) return 0;
    // getScene gives a reference, so its address is taken to fit the pointer that the conversion
    // expects.
    object_to_luaval<Scene>(L, "bt.Scene", &world->getScene());
    return 1;
}

// The world as a query callback hands it to the script.
void pushWorld(lua_State* L, PhysicsWorld& world) {
    lua_binding::plain_object_to_luaval(L, "bt.PhysicsWorld", &world);
}

// Runs a query with the script function in argument 2 as its callback. The function's handler id
// lives for the query only.
template <class Query>
int runQuery(lua_State* L, Query&& query) {
    const int handler = toluafix_store_function(L, 2, 0);
    query(handler);
    toluafix_release_function(L, handler);
    // Cuts the stack back to the receiver and returns it, so a script query answers with the world
    // it was called on.
    lua_settop(L, 1);
    return 1;
}

// The script calls world:rayCast(f, start, end), which puts the function at index 2 and the two
// points at 3 and 4.
int World_rayCast(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 3) return luaL_error(L, kCountErrorBlankNewline, "rayCast", argc, 3);
    auto* world = receiver<PhysicsWorld>(L, "bt.PhysicsWorld");
    if (!world) return 0;
    Vec2 start, end;
    if (!luaval_to_Vec2(L, 3, &start, "rayCast") || !luaval_to_Vec2(L, 4, &end, "rayCast")) return 0;
    // Capturing by reference is fine here because runQuery calls the lambda before this function
    // returns. The inner callback takes the handler id by value.
    return runQuery(L, [&](int handler) {
        world->rayCast(
            [handler](PhysicsWorld& w, const PhysicsRayCastInfo& info, void*) {
                LuaStack* stack = currentStack();
                if (!stack) return false;
                // The arguments go onto the engine's own state, from which callHandler takes them.
                // L may be the state of a coroutine, and values pushed there would not reach the
                // handler.
                lua_State* state = stack->getLuaState();
                pushWorld(state, w);
                PhysicsRayCastInfo_to_luaval(state, info);
                // The 2 is the number of values pushed above, world and hit info. Any result other
                // than 0 answers true to the running query.
                return stack->callHandler(handler, 2) != 0;
            },
            start, end, nullptr);
    });
}

// The callback of the rectangle and point queries.
PhysicsQueryRectCallbackFunc shapeCallback(int handler) {
    return [handler](PhysicsWorld& w, PhysicsShape& shape, void*) {
        LuaStack* stack = currentStack();
        if (!stack) return false;
        lua_State* state = stack->getLuaState();
        pushWorld(state, w);
        object_to_luaval<PhysicsShape>(state, "bt.PhysicsShape", &shape);
        return stack->callHandler(handler, 2) != 0;
    };
}

// The script calls world:queryRect(f, rect). The rectangle at index 3 is converted before runQuery
// stores the function.
int World_queryRect(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2) return luaL_error(L, kCountErrorBlankNewline, "queryRect", argc, 2);
    auto* world = receiver<PhysicsWorld>(L, "bt.PhysicsWorld");
    if (!world) return 0;
    Rect rect;
    if (!luaval_to_Rect(L, 3, &rect, "queryRect")) return 0;
    return runQuery(L, [&](int handler) { world->queryRect(shapeCallback(handler), rect, nullptr); });
}

// Same layout as queryRect, with a point at index 3, and the same callback.
int World_queryPoint(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2) return luaL_error(L, kCountErrorBlankNewline, "queryPoint", argc, 2);
    auto* world = receiver<PhysicsWorld>(L, "bt.PhysicsWorld");
    if (!world) return 0;
    Vec2 point;
    if (!luaval_to_Vec2(L, 3, &point, "queryPoint")) return 0;
    return runQuery(L, [&](int handler) { world->queryPoint(shapeCallback(handler), point, nullptr); });
}

// ---- bodies ----

int Body_getJoints(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return luaL_error(L, kCountErrorBlankNewline, "getJoints", argc, 0);
    auto* body = receiver<PhysicsBody>(L, "bt.PhysicsBody");
    if (!body) return 0;
    lua_newtable(L);
    int index = 1;
    for (PhysicsJoint* joint : body->getJoints()) {
        // The index moves on only for a stored joint, so the table has no holes: a, null, b
        // becomes a at 1 and b at 2.
        if (!joint) continue;
        lua_binding::plain_object_to_luaval(L, "bt.PhysicsJoint", joint);
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

// The optional material (argument 3) and offset or border (argument 4) of the point-array
// creators; false when one that is given does not convert.
bool readMaterial(lua_State* L, int argc, PhysicsShapeMaterial* material, const char* name) {
    return argc < 2 || luaval_to_PhysicsMaterial(L, 3, material, name);
}

// Argument 3 sits at index 4, hence the test for fewer than 3. An omitted offset keeps the
// caller's zero vector and counts as success.
bool readOffset(lua_State* L, int argc, Vec2* offset, const char* name) {
    return argc < 3 || luaval_to_Vec2(L, 4, offset, name);
}

// Shares index 4 with the offset; a creator uses one or the other. A value that is no number fails
// without a log line, while a numeric string such as "2.5" is accepted.
bool readBorder(lua_State* L, int argc, float* border) {
    if (argc < 3) return true;
    if (!lua_isnumber(L, 4)) return false;
    *border = static_cast<float>(lua_tonumber(L, 4));
    return true;
}

// Takes points, then an optional material and offset. The script gets no value if any of them
// fails to convert.
int Body_createPolygon(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc < 1 || argc > 3) return luaL_error(L, kCountErrorNewlineBlank, "createPolygon", argc, 2);
    PointArray points;
    // The defaults are in place before the readers run, because these leave the variable untouched
    // for an argument that was not given.
    PhysicsShapeMaterial material = DEFAULT_BODY_MATERIAL;
    Vec2 offset = Vec2::ZERO;
    // The order matters: the points are read first, and a failure there skips the other
    // conversions.
    if (!readPoints(L, 2, &points, "lua_bolt_physics_PhysicsBody_createPolygon", __LINE__) ||
        !readMaterial(L, argc, &material, "createPolygon") || !readOffset(L, argc, &offset, "createPolygon"))
        return 0;
    // The creator gets the point array on loan. PointArray frees it when this function returns, so
    // the body must not keep the pointer.
    object_to_luaval<PhysicsBody>(
        L, "bt.PhysicsBody", PhysicsBody::createPolygon(points.points.get(), points.count, material, offset));
    return 1;
}

// The creator is a template argument, which lets the two edge bodies share the argument handling.
// Any function passed here needs this exact signature, with a border width where the polygon has
// its offset.
template <PhysicsBody* (*Create)(const Vec2*, int, const PhysicsShapeMaterial&, float)>
int createEdgeBody(lua_State* L, const char* name, const char* bindingName, int line) {
    const int argc = argumentCount(L);
    if (argc < 1 || argc > 3) return luaL_error(L, kCountErrorNewlineBlank, name, argc, 2);
    PointArray points;
    PhysicsShapeMaterial material = DEFAULT_BODY_MATERIAL;
    // Used when the script gives fewer than three arguments.
    float border = 1.0f;
    if (!readPoints(L, 2, &points, bindingName, line) || !readMaterial(L, argc, &material, name) ||
        !readBorder(L, argc, &border))
        return 0;
    object_to_luaval<PhysicsBody>(L, "bt.PhysicsBody", Create(points.points.get(), points.count, material, border));
    return 1;
}

// __LINE__ is taken here and handed down, so a log entry names this function's line rather than
// one inside the shared template.
int Body_createEdgePolygon(lua_State* L) {
    return createEdgeBody<&PhysicsBody::createEdgePolygon>(L, "createEdgePolygon",
                                                           "lua_bolt_physics_PhysicsBody_createEdgePolygon", __LINE__);
}

int Body_createEdgeChain(lua_State* L) {
    return createEdgeBody<&PhysicsBody::createEdgeChain>(L, "createEdgeChain",
                                                         "lua_bolt_physics_PhysicsBody_createEdgeChain", __LINE__);
}

// ---- shapes ----

int Shape_recenterPoints(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc < 1 || argc > 2) return luaL_error(L, kCountErrorNewlineBlank, "recenterPoints", argc, 2);
    PointArray points;
    Vec2 center = Vec2::ZERO;
    if (!readPoints(L, 2, &points, "lua_bolt_physics_PhysicsShape_recenterPoints", __LINE__)) return 0;
    // Without a second argument the centre remains the zero vector set above.
    if (argc == 2 && !luaval_to_Vec2(L, 3, &center, "recenterPoints")) return 0;
    PhysicsShape::recenterPoints(points.points.get(), points.count, center);
    pushPoints(L, points.points.get(), points.count);
    return 1;
}

// The odd spelling is the name scripts call, so it has to match the registration at the end of the
// file.
int Shape_getPolyonCenter(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return luaL_error(L, kCountErrorNewlineBlank, "getPolyonCenter", argc, 1);
    PointArray points;
    if (!readPoints(L, 2, &points, "lua_bolt_physics_PhysicsShape_getPolyonCenter", __LINE__)) return 0;
    Vec2_to_luaval(L, PhysicsShape::getPolyonCenter(points.points.get(), points.count));
    return 1;
}

// "getPoints" of a shape class whose points come from getPointsCount and getPoints.
template <class Shape>
int getShapePoints(lua_State* L, const char* scriptType) {
    const int argc = argumentCount(L);
    if (argc != 0) return luaL_error(L, kCountErrorBlankNewline, "getPoints", argc, 0);
    auto* shape = receiver<Shape>(L, scriptType);
    if (!shape) return 0;
    const int count = shape->getPointsCount();
    // getPoints writes into the caller's buffer, so the vector gets its full size first. A count
    // of zero or less gives an empty vector, the call below is skipped and the script receives an
    // empty table.
    std::vector<Vec2> points(count > 0 ? static_cast<size_t>(count) : 0);
    if (!points.empty()) shape->getPoints(points.data());
    pushPoints(L, points.data(), static_cast<int>(points.size()));
    return 1;
}

int ShapeBox_getPoints(lua_State* L) {
    return getShapePoints<PhysicsShapeBox>(L, "bt.PhysicsShapeBox");
}
int ShapePolygon_getPoints(lua_State* L) {
    return getShapePoints<PhysicsShapePolygon>(L, "bt.PhysicsShapePolygon");
}
int ShapeEdgeBox_getPoints(lua_State* L) {
    return getShapePoints<PhysicsShapeEdgeBox>(L, "bt.PhysicsShapeEdgeBox");
}
int ShapeEdgePolygon_getPoints(lua_State* L) {
    return getShapePoints<PhysicsShapeEdgePolygon>(L, "bt.PhysicsShapeEdgePolygon");
}
int ShapeEdgeChain_getPoints(lua_State* L) {
    return getShapePoints<PhysicsShapeEdgeChain>(L, "bt.PhysicsShapeEdgeChain");
}

// Reads its arguments like Body_createPolygon, but an omitted material falls back to the shape
// default and not to the body default.
int ShapePolygon_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc < 1 || argc > 3) return luaL_error(L, kCountErrorNewlineBlank, "create", argc, 2);
    PointArray points;
    PhysicsShapeMaterial material = DEFAULT_SHAPE_MATERIAL;
    Vec2 offset = Vec2::ZERO;
    if (!readPoints(L, 2, &points, "lua_bolt_physics_PhysicsShapePolygon_create", __LINE__) ||
        !readMaterial(L, argc, &material, "create") || !readOffset(L, argc, &offset, "create"))
        return 0;
    object_to_luaval<PhysicsShapePolygon>(
        L, "bt.PhysicsShapePolygon",
        PhysicsShapePolygon::create(points.points.get(), points.count, material, offset));
    return 1;
}

// The counterpart of createEdgeBody for shapes. The class itself is the template argument, and its
// static create must take points, count, material and border.
template <class Shape>
int createEdgeShape(lua_State* L, const char* scriptType, const char* bindingName, int line) {
    const int argc = argumentCount(L);
    if (argc < 1 || argc > 3) return luaL_error(L, kCountErrorNewlineBlank, "create", argc, 2);
    PointArray points;
    PhysicsShapeMaterial material = DEFAULT_SHAPE_MATERIAL;
    float border = 1.0f;
    if (!readPoints(L, 2, &points, bindingName, line) || !readMaterial(L, argc, &material, "create") ||
        !readBorder(L, argc, &border))
        return 0;
    // As with the bodies, the point array is freed on return, so create may use it during the call
    // only.
    object_to_luaval<Shape>(L, scriptType, Shape::create(points.points.get(), points.count, material, border));
    return 1;
}

int ShapeEdgePolygon_create(lua_State* L) {
    return createEdgeShape<PhysicsShapeEdgePolygon>(L, "bt.PhysicsShapeEdgePolygon",
                                                    "lua_bolt_physics_PhysicsShapeEdgePolygon_create", __LINE__);
}

int ShapeEdgeChain_create(lua_State* L) {
    return createEdgeShape<PhysicsShapeEdgeChain>(L, "bt.PhysicsShapeEdgeChain",
                                                  "lua_bolt_physics_PhysicsShapeEdgeChain_create", __LINE__);
}

// Works on a point table alone and needs no shape object. A table without usable points returns no
// value rather than 0.
int ShapePolygon_calculateArea(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return luaL_error(L, kCountErrorNewlineBlank, "calculateArea", argc, 1);
    PointArray points;
    if (!readPoints(L, 2, &points, "lua_bolt_physics_PhysicsShapePolygon_calculateArea", __LINE__)) return 0;
    lua_pushnumber(L, PhysicsShapePolygon::calculateArea(points.points.get(), points.count));
    return 1;
}

int ShapePolygon_calculateMoment(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2) return luaL_error(L, kCountErrorNewlineBlank, "calculateMoment", argc, 2);
    // The mass comes first, so the points sit at index 3 here and not at 2. A mass that is no
    // number ends the call before any array is allocated, and no value is returned.
    if (!lua_isnumber(L, 2)) return 0;
    const float mass = static_cast<float>(lua_tonumber(L, 2));
    PointArray points;
    if (!readPoints(L, 3, &points, "lua_bolt_physics_PhysicsShapePolygon_calculateMoment", __LINE__)) return 0;
    // The offset is fixed at zero: the script has no argument for it.
    lua_pushnumber(L, PhysicsShapePolygon::calculateMoment(mass, points.points.get(), points.count, Vec2::ZERO));
    return 1;
}

// ---- contact listeners ----

using HT = ScriptHandlerMgr::HandlerType;

// Calls the handler with the contact (and a solve record, which lives for this call only: its
// script handle is emptied afterwards). Answers the handler's result.
template <class Record>
int callContactHandler(int handler, PhysicsContact& contact, Record* record, const char* recordType) {
    LuaStack* stack = currentStack();
    if (!stack) return 0;
    lua_State* state = stack->getLuaState();
    // The order of the pushes is the order of the script function's parameters: contact first,
    // then the record.
    stack->pushRefObject(&contact, "bt.PhysicsContact");
    int count = 1;
    if (record) {
        // The post-solve record is const while tolua takes a plain void pointer, so constness is
        // cast away. The same pointer has to be passed to the forget call below.
        tolua_pushusertype(state, const_cast<std::remove_const_t<Record>*>(record), recordType);
        ++count;
    }
    // Kept in a local because the record's handle must still be emptied between the script call
    // and the return.
    const int result = stack->callHandler(handler, count);
    if (record) toluafix_forget_plain_object(state, const_cast<std::remove_const_t<Record>*>(record));
    return result;
}

// Each kind has one callback slot on the listener, so registering the same kind again replaces the
// earlier callback. The handler id is captured by value and stays valid after this function has
// returned.
void setContactCallback(EventListenerPhysicsContact* listener, int kind, int handler) {
    switch (kind) {
        case int(HT::ContactBegin):
            listener->beginHandler = [handler](PhysicsContact& contact) {
                // Begin and pre-solve pass the script's answer on: 0 becomes false, anything else
                // true. The record type named here only fills the template parameter, which a null
                // pointer cannot supply.
                return callContactHandler<PhysicsContactPreSolve>(handler, contact, nullptr, nullptr) != 0;
            };
            break;
        case int(HT::ContactPreSolve):
            listener->preSolveHandler = [handler](PhysicsContact& contact, PhysicsContactPreSolve& solve) {
                return callContactHandler(handler, contact, &solve, "bt.PhysicsContactPreSolve") != 0;
            };
            break;
        case int(HT::ContactPostSolve):
            listener->postSolveHandler = [handler](PhysicsContact& contact, const PhysicsContactPostSolve& solve) {
                // Nothing is returned from post-solve or separate, so the script's result is
                // dropped.
                callContactHandler(handler, contact, &solve, "bt.PhysicsContactPostSolve");
            };
            break;
        case int(HT::ContactSeparate):
            listener->separateHandler = [handler](PhysicsContact& contact) {
                callContactHandler<PhysicsContactPreSolve>(handler, contact, nullptr, nullptr);
            };
            break;
        default:
            break;
    }
}

// listener:registerScriptHandler(f, kind): kind 53 begin, 54 pre-solve, 55 post-solve, 56 separate.
int Listener_registerScriptHandler(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2) return luaL_error(L, lua_binding::kRegisterHandlerCountError, argc, 2);
    auto* listener = receiver<EventListenerPhysicsContact>(L, "bt.EventListenerPhysicsContact");
    if (!listener) return 0;
    const lua_Number number = lua_tonumber(L, 3);
    // The range test comes before the cast because converting a huge double or NaN to int is
    // undefined. Both become 0, which the next line turns away, while a fraction is cut off: 54.9
    // counts as 54.
    const int kind = number >= -1.0e6 && number <= 1.0e6 ? static_cast<int>(number) : 0;
    // Relies on the four contact kinds being consecutive. It stands before the function is stored,
    // so an unknown kind leaves no stored function behind.
    if (kind < int(HT::ContactBegin) || kind > int(HT::ContactSeparate)) return 0;
    const int handler = toluafix_store_function(L, 2, 0);
    // The id goes to two places: the manager files it under the listener's address and kind, and
    // the listener's callback holds its own copy, which is the one used for the call.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<void*>(listener), handler, kind);
    setContactCallback(listener, kind, handler);
    return 0;
}

}  // namespace
}  // namespace bolt::lua_physics_manual

// Declares no class of its own but adds functions and constants to classes by their script names.
// It expects the module table on top of the stack for the last step and leaves no result.
int lua_bolt_open_physics_manual(lua_State* L) {
    using namespace bolt::lua_physics_manual;
    using bolt::lua_binding::installClassConstants;
    using bolt::lua_binding::installClassFunctions;
    static const luaL_Reg body[] = {{"getJoints", Body_getJoints},
                                    {"createPolygon", Body_createPolygon},
                                    {"createEdgeChain", Body_createEdgeChain},
                                    {"createEdgePolygon", Body_createEdgePolygon}};
    installClassFunctions(L, "bt.PhysicsBody", body);
    static const luaL_Reg shape[] = {{"recenterPoints", Shape_recenterPoints},
                                     {"getPolyonCenter", Shape_getPolyonCenter}};
    installClassFunctions(L, "bt.PhysicsShape", shape);
    static const luaL_Reg box[] = {{"getPoints", ShapeBox_getPoints}};
    installClassFunctions(L, "bt.PhysicsShapeBox", box);
    static const luaL_Reg edgeBox[] = {{"getPoints", ShapeEdgeBox_getPoints}};
    installClassFunctions(L, "bt.PhysicsShapeEdgeBox", edgeBox);
    // calculateArea and calculateMoment are called on the class, with no shape behind them, while
    // getPoints needs an object as receiver.
    static const luaL_Reg polygon[] = {{"getPoints", ShapePolygon_getPoints},
                                       {"create", ShapePolygon_create},
                                       {"calculateArea", ShapePolygon_calculateArea},
                                       {"calculateMoment", ShapePolygon_calculateMoment}};
    installClassFunctions(L, "bt.PhysicsShapePolygon", polygon);
    static const luaL_Reg edgePolygon[] = {{"getPoints", ShapeEdgePolygon_getPoints},
                                           {"create", ShapeEdgePolygon_create}};
    installClassFunctions(L, "bt.PhysicsShapeEdgePolygon", edgePolygon);
    static const luaL_Reg edgeChain[] = {{"getPoints", ShapeEdgeChain_getPoints},
                                         {"create", ShapeEdgeChain_create}};
    installClassFunctions(L, "bt.PhysicsShapeEdgeChain", edgeChain);
    static const luaL_Reg world[] = {{"getScene", World_getScene},
                                     {"queryPoint", World_queryPoint},
                                     {"queryRect", World_queryRect},
                                     {"rayCast", World_rayCast}};
    installClassFunctions(L, "bt.PhysicsWorld", world);
    // The values are bits and may be added: shape and contact together are 1 + 4 = 5.
    // DEBUGDRAW_ALL is 1 + 2 + 4 = 7 and must grow with any new flag.
    static const bolt::lua_binding::NamedConstant debugDraw[] = {{"DEBUGDRAW_NONE", 0},
                                                                 {"DEBUGDRAW_SHAPE", 1},
                                                                 {"DEBUGDRAW_JOINT", 2},
                                                                 {"DEBUGDRAW_CONTACT", 4},
                                                                 {"DEBUGDRAW_ALL", 7}};
    installClassConstants(L, "bt.PhysicsWorld", debugDraw);
    static const luaL_Reg listener[] = {{"registerScriptHandler", Listener_registerScriptHandler}};
    installClassFunctions(L, "bt.EventListenerPhysicsContact", listener);
    // Depends on the installs above leaving the stack as they found it. If there is no table on
    // top, the constant is skipped.
    if (lua_istable(L, -1)) {
        // HUGE_VAL is positive infinity with IEEE doubles. lua_setfield takes the value off again,
        // so the table is back on top afterwards.
        lua_pushnumber(L, HUGE_VAL);
        lua_setfield(L, -2, "PHYSICS_INFINITY");
    }
    return 0;
}
