#pragma once

// A checked downcast for the per-frame paths (drawing bones, placing displays): nodes there are
// almost always exactly the type asked for, and comparing the dynamic type is far cheaper than a
// full dynamic_cast. Anything else (a subclass, another node) takes the dynamic_cast.

#include <typeinfo>

#include "bolt/scene/nodes/Node.h"

namespace studio {

template <class T>
T* nodeAs(bolt::Node* node) {
    if (!node) return nullptr;
    if (typeid(*node) == typeid(T)) return static_cast<T*>(node);
    return dynamic_cast<T*>(node);
}

}  // namespace studio
