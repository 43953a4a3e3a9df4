#pragma once

#include "bolt/effects/transitions/TransitionScene.h"
#include "bolt/foundation/math/Geometry.h"

namespace bolt {

class NodeGrid;

// Transitions that draw a scene through a node grid so that a grid action can cut it into tiles,
// split it or turn it like a page. The grids are switched off before the hand-over. Creators
// answer null when the transition's initialisation refuses the arguments or a stand-in cannot be
// made; a grid effect that cannot be made for the window hands over at once.

// The outgoing scene's tiles turn off one by one in a random order over the incoming scene.
class TransitionTurnOffTiles : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionTurnOffTiles* create(float duration, Scene* scene);

    ~TransitionTurnOffTiles() override;

    bool initWithDuration(float duration, Scene* scene) override;
    // The action itself.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    using TransitionScene::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionTurnOffTiles();
    void decideSceneOrder() override;

    NodeGrid* _outSceneProxy = nullptr;
};

// The outgoing scene splits into three columns that leave the window, then the incoming scene's
// columns come back together; the whole eased in and out.
class TransitionSplitCols : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionSplitCols* create(float duration, Scene* scene);

    ~TransitionSplitCols() override;

    bool initWithDuration(float duration, Scene* scene) override;
    // One half's split over three columns.
    virtual ActionInterval* action();
    // Eased in and out with rate 3.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    using TransitionScene::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionSplitCols();
    // At half time the stand-in draws the incoming scene instead of the outgoing one.
    void retargetToInScene();

    NodeGrid* _gridProxy = nullptr;
};

// As the columns, with three rows.
class TransitionSplitRows : public TransitionSplitCols {
public:
    static TransitionSplitRows* create(float duration, Scene* scene);

    ActionInterval* action() override;

protected:
    TransitionSplitRows() = default;
};

// The outgoing scene's tiles fade out towards the top right over the incoming scene; the
// subclasses change the direction.
class TransitionFadeTR : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionFadeTR* create(float duration, Scene* scene);

    ~TransitionFadeTR() override;

    bool initWithDuration(float duration, Scene* scene) override;
    // The tile effect over a grid of the size.
    virtual ActionInterval* actionWithSize(const Size& size);
    // The action itself.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    using TransitionScene::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionFadeTR();
    void decideSceneOrder() override;

    NodeGrid* _outSceneProxy = nullptr;
};

// Towards the bottom left.
class TransitionFadeBL : public TransitionFadeTR {
public:
    static TransitionFadeBL* create(float duration, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    TransitionFadeBL() = default;
};

// Row by row upwards.
class TransitionFadeUp : public TransitionFadeTR {
public:
    static TransitionFadeUp* create(float duration, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    TransitionFadeUp() = default;
};

// Row by row downwards.
class TransitionFadeDown : public TransitionFadeTR {
public:
    static TransitionFadeDown* create(float duration, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    TransitionFadeDown() = default;
};

// The outgoing scene turns away like a page from its bottom-right corner, uncovering the incoming
// one; backwards, the incoming scene's page turns back in over the outgoing one.
class TransitionPageTurn : public TransitionScene {
public:
    // Null when the transition's initialisation refuses the arguments.
    static TransitionPageTurn* create(float duration, Scene* scene, bool backwards);

    ~TransitionPageTurn() override;

    using TransitionScene::initWithDuration;
    bool initWithDuration(float duration, Scene* scene, bool backwards);
    // The page turn over a grid of the size, played in reverse when backwards.
    ActionInterval* actionWithSize(const Size& size);

    bool isBackwards() const { return _back; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    using TransitionScene::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionPageTurn();
    void decideSceneOrder() override;

    NodeGrid* _inSceneProxy = nullptr;
    NodeGrid* _outSceneProxy = nullptr;
    bool _back = false;
};

}  // namespace bolt
