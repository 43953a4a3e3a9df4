#include "bolt/editor-support/armature/display/DisplayBuilder.h"

#include "bolt/editor-support/armature/display/DecorativeDisplay.h"
#include "bolt/editor-support/armature/display/Skin.h"
#include "bolt/editor-support/armature/runtime/Bone.h"

namespace studio {
namespace DisplayBuilder {

void attach(Bone*, DecorativeDisplay*, DisplayData*) {}
void build(Bone*, DecorativeDisplay*) {}
void buildSprite(Bone*, DecorativeDisplay*) {}
void fitSpriteToTexture(Bone*, DecorativeDisplay*, const std::string&, Skin*) {}
void buildArmature(Bone*, DecorativeDisplay*) {}
void buildParticle(Bone*, DecorativeDisplay*) {}
void placeDisplay(Bone*, float, bool) {}
void placeParticle(Bone*, bolt::Node*, float) {}
bool spriteContainsPoint(bolt::Sprite*, const bolt::Vec2&, bolt::Vec2*) { return false; }

}  // namespace DisplayBuilder
}  // namespace studio
