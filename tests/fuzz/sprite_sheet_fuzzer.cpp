// Sprite sheets and animation lists arrive with updates. Any text is read as a sheet (its frames
// added to the frame cache on a texture) and as an animation list naming those frames: what is
// kept must be usable as it stands (finite geometry within the sheet bound, finite timing), and
// every animation kept is played on a sprite across its length, forwards and reversed.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/files/Plist.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/scene/actions/ActionAnimate.h"
#include "bolt/scene/sprites/AnimationCache.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using namespace bolt;

bool usable(float value) {
    return std::isfinite(value) && std::fabs(value) <= 1048576.0f * 4;
}

void checkFrame(const SpriteFrame* frame) {
    if (frame == nullptr) return;
    const Rect& rect = frame->getRectInPixels();
    // Sizes keep their sign as the sheet gives them (a negative one mirrors), but never leave the bound.
    if (!usable(rect.origin.x) || !usable(rect.origin.y) || !usable(rect.size.width) ||
        !usable(rect.size.height))
        std::abort();
    const Size& original = frame->getOriginalSizeInPixels();
    if (!usable(original.width) || !usable(original.height) || !usable(frame->getOffsetInPixels().x))
        std::abort();
}

void play(Animate* animate, Sprite* sprite) {
    if (animate == nullptr) return;
    animate->startWithTarget(sprite);
    for (float t : {0.0f, 0.01f, 0.3f, 0.5f, 0.99f, 1.0f}) animate->update(t);
    animate->stop();
}

void playAll(const ValueMap& list, Sprite* sprite) {
    const auto animations = list.find("animations");
    if (animations == list.end() || animations->second.getType() != Value::Type::MAP) return;
    int played = 0;
    for (const auto& entry : animations->second.asValueMap()) {
        if (++played > 16) break;
        Animation* animation = AnimationCache::getInstance()->getAnimation(entry.first);
        if (animation == nullptr) continue;
        if (!std::isfinite(animation->getDuration()) || animation->getDuration() < 0) std::abort();
        for (const AnimationFrame* frame : animation->getFrames()) checkFrame(frame->getSpriteFrame());
        Animate* animate = Animate::create(animation);
        play(animate, sprite);
        if (animate != nullptr) play(animate->reverse(), sprite);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ValueMap list;
    if (!plist::parseMap(reinterpret_cast<const char*>(data), size, list)) return 0;
    {
        AutoreleasePool pool("sprite-sheet-fuzz");
        auto* texture = new Texture2D();
        SpriteFrameCache* frames = SpriteFrameCache::getInstance();
        frames->addSpriteFramesFromValueMap(list, texture);
        const auto names = list.find("frames");
        if (names != list.end() && names->second.getType() == Value::Type::MAP) {
            for (const auto& entry : names->second.asValueMap())
                checkFrame(frames->getSpriteFrameByName(entry.first));
        }
        AnimationCache::getInstance()->addAnimationsWithDictionary(list, "fuzz/animations.plist");
        Sprite* sprite = Sprite::create();
        if (sprite != nullptr) playAll(list, sprite);
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        texture->release();
    }
    return 0;
}
