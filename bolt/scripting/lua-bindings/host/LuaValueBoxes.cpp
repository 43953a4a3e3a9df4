/*
 * Allocates boxes around single script values, each factory returning null instead of throwing
 * when memory runs out, so callers must check the result.
 */
#include "bolt/scripting/lua-bindings/host/LuaValueBoxes.h"

#include <new>

namespace bolt {

__Bool* __Bool::create(bool value) {
    auto* box = new (std::nothrow) __Bool(value);
    // The nothrow allocation may have given null, which must not be dereferenced.
    if (box) box->autorelease();
    return box;
}

__Double* __Double::create(double value) {
    auto* box = new (std::nothrow) __Double(value);
    if (box) box->autorelease();
    return box;
}

__Integer* __Integer::create(int value) {
    auto* box = new (std::nothrow) __Integer(value);
    if (box) box->autorelease();
    return box;
}

}  // namespace bolt
