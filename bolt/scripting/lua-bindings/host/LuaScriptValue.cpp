/*
 * Builds, copies and frees a value that carries one of several kinds between native code and
 * scripts. The factories set the kind and fill the matching payload member; strings, maps and
 * lists are held as heap copies of their own, and an object is held by a retain. The copy
 * constructor and assignment go through copyFrom, while the destructor and assignment go through
 * reset, so the kind must match the payload whenever either of them runs.
 */
#include "bolt/scripting/lua-bindings/host/LuaStack.h"

namespace bolt {

LuaScriptValue LuaScriptValue::fromInt(int value) {
    LuaScriptValue v;
    v._kind = kInteger;
    v._payload.intValue = value;
    return v;
}

LuaScriptValue LuaScriptValue::fromFloat(float value) {
    LuaScriptValue v;
    v._kind = kFloat;
    v._payload.floatValue = value;
    return v;
}

LuaScriptValue LuaScriptValue::fromBoolean(bool value) {
    LuaScriptValue v;
    v._kind = kBoolean;
    v._payload.booleanValue = value;
    return v;
}

LuaScriptValue LuaScriptValue::fromString(const char* text) {
    return fromString(std::string(text ? text : ""));
}

LuaScriptValue LuaScriptValue::fromString(const std::string& text) {
    LuaScriptValue v;
    v._kind = kString;
    v._payload.stringValue = new std::string(text);
    return v;
}

LuaScriptValue LuaScriptValue::fromMap(const LuaScriptValueMap& map) {
    LuaScriptValue v;
    v._kind = kMap;
    v._payload.mapValue = new LuaScriptValueMap(map);
    return v;
}

LuaScriptValue LuaScriptValue::fromList(const LuaScriptValueList& list) {
    LuaScriptValue v;
    v._kind = kList;
    v._payload.listValue = new LuaScriptValueList(list);
    return v;
}

// The retain here is paired with the release in reset. A null object is kept as an object value
// without a retain, and a null type name is stored as an empty one.
LuaScriptValue LuaScriptValue::fromObject(Ref* object, const char* objectTypeName) {
    LuaScriptValue v;
    v._kind = kObject;
    v._payload.objectValue = object;
    if (object) object->retain();
    v._objectTypeName = new std::string(objectTypeName ? objectTypeName : "");
    return v;
}

LuaScriptValue::LuaScriptValue(const LuaScriptValue& other) {
    _payload.intValue = 0;
    copyFrom(other);
}

LuaScriptValue& LuaScriptValue::operator=(const LuaScriptValue& other) {
    if (this != &other) {
        // Copy first: the other value may live inside the container this one is about to free.
        LuaScriptValue copy(other);
        reset();
        _kind = copy._kind;
        _payload = copy._payload;
        _objectTypeName = copy._objectTypeName;
        // The payload and the type name now belong to this value. Turning the copy into a plain
        // integer keeps its destructor from freeing them a second time.
        copy._kind = kInteger;
        copy._payload.intValue = 0;
        copy._objectTypeName = nullptr;
    }
    return *this;
}

LuaScriptValue::~LuaScriptValue() {
    reset();
}

// Overwrites the payload without freeing what it held, so the target must own nothing yet. A map
// or list copies its elements through their own copy constructors, so nested values are duplicated
// too.
void LuaScriptValue::copyFrom(const LuaScriptValue& other) {
    _kind = other._kind;
    switch (other._kind) {
        case kString:
            _payload.stringValue = new std::string(*other._payload.stringValue);
            break;
        case kMap:
            _payload.mapValue = new LuaScriptValueMap(*other._payload.mapValue);
            break;
        case kList:
            _payload.listValue = new LuaScriptValueList(*other._payload.listValue);
            break;
        case kObject:
            _payload.objectValue = other._payload.objectValue;
            if (_payload.objectValue) _payload.objectValue->retain();
            _objectTypeName = other._objectTypeName ? new std::string(*other._objectTypeName) : nullptr;
            break;
        default:
            _payload = other._payload;
    }
}

// Leaves the value as integer 0, so a second call finds nothing to free.
void LuaScriptValue::reset() {
    switch (_kind) {
        case kString:
            delete _payload.stringValue;
            break;
        case kMap:
            delete _payload.mapValue;
            break;
        case kList:
            delete _payload.listValue;
            break;
        case kObject:
            if (_payload.objectValue) _payload.objectValue->release();
            delete _objectTypeName;
            _objectTypeName = nullptr;
            break;
        default:
            break;
    }
    _kind = kInteger;
    _payload.intValue = 0;
}

}  // namespace bolt
