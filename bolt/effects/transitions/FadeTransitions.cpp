/*
 * Plays two scene changes by running an action on something laid over the scenes: a colour layer
 * that fades in and out, or a picture of the outgoing scene that fades away above one of the
 * incoming scene. Each onEnter lets the base class enter first, stops if the transition was
 * released or is not starting to play, and then runs a sequence that ends with finishAction. The
 * added layer is found again by its tag when onExit removes it.
 */
#include "bolt/effects/transitions/FadeTransitions.h"

#include "bolt/effects/transitions/ScenePicture.h"
#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/GL.h"
#include "bolt/scene/actions/ActionVisualFade.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/scene/layers/LayerColor.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/effects/RenderTexture.h"

namespace bolt {

namespace fade_transition_detail {

// The tag of the node either fade adds over the scenes, at local Z 2.
constexpr int kFadeLayerTag = static_cast<int>(0xFADEFADEu);
constexpr int kFadeLayerZ = 2;

}  // namespace fade_transition_detail

namespace ftd = fade_transition_detail;

// ---- fade through a colour ----

TransitionFade* TransitionFade::create(float duration, Scene* scene) {
    return create(duration, scene, Color3B(0, 0, 0));
}

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    return adopt(new (std::nothrow) TransitionFade(), duration, scene, color);
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Color3B& color) {
    if (!TransitionScene::initWithDuration(duration, scene)) return false;
    // Alpha 0 makes the cover start out invisible, so FadeIn has the whole way to go.
    _color = Color4B(color.r, color.g, color.b, 0);
    return true;
}

void TransitionFade::onEnter() {
    LifecycleHold hold(this);
    TransitionScene::onEnter();
    // The base onEnter can leave this object released, so the hold is asked before any member is
    // used.
    if (hold.isReleased() || !isStartingToPlay()) return;
    LayerColor* layer = LayerColor::create(_color);
    // The incoming scene stays hidden until hideOutShowIn swaps the two under the opaque cover.
    // With a duration of 2 seconds that is after 1 second, leaving 1 second for the fade out.
    _inScene->setVisible(false);
    if (layer) addChild(layer, ftd::kFadeLayerZ, ftd::kFadeLayerTag);
    Node* cover = layer ? getChildByTag(ftd::kFadeLayerTag) : nullptr;
    const float half = _duration / 2.0f;
    runOrFinish(cover, Sequence::create(FadeIn::create(half), callAction(&TransitionScene::hideOutShowIn),
                                        FadeOut::create(half), finishAction()));
}

void TransitionFade::onExit() {
    LifecycleHold hold(this);
    TransitionScene::onExit();
    removeChildByTag(ftd::kFadeLayerTag, true);
}

// ---- cross-fade ----

TransitionCrossFade* TransitionCrossFade::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionCrossFade(), duration, scene);
}

void TransitionCrossFade::onEnter() {
    LifecycleHold hold(this);
    TransitionScene::onEnter();
    if (hold.isReleased() || !isStartingToPlay()) return;
    const Size window = windowSize();
    // Fully transparent: the layer only carries the two pictures, so that one removal by tag takes
    // both away.
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
    // Each step is tried only if the one before it worked, so a failure anywhere ends in a null
    // sprite and the single check below.
    RenderTexture* inPicture = layer ? transition_picture::takePicture(_inScene, window, false) : nullptr;
    RenderTexture* outPicture = inPicture ? transition_picture::takePicture(_outScene, window, false) : nullptr;
    Sprite* inSprite = inPicture ? inPicture->getSprite() : nullptr;
    Sprite* outSprite = outPicture ? outPicture->getSprite() : nullptr;
    if (!inSprite || !outSprite) {
        // No pictures to blend: hand over at once rather than never.
        finish();
        return;
    }

    inSprite->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
    // The outgoing picture is weighted by its alpha and what lies behind it by the rest, so
    // lowering its opacity from 255 to 0 uncovers the incoming picture, which keeps full opacity
    // throughout.
    outSprite->setBlendFunc(BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    // The outgoing picture over the incoming one.
    layer->addChild(inPicture);
    layer->addChild(outPicture);
    inSprite->setOpacity(255);
    outSprite->setOpacity(255);
    runOrFinish(outSprite, Sequence::create(FadeTo::create(_duration, 0),
                                            callAction(&TransitionScene::hideOutShowIn), finishAction()));
    addChild(layer, ftd::kFadeLayerZ, ftd::kFadeLayerTag);
}

void TransitionCrossFade::draw(Renderer*, const Mat4&, uint32_t) {
    // Only the pictures, which the layer draws.
}

void TransitionCrossFade::onExit() {
    LifecycleHold hold(this);
    removeChildByTag(ftd::kFadeLayerTag, true);
    TransitionScene::onExit();
}

}  // namespace bolt
