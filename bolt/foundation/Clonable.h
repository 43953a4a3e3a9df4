#pragma once

namespace bolt {

// Objects that can copy themselves: actions, the legacy containers, point arrays, sprite frames and
// animations. Implementers are engine objects, so the copy comes back autoreleased like anything a
// `create` function makes; classes narrow the return type to their own.
class Clonable {
public:
    virtual ~Clonable() = default;
    // A new autoreleased copy; null when it cannot be made.
    virtual Clonable* clone() const = 0;
};

}  // namespace bolt
