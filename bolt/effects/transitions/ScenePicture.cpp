/*
 * Renders a scene into a texture that a transition can show in the scene's place. A null scene or
 * a texture that cannot be made gives null before anything is drawn, so callers have to check the
 * result.
 */
#include "bolt/effects/transitions/ScenePicture.h"

#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/GL.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/effects/RenderTexture.h"

namespace bolt {
namespace transition_picture {

RenderTexture* takePicture(Scene* scene, const Size& window, bool clearFirst) {
    if (!scene) return nullptr;
    RenderTexture* picture = RenderTexture::create(clampToInteger<int>(window.width), clampToInteger<int>(window.height),
                                                   PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    if (!picture) return nullptr;
    if (Sprite* sprite = picture->getSprite()) sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    picture->setAnchorPoint(Vec2(0.5f, 0.5f));
    picture->setPosition(window.width / 2.0f, window.height / 2.0f);
    if (clearFirst) {
        picture->beginWithClear(0.0f, 0.0f, 0.0f, 1.0f);
    } else {
        picture->begin();
    }
    // The visit has to stay between begin and end, which direct its drawing into the texture
    // instead of the window.
    scene->visit();
    picture->end();
    return picture;
}

}  // namespace transition_picture
}  // namespace bolt
