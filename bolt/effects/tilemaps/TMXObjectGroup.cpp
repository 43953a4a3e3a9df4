/*
 * Looks up one object group's data by name: a property by its map key, an object by a linear scan
 * that passes over entries without a "name".
 */
#include "bolt/effects/tilemaps/TMXObjectGroup.h"

namespace bolt {

Value TMXObjectGroup::getProperty(const std::string& name) const {
    auto it = _properties.find(name);
    return it == _properties.end() ? Value() : it->second;
}

ValueMap TMXObjectGroup::getObject(const std::string& name) const {
    for (const Value& object : _objects) {
        const ValueMap& map = object.asValueMap();
        auto it = map.find("name");
        if (it != map.end() && it->second.asString() == name) return map;
    }
    return ValueMap();
}

}  // namespace bolt
