#pragma once

#include "bolt/effects/transitions/TransitionScene.h"

namespace bolt {

class ActionInterval;

// Transitions that move, scale, turn or flip the two scenes themselves with ordinary actions. Each
// sets the scenes up when it enters and starts actions whose last one ends the transition; every
// change but the anchor points is undone when it finishes. Creators answer null when the
// transition's initialisation refuses the arguments.

// The outgoing scene shrinks and spins away in the first half, the incoming one spins back in.
class TransitionRotoZoom : public TransitionScene {
public:
    static TransitionRotoZoom* create(float duration, Scene* scene);
    void onEnter() override;

protected:
    TransitionRotoZoom() = default;
};

// The outgoing scene shrinks and jumps out to the left, the incoming one jumps in from the right
// and grows.
class TransitionJumpZoom : public TransitionScene {
public:
    static TransitionJumpZoom* create(float duration, Scene* scene);
    void onEnter() override;

protected:
    TransitionJumpZoom() = default;
};

// The incoming scene moves in over the outgoing one from the left; the subclasses only change
// where it starts.
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionMoveInL* create(float duration, Scene* scene);

    // The move to (0, 0) over the whole duration.
    virtual ActionInterval* action();
    // Eased out with rate 2.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;

protected:
    TransitionMoveInL() = default;
    // Where the incoming scene starts.
    virtual void placeInScene();
};

class TransitionMoveInR : public TransitionMoveInL {
public:
    static TransitionMoveInR* create(float duration, Scene* scene);

protected:
    TransitionMoveInR() = default;
    void placeInScene() override;
};

class TransitionMoveInT : public TransitionMoveInL {
public:
    static TransitionMoveInT* create(float duration, Scene* scene);

protected:
    TransitionMoveInT() = default;
    void placeInScene() override;
};

class TransitionMoveInB : public TransitionMoveInL {
public:
    static TransitionMoveInB* create(float duration, Scene* scene);

protected:
    TransitionMoveInB() = default;
    void placeInScene() override;
};

// The incoming scene slides in from the left and pushes the outgoing one out: both move by the
// window width less half a point. The outgoing scene is drawn on top.
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionSlideInL* create(float duration, Scene* scene);

    // Eased out with rate 2.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // A new move by the slide's offset; called once for each scene.
    virtual ActionInterval* action();
    void onEnter() override;

protected:
    TransitionSlideInL() = default;
    void decideSceneOrder() override;
    virtual void placeInScene();
};

// From the right; the incoming scene is drawn on top.
class TransitionSlideInR : public TransitionSlideInL {
public:
    static TransitionSlideInR* create(float duration, Scene* scene);
    ActionInterval* action() override;

protected:
    TransitionSlideInR() = default;
    void decideSceneOrder() override;
    void placeInScene() override;
};

// From the top; the outgoing scene is drawn on top.
class TransitionSlideInT : public TransitionSlideInL {
public:
    static TransitionSlideInT* create(float duration, Scene* scene);
    ActionInterval* action() override;

protected:
    TransitionSlideInT() = default;
    void decideSceneOrder() override;
    void placeInScene() override;
};

// From the bottom; the incoming scene is drawn on top.
class TransitionSlideInB : public TransitionSlideInL {
public:
    static TransitionSlideInB* create(float duration, Scene* scene);
    ActionInterval* action() override;

protected:
    TransitionSlideInB() = default;
    void decideSceneOrder() override;
    void placeInScene() override;
};

// The outgoing scene shrinks towards its left third while the incoming one grows from its right
// third.
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionShrinkGrow* create(float duration, Scene* scene);

    // Eased out with rate 2.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;

protected:
    TransitionShrinkGrow() = default;
};

// The flips turn the outgoing scene away through an orbit camera in the first half and the
// incoming one in during the second. Orientation 1 (0 for the Y flips) turns one way, any other
// value the other way.
class TransitionFlipX : public TransitionSceneOriented {
public:
    static TransitionFlipX* create(float duration, Scene* scene, int orientation);
    static TransitionFlipX* create(float duration, Scene* scene);
    void onEnter() override;

protected:
    TransitionFlipX() = default;
};

class TransitionFlipY : public TransitionSceneOriented {
public:
    static TransitionFlipY* create(float duration, Scene* scene, int orientation);
    static TransitionFlipY* create(float duration, Scene* scene);
    void onEnter() override;

protected:
    TransitionFlipY() = default;
};

class TransitionFlipAngular : public TransitionSceneOriented {
public:
    static TransitionFlipAngular* create(float duration, Scene* scene, int orientation);
    static TransitionFlipAngular* create(float duration, Scene* scene);
    void onEnter() override;

protected:
    TransitionFlipAngular() = default;
};

// The zoom flips shrink the outgoing scene to half while it turns away and grow the incoming one
// back while it turns in.
class TransitionZoomFlipX : public TransitionSceneOriented {
public:
    static TransitionZoomFlipX* create(float duration, Scene* scene, int orientation);
    static TransitionZoomFlipX* create(float duration, Scene* scene);
    void onEnter() override;

protected:
    TransitionZoomFlipX() = default;
};

class TransitionZoomFlipY : public TransitionSceneOriented {
public:
    static TransitionZoomFlipY* create(float duration, Scene* scene, int orientation);
    static TransitionZoomFlipY* create(float duration, Scene* scene);
    void onEnter() override;

protected:
    TransitionZoomFlipY() = default;
};

class TransitionZoomFlipAngular : public TransitionSceneOriented {
public:
    static TransitionZoomFlipAngular* create(float duration, Scene* scene, int orientation);
    static TransitionZoomFlipAngular* create(float duration, Scene* scene);
    void onEnter() override;

protected:
    TransitionZoomFlipAngular() = default;
};

}  // namespace bolt
