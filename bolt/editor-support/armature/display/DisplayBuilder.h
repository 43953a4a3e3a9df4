#pragma once

// Builds the node of a display entry from its display data, fits sprites to their texture data,
// and places the current display node every frame with its bone's transform.

#include <string>

#include "bolt/editor-support/armature/data/DisplayData.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {
class Node;
class Sprite;
}  // namespace bolt

namespace studio {

class Bone;
class DecorativeDisplay;
class Skin;

namespace DisplayBuilder {

// A copy of the display data of the matching kind goes to the entry, then its node is built.
void attach(Bone* bone, DecorativeDisplay* entry, DisplayData* displayData);
void build(Bone* bone, DecorativeDisplay* entry);
void buildSprite(Bone* bone, DecorativeDisplay* entry);
void fitSpriteToTexture(Bone* bone, DecorativeDisplay* entry, const std::string& displayName, Skin* skin);
void buildArmature(Bone* bone, DecorativeDisplay* entry);
void buildParticle(Bone* bone, DecorativeDisplay* entry);
// Called by the bone's update; dirty when the bone's or the armature's transform changed.
void placeDisplay(Bone* bone, float dt, bool dirty);
void placeParticle(Bone* bone, bolt::Node* display, float dt);
// `out` receives the point in the sprite's node space.
bool spriteContainsPoint(bolt::Sprite* sprite, const bolt::Vec2& point, bolt::Vec2* out = nullptr);

}  // namespace DisplayBuilder
}  // namespace studio
