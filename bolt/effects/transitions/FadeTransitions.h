#pragma once

#include "bolt/effects/transitions/TransitionScene.h"
#include "bolt/foundation/math/Color.h"

namespace bolt {

// Covers the window with a colour that fades in over the outgoing scene, swaps the scenes while it
// is opaque at half time and fades out over the incoming one.
class TransitionFade : public TransitionScene {
public:
    // Through black.
    static TransitionFade* create(float duration, Scene* scene);
    // Null when the transition's initialisation refuses the arguments.
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);

    using TransitionScene::initWithDuration;
    bool initWithDuration(float duration, Scene* scene, const Color3B& color);

    // The colour faded through, with alpha 0.
    const Color4B& getFadeColor() const { return _color; }

    void onEnter() override;
    void onExit() override;

protected:
    TransitionFade() = default;

    Color4B _color = Color4B(0, 0, 0, 0);
};

// Takes one picture of each scene when it enters and fades the outgoing picture out over the
// incoming one. The scenes themselves are not drawn meanwhile, so they do not seem to move.
class TransitionCrossFade : public TransitionScene {
public:
    static TransitionCrossFade* create(float duration, Scene* scene);

    void onEnter() override;
    void onExit() override;
    using TransitionScene::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionCrossFade() = default;
};

}  // namespace bolt
