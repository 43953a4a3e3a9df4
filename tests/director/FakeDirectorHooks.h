/*
 * Lets tests run the real director without a window, a GPU or real nodes. Each hook table is
 * filled with lambdas that cast the director's opaque pointers back to plain structs, change their
 * counters and flags, and in many cases write a line through record(). Those lines all land in the
 * Recorder of the running fixture, so one list shows the order of events across scenes, renderer,
 * textures and view. The fixture must install the tables before a director is made, and must end
 * the director before it takes them away. Objects made by the create hooks are tallied in the
 * census, which has to be back at zero after teardown.
 */
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/director/NodeHooks.h"
#include "bolt/director/SceneTransition.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "sim/Clock.h"

namespace bolt {
namespace fake_director {

// Everything the fakes are told, in order, as "who:what" lines.
struct Recorder {
    std::vector<std::string> calls;
    void add(const std::string& line) { calls.push_back(line); }
    // Lines that start with prefix, in order.
    std::vector<std::string> startingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        // compare() clips its range to the line's length, so a line shorter than prefix comes out
        // unequal and is left out; an empty prefix matches every line.
        for (const auto& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }
    // Matches whole lines, unlike startingWith: counting "a:enter" does not count "a:enterDone".
    int count(const std::string& line) const {
        int n = 0;
        for (const auto& c : calls) n += (c == line);
        return n;
    }
};

// Returned by reference so that the fixture can assign through it. It is null unless a fixture is
// between SetUp and TearDown.
inline Recorder*& recorder() {
    static Recorder* r = nullptr;
    return r;
}
// Drops the line when no recorder is in place, so a hook that runs outside a fixture does no harm
// to a dead list.
inline void record(const std::string& line) {
    if (recorder()) recorder()->add(line);
}

struct FakeNode;

// What a fake transition tells the director's scene switch; "begin" and "stop" are noted as the
// node's lifecycle calls are.
struct FakeTransition : SceneTransition {
    // The node this driver is embedded in, set by FakeNode's constructor; the methods use it
    // without a null check.
    FakeNode* self = nullptr;
    // Set by beginPlaying and left set by stopPlaying, so hasBegun() stays true for a transition
    // that has already ended.
    bool begun = false;
    Scene* getTransitionInScene() const override;
    Scene* getTransitionOutScene() const override;
    bool hasBegun() const override { return begun; }
    void beginPlaying() override;
    void stopPlaying() override;
};

// A stand-in for scenes and nodes; the director only ever sees it through the node hooks.
struct FakeNode {
    std::string name;
    // Only a tally: the retain and release hooks move it, but nothing is deleted at zero, because
    // the fixture owns the nodes. A test can therefore still read a node that the director has let
    // go.
    int refs = 1;
    bool running = false;
    bool transition = false;
    FakeNode* outScene = nullptr;  // the scene a transition goes from
    FakeNode* inScene = nullptr;   // and the one it goes to
    FakeTransition driver;
    std::vector<std::string> lifecycle;  // enter, enterDone, exitStart, exit, cleanup; begin, stop

    FakeNode(std::string n, bool isTransition = false) : name(std::move(n)), transition(isTransition) {
        driver.self = this;
    }
    // A copy would carry a driver whose self still points at the original, and the director's Node
    // and Scene pointers are this object's own address, so a node must stay where it was built.
    FakeNode(const FakeNode&) = delete;
    FakeNode& operator=(const FakeNode&) = delete;
    // Node and Scene pointers are both just this address. They may only be handed to code that
    // goes through the hooks; using one as a real Node or Scene would read the wrong layout.
    Node* node() { return reinterpret_cast<Node*>(this); }
    Scene* scene() { return reinterpret_cast<Scene*>(this); }
    // The way back from node(). The const_cast is there because some hooks, such as isRunning, get
    // a const pointer while the fake has one accessor for both.
    static FakeNode* of(const Node* n) { return reinterpret_cast<FakeNode*>(const_cast<Node*>(n)); }
    static FakeNode* of(const Scene* s) { return reinterpret_cast<FakeNode*>(const_cast<Scene*>(s)); }
    // Writes the step twice: bare into this node's own list, and as "name:what" into the shared
    // one, where its place among other nodes' steps can be seen.
    void note(const std::string& what) {
        lifecycle.push_back(what);
        record(name + ":" + what);
    }
};

inline Scene* FakeTransition::getTransitionInScene() const {
    return self->inScene ? self->inScene->scene() : nullptr;
}
inline Scene* FakeTransition::getTransitionOutScene() const {
    return self->outScene ? self->outScene->scene() : nullptr;
}
inline void FakeTransition::beginPlaying() {
    begun = true;
    self->note("begin");
}
inline void FakeTransition::stopPlaying() {
    self->note("stop");
}

// No hook raises batches or vertices, so a test sets them itself to see them read or reset through
// the director.
struct FakeRenderer {
    unsigned long batches = 0;
    unsigned long vertices = 0;
    bool depthTest = true;
    Color4F clearColor;
    int prepared = 0;
    static FakeRenderer* of(const Renderer* r) {
        return reinterpret_cast<FakeRenderer*>(const_cast<Renderer*>(r));
    }
};

// Lives inside the fixture, so refs is a tally as for nodes. The 1136 x 640 sizes are the window
// that the projection tests build their expected matrices from.
struct FakeView {
    int refs = 1;
    Size design{1136, 640};
    Size visible{1136, 640};
    Vec2 origin{0, 0};
    int swaps = 0;
    int ended = 0;
    Rect viewport;
    GLView* view() { return reinterpret_cast<GLView*>(this); }
    static FakeView* of(const GLView* v) { return reinterpret_cast<FakeView*>(const_cast<GLView*>(v)); }
};

struct FakeActionManager {
    int refs = 1;
    std::vector<float> deltas;
    static FakeActionManager* of(ActionManager* a) { return reinterpret_cast<FakeActionManager*>(a); }
};

struct FakeLabel {
    int id = 0;
    int refs = 1;
    std::string text;
    Vec2 position;
    int setStringCalls = 0;
    static FakeLabel* of(const LabelAtlas* l) {
        return reinterpret_cast<FakeLabel*>(const_cast<LabelAtlas*>(l));
    }
};

// Counts of objects made and destroyed through the hooks, so tests can see that nothing leaks.
struct Census {
    int renderers = 0, textureCaches = 0, actionManagers = 0, labels = 0, consoles = 0;
};
inline Census& census() {
    static Census c;
    return c;
}

inline NodeHooks fakeNodeHooks() {
    NodeHooks h;
    h.retain = [](Node* n) { FakeNode::of(n)->refs++; };
    h.release = [](Node* n) { FakeNode::of(n)->refs--; };
    h.onEnter = [](Node* n) {
        FakeNode::of(n)->running = true;
        FakeNode::of(n)->note("enter");
    };
    h.onEnterTransitionDidFinish = [](Node* n) { FakeNode::of(n)->note("enterDone"); };
    h.onExitTransitionDidStart = [](Node* n) { FakeNode::of(n)->note("exitStart"); };
    h.onExit = [](Node* n) {
        FakeNode::of(n)->running = false;
        FakeNode::of(n)->note("exit");
    };
    h.cleanup = [](Node* n) { FakeNode::of(n)->note("cleanup"); };
    h.isRunning = [](const Node* n) { return FakeNode::of(n)->running; };
    // Visits, renders and physics steps go to the shared list alone, which keeps a node's
    // lifecycle list down to lifecycle and transition steps.
    h.visit = [](Node* n, Renderer*, const Mat4&, uint32_t) { record(FakeNode::of(n)->name + ":visit"); };
    h.sceneAsNode = [](Scene* s) { return reinterpret_cast<Node*>(s); };
    h.renderScene = [](Scene* s, Renderer*) { record(FakeNode::of(s)->name + ":render"); };
    // Null marks a plain scene. The trailing return type yields the SceneTransition base instead
    // of a deduced FakeTransition pointer.
    h.asTransition = [](Scene* s) -> SceneTransition* {
        FakeNode* n = FakeNode::of(s);
        return n->transition ? &n->driver : nullptr;
    };
    h.stepScenePhysics = [](Scene* s, float) { record(FakeNode::of(s)->name + ":physics"); };
    return h;
}

inline RendererHooks fakeRendererHooks() {
    RendererHooks h;
    h.create = []() {
        census().renderers++;
        return reinterpret_cast<Renderer*>(new FakeRenderer());
    };
    h.destroy = [](Renderer* r) {
        census().renderers--;
        delete FakeRenderer::of(r);
    };
    h.prepareBuffers = [](Renderer* r) { FakeRenderer::of(r)->prepared++; };
    h.clearFrame = [](Renderer*) { record("renderer:clear"); };
    h.drawAllQueues = [](Renderer*) { record("renderer:draw"); };
    h.resetDrawCounters = [](Renderer* r) {
        FakeRenderer::of(r)->batches = 0;
        FakeRenderer::of(r)->vertices = 0;
    };
    h.getDrawnBatches = [](const Renderer* r) { return FakeRenderer::of(r)->batches; };
    h.getDrawnVertices = [](const Renderer* r) { return FakeRenderer::of(r)->vertices; };
    h.setDepthTest = [](Renderer* r, bool on) { FakeRenderer::of(r)->depthTest = on; };
    h.setClearColor = [](Renderer* r, const Color4F& c) { FakeRenderer::of(r)->clearColor = c; };
    // Both factors are written as numbers: a call with 1 and 771 gives "blend:1,771".
    h.setBlendFunc = [](uint32_t s, uint32_t d) {
        record("blend:" + std::to_string(s) + "," + std::to_string(d));
    };
    return h;
}

inline TextureCacheHooks fakeTextureCacheHooks() {
    TextureCacheHooks h;
    h.create = []() {
        census().textureCaches++;
        record("textures:create");
        // The cache is never looked into, so a heap int is enough to give it an address of its
        // own. destroy must cast back to int before deleting, to match this new.
        return reinterpret_cast<TextureCache*>(new int(0));
    };
    h.destroy = [](TextureCache* t) {
        census().textureCaches--;
        record("textures:destroy");
        delete reinterpret_cast<int*>(t);
    };
    h.removeUnusedTextures = [](TextureCache*) { record("textures:removeUnused"); };
    h.getCachedTextureInfo = [](TextureCache*) { return std::string("fake texture info"); };
    h.setDefaultPixelFormat = [](PixelFormat f) {
        record("textures:format " + std::to_string(static_cast<int>(f)));
    };
    return h;
}

inline ActionManagerHooks fakeActionManagerHooks() {
    ActionManagerHooks h;
    h.create = []() {
        census().actionManagers++;
        return reinterpret_cast<ActionManager*>(new FakeActionManager());
    };
    h.retain = [](ActionManager* a) { FakeActionManager::of(a)->refs++; };
    h.release = [](ActionManager* a) {
        // Unlike nodes and views, this object was made by the create hook, so the last release has
        // to delete it; a reference that is never given back shows up as a census count above
        // zero.
        if (--FakeActionManager::of(a)->refs == 0) {
            census().actionManagers--;
            delete FakeActionManager::of(a);
        }
    };
    h.update = [](ActionManager* a, float dt) {
        FakeActionManager::of(a)->deltas.push_back(dt);
        record("actions:update");
    };
    return h;
}

inline GLViewHooks fakeGLViewHooks() {
    GLViewHooks h;
    h.retain = [](GLView* v) { FakeView::of(v)->refs++; };
    h.release = [](GLView* v) { FakeView::of(v)->refs--; };
    // Ending a view also gives up one reference: with refs at 2, end leaves ended at 1 and refs at
    // 1.
    h.end = [](GLView* v) {
        FakeView::of(v)->ended++;
        FakeView::of(v)->refs--;
    };
    h.swapBuffers = [](GLView* v) {
        FakeView::of(v)->swaps++;
        record("view:swap");
    };
    h.pollEvents = [](GLView*) { record("view:poll"); };
    h.getDesignResolutionSize = [](const GLView* v) { return FakeView::of(v)->design; };
    h.setViewPortInPoints = [](GLView* v, float x, float y, float w, float hh) {
        FakeView::of(v)->viewport = Rect(x, y, w, hh);
    };
    h.getVisibleSize = [](const GLView* v) { return FakeView::of(v)->visible; };
    h.getVisibleOrigin = [](const GLView* v) { return FakeView::of(v)->origin; };
    return h;
}

// A clock the test sets by hand, backwards included.
class ManualClock : public sim::Clock {
public:
    double now() const override { return value; }
    bool isVirtual() const override { return true; }
    double value = 1000.0;
};

// Installs the fakes, runs the real main loop and tears the director down at the end.
class DirectorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        recorder() = &rec;
        // Starts each test from zero, so objects leaked by one test are not charged to the next.
        census() = Census{};
        sim::setCurrentClock(&clock);
        installNodeHooks(fakeNodeHooks());
        installRendererHooks(fakeRendererHooks());
        installTextureCacheHooks(fakeTextureCacheHooks());
        installActionManagerHooks(fakeActionManagerHooks());
        installGLViewHooks(fakeGLViewHooks());
    }

    // The order matters. The director is ended and given one more loop pass while the fakes are
    // still installed, then the hooks, clock and recorder are removed, and the census is read
    // last.
    void TearDown() override {
        if (director) {
            director->end();
            director->mainLoop();
            director = nullptr;
        }
        // Objects waiting in the pool are released here, while the hooks that their destruction
        // may call are still in place.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        clearDirectorHooks();
        installNodeHooks(NodeHooks{});
        // The clock and the recorder are members of this fixture, so the global pointers to them
        // must be cleared before it is destroyed.
        sim::setCurrentClock(nullptr);
        recorder() = nullptr;
        EXPECT_EQ(census().renderers, 0);
        EXPECT_EQ(census().textureCaches, 0);
        EXPECT_EQ(census().actionManagers, 0);
        EXPECT_EQ(census().labels, 0);
    }

    // Keeps the pointer, which is how TearDown knows there is a director to end.
    Director* makeDirector() {
        director = Director::getInstance();
        return director;
    }
    void withView() { director->setOpenGLView(view.view()); }

    // One display-link tick after the clock moved on by dt.
    void tick(double dt = 1.0 / 60) {
        // The clock moves before the loop runs, so the pass sees the new time: tick(0.5) on a
        // fresh fixture runs the loop at 1000.5.
        clock.value += dt;
        director->mainLoop();
    }
    // The director was torn down by the test itself.
    void forgetDirector() { director = nullptr; }
    // Scenes live as long as the fixture, so the teardown's reset still finds them.
    FakeNode& node(const std::string& name, bool transition = false) {
        nodes.emplace_back(name, transition);
        return nodes.back();
    }

    // A deque leaves its elements in place when it grows at the back, so references from node()
    // and pointers held by the director stay valid. A vector would have to move the nodes, which
    // FakeNode does not allow.
    std::deque<FakeNode> nodes;
    Recorder rec;
    ManualClock clock;
    FakeView view;
    Director* director = nullptr;
};

}  // namespace fake_director
}  // namespace bolt
