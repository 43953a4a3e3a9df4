#pragma once

// Skins, collider detectors and shown armatures point back at the bone that shows them without
// owning it (the bone owns them, through its displays). Something else may keep them after the
// bone is gone (a script holding a skin, a caller holding a detector), so they reach the bone
// through this shared cell, which the bone's display manager empties when it goes: they then find
// no bone instead of a freed one.

#include <memory>

namespace studio {

class Bone;

class BoneLink {
public:
    BoneLink() = default;

    // The cell of the bone's display manager; an empty link for none (or a bone without one).
    static BoneLink to(Bone* bone);

    Bone* get() const { return _cell ? *_cell : nullptr; }

private:
    friend class DisplayManager;
    explicit BoneLink(std::shared_ptr<Bone*> cell) : _cell(std::move(cell)) {}

    std::shared_ptr<Bone*> _cell;
};

}  // namespace studio
