#pragma once

// Builds the node of a display entry from its display data, fits sprites to their texture data,
// and places the bone's shown node every frame.

#include <string>

#include "bolt/foundation/math/Vec2.h"

namespace bolt {
class Node;
}

namespace studio {

class Bone;
class DecorativeDisplay;
class DisplayData;
class Skin;

namespace DisplayBuilder {

// A copy of the display data, of its own kind, becomes the entry's, and its node is built.
void attach(Bone* bone, DecorativeDisplay* entry, DisplayData* displayData);
// The entry's node from its display data, by kind.
void build(Bone* bone, DecorativeDisplay* entry);
void buildSprite(Bone* bone, DecorativeDisplay* entry);
void buildArmature(Bone* bone, DecorativeDisplay* entry);
void buildParticle(Bone* bone, DecorativeDisplay* entry);
// The skin's anchor from the texture data of the display name, and the texture's contours as
// the entry's collider detector.
void fitSpriteToTexture(Bone* bone, DecorativeDisplay* entry, const std::string& displayName, Skin* skin);

// Every frame, from the bone's update: `dirty` when the bone or its armature moved.
void placeDisplay(Bone* bone, float dt, bool dirty);
// A particle system takes the bone's position and scale, not its rotation, then runs a step.
void placeParticle(Bone* bone, bolt::Node* display, float dt);
// A particle system shown by a bone leaves any parent it had (with its actions and timers): the
// bone's update runs it.
void detachParticleSystem(bolt::Node* system);

// Whether the sprite's content rectangle, edges included, holds the point (world space); `out`
// receives the point in the sprite's space.
bool spriteContainsPoint(bolt::Node* sprite, const bolt::Vec2& point, bolt::Vec2* out = nullptr);

}  // namespace DisplayBuilder
}  // namespace studio
