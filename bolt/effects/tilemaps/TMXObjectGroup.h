#pragma once

#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {

// One object group of a tile map: a name, an offset in pixels, properties and objects, each object
// a plain map ("name", "type", "gid", "x", "y", "width", "height", its own properties and, for
// polygons and polylines, "points" or "polylinePoints"). Objects are data only; no node is made.
class TMXObjectGroup : public Ref {
public:
    TMXObjectGroup() = default;
    ~TMXObjectGroup() override = default;

    // A copy of the property, or a NONE value.
    Value getProperty(const std::string& name) const;
    // A copy of the first object, in document order, whose "name" reads as exactly this name; an
    // empty map when there is none.
    ValueMap getObject(const std::string& name) const;

    const std::string& getGroupName() const { return _groupName; }
    void setGroupName(const std::string& groupName) { _groupName = groupName; }
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }
    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueVector& getObjects() { return _objects; }
    const ValueVector& getObjects() const { return _objects; }
    void setObjects(const ValueVector& objects) { _objects = objects; }

protected:
    std::string _groupName;
    Vec2 _positionOffset;
    ValueMap _properties;
    ValueVector _objects;
};

}  // namespace bolt
