#pragma once

#include "bolt/effects/transitions/TransitionScene.h"

namespace bolt {

class ProgressTimer;
class RenderTexture;

// Transitions that take one picture of a scene when they enter and uncover or cover it with a
// progress timer driven from one percentage to the other. The picture stands in for the outgoing
// scene (hidden once it is taken) unless a class pictures the incoming one. This base makes no
// timer: it hands over at once, as does any of them when the picture or timer cannot be made.
// Creators answer null when the transition's initialisation refuses the arguments.
class TransitionProgress : public TransitionScene {
public:
    static TransitionProgress* create(float duration, Scene* scene);

    void onEnter() override;
    void onExit() override;

protected:
    TransitionProgress() = default;

    // The timer over the picture, set up for the class; null in this base.
    virtual ProgressTimer* makeProgressTimer(RenderTexture* texture);
    // Which scene the picture is taken of and the percentages to run between.
    virtual void chooseSceneToRender();
    void decideSceneOrder() override;

    float _to = 0.0f;
    float _from = 0.0f;
    Scene* _sceneToBeModified = nullptr;  // one of the two scenes; not retained
};

// The outgoing picture is swept away counter-clockwise.
class TransitionProgressRadialCCW : public TransitionProgress {
public:
    static TransitionProgressRadialCCW* create(float duration, Scene* scene);

protected:
    TransitionProgressRadialCCW() = default;
    ProgressTimer* makeProgressTimer(RenderTexture* texture) override;
};

// The outgoing picture is swept away clockwise.
class TransitionProgressRadialCW : public TransitionProgress {
public:
    static TransitionProgressRadialCW* create(float duration, Scene* scene);

protected:
    TransitionProgressRadialCW() = default;
    ProgressTimer* makeProgressTimer(RenderTexture* texture) override;
};

// The outgoing picture shrinks towards its right edge.
class TransitionProgressHorizontal : public TransitionProgress {
public:
    static TransitionProgressHorizontal* create(float duration, Scene* scene);

protected:
    TransitionProgressHorizontal() = default;
    ProgressTimer* makeProgressTimer(RenderTexture* texture) override;
};

// The outgoing picture shrinks towards its bottom edge.
class TransitionProgressVertical : public TransitionProgress {
public:
    static TransitionProgressVertical* create(float duration, Scene* scene);

protected:
    TransitionProgressVertical() = default;
    ProgressTimer* makeProgressTimer(RenderTexture* texture) override;
};

// The incoming picture grows from the centre over both scenes.
class TransitionProgressInOut : public TransitionProgress {
public:
    static TransitionProgressInOut* create(float duration, Scene* scene);

protected:
    TransitionProgressInOut() = default;
    ProgressTimer* makeProgressTimer(RenderTexture* texture) override;
    void chooseSceneToRender() override;
    void decideSceneOrder() override;
};

// The outgoing picture shrinks into the centre.
class TransitionProgressOutIn : public TransitionProgress {
public:
    static TransitionProgressOutIn* create(float duration, Scene* scene);

protected:
    TransitionProgressOutIn() = default;
    ProgressTimer* makeProgressTimer(RenderTexture* texture) override;
};

}  // namespace bolt
