/*
 * Exercises scenes and cameras end to end: cameras attach to a scene when it starts running, a
 * render makes one pass per visible camera in depth order, and each pass queues its nodes'
 * commands and then executes them. Probe nodes write queueing and execution into one shared string
 * log, so most pass checks compare that log with an expected sequence. The later tests swap the
 * physics library for a table of hooks over plain structs, then follow bodies into and out of a
 * scene's world and positions in both directions. Log and fake bodies are borrowed by raw pointer,
 * so nodes must stop using them before they go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/scene/nodes/Camera.h"
#include "bolt/scene/nodes/PhysicsHooks.h"
#include "bolt/scene/nodes/Scene.h"
#include "tests/renderer/RendererTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace scene_camera_tests {

using scene_test::ProbeNode;

// The expected numbers further down follow from this size: the window's middle is (480, 320), and
// the 3D eye distance is 640 / 1.1566. Changing it means recomputing those literals.
constexpr float kWidth = 960.0f;
constexpr float kHeight = 640.0f;

// Scenes and cameras over the real director and renderer on a headless 960x640 surface.
class SceneCameraTest : public renderer_test::RenderingTest {
protected:
    // A failed ASSERT returns from this function at once, so the base fixture is not set up
    // without a director.
    void SetUp() override {
        ASSERT_NE(scene_test::director(), nullptr);
        RenderingTest::SetUp();
        installSceneGraphHooks();  // the renderer fixture clears the renderer's scene table
    }
    // The director outlives each test, and tests here start out expecting the 2D projection, so
    // one that switched to 3D must not leave it set. This happens before the base teardown, while
    // the fixture's director pointer is still in use.
    void TearDown() override {
        director->setProjection(Director::Projection::_2D);
        RenderingTest::TearDown();
    }

    // Nodes keep a raw pointer to this vector. No node that logs may be left running in the
    // director once the fixture is destroyed.
    std::vector<std::string> log;
};

// Queues one custom command per draw; logs the queueing and the execution with the camera flag.
class CommandNode : public ProbeNode {
public:
    // Returns an autoreleased node: a caller that adds it to no parent and does not retain it
    // loses it at the next pool drain. A failed allocation gives null.
    static CommandNode* create(const std::string& label, std::vector<std::string>* log) {
        auto* node = new (std::nothrow) CommandNode(label, log);
        if (node) node->autorelease();
        return node;
    }
    // Runs once for each camera pass that reaches the node, so the visiting camera differs between
    // calls. With no visiting camera the tag ends in 0.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        const Camera* camera = Camera::getVisitingCamera();
        const std::string tag = _label + "@" + std::to_string(camera ? camera->getCameraFlag() : 0);
        // extraFlags lets a test add flags the visit does not pass, such as FLAGS_RENDER_AS_3D,
        // which makes the command take a depth from the camera.
        _command.init(_globalZOrder, transform, flags | extraFlags);
        // The tag is captured by value, so the execution entry names the camera that was visiting
        // at queue time, whatever is current when the command runs. The captured this requires the
        // node to live until the queue has been executed.
        _command.func = [this, tag] { _log->push_back("draw " + tag); };
        // The queue gets the address of a member, and the next pass initialises that same member
        // again. This works because a pass is executed before the next one queues; otherwise a
        // node seen by two cameras would overwrite its own pending command.
        renderer->queueCommand(&_command);
        _log->push_back("queue " + tag);
        commandDepth = _command.getDepth();
        // Overwritten on each draw, so after a render it holds the answer for the last camera that
        // drew the node. The test area is 10x10 at the node's transform.
        insideView = renderer->isInsideView(transform, Size(10, 10));
    }

    uint32_t extraFlags = 0;
    float commandDepth = 0.0f;
    bool insideView = false;

private:
    CommandNode(const std::string& label, std::vector<std::string>* log) : ProbeNode(label, log) {}
    CustomCommand _command;
};

// ---- scenes ----

TEST_F(SceneCameraTest, PassesRunByCameraDepthAndEachIsDrawnBeforeTheNext) {
    Scene* scene = Scene::create();
    // Added first but placed by its depth: -1 sorts it ahead of the scene's default camera, which
    // has depth 0.
    Camera* early = Camera::createOrthographic(kWidth, kHeight, -1024, 1024);  // depth -1
    early->setCameraFlag(static_cast<unsigned short>(Camera::CameraFlag::USER1));
    Camera* late = Camera::create();  // depth 0, attached after the default camera
    late->setCameraFlag(static_cast<unsigned short>(Camera::CameraFlag::USER2));
    scene->addChild(early);
    scene->addChild(late);

    CommandNode* everywhere = CommandNode::create("all", &log);
    // A node is drawn by a camera when its mask contains the camera's flag. 1 | 2 | 4 matches the
    // default camera (1), USER1 (2) and USER2 (4), while the mask 2 below matches USER1 alone.
    everywhere->setCameraMask(1 | 2 | 4);
    CommandNode* firstOnly = CommandNode::create("user1", &log);
    firstOnly->setCameraMask(2);
    scene->addChild(everywhere);
    scene->addChild(firstOnly);
    // Entering is what attaches the cameras; before it the scene lists none and would have no
    // passes. The log is then emptied so the comparison covers the render alone.
    scene->onEnter();
    log.clear();

    scene->render(renderer);
    // Flag 2 comes first with depth -1. Flags 1 and 4 tie at depth 0 and keep their attachment
    // order, default camera first. Within a pass both queue entries precede both draw entries, and
    // no pass queues before the previous one has drawn.
    EXPECT_EQ(log, (std::vector<std::string>{"queue all@2", "queue user1@2", "draw all@2", "draw user1@2",
                                             "queue all@1", "draw all@1", "queue all@4", "draw all@4"}));
    // The visiting camera is set for the length of a pass and must be cleared afterwards, or code
    // running outside a render would see a stale one.
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    // A hidden camera has no pass; moving a camera's depth re-sorts the passes.
    log.clear();
    // Hiding flag 4 removes its pass, and depth 5 moves flag 2 behind the default camera at 0, so
    // the order becomes 1, then 2.
    late->setVisible(false);
    early->setDepth(5);
    // Held as a copy, not a reference, so that the comparison after the render can detect a pass
    // that left its own projection on the director's stack.
    const Mat4 projectionBefore = director->getMatrix(Director::MatrixStackType::PROJECTION);
    scene->render(renderer);
    EXPECT_EQ(log, (std::vector<std::string>{"queue all@1", "draw all@1", "queue all@2", "queue user1@2",
                                             "draw all@2", "draw user1@2"}));
    EXPECT_EQ(std::memcmp(projectionBefore.m, director->getMatrix(Director::MatrixStackType::PROJECTION).m,
                          sizeof(projectionBefore.m)),
              0);
    scene->onExit();
}

TEST_F(SceneCameraTest, CamerasAttachWhileRunningAndEqualDepthsKeepTheirOrder) {
    Scene* scene = Scene::create();
    Camera* a = Camera::create();
    Camera* b = Camera::create();
    Node* holder = Node::create();
    holder->addChild(b);  // deeper in the tree, still attached to the scene above
    scene->addChild(a);
    scene->addChild(holder);
    // Being in the tree is not enough: a camera is listed once the scene is entered.
    EXPECT_TRUE(scene->getCameras().empty());

    scene->onEnter();
    // The default camera leads because the scene has had it since creation; a and b follow in tree
    // order, although b sits one level deeper.
    EXPECT_EQ(scene->getCameras(), (std::vector<Camera*>{scene->getDefaultCamera(), a, b}));
    EXPECT_EQ(b->getAttachedScene(), scene);
    a->onEnter();  // entering again never lists it twice
    EXPECT_EQ(scene->getCameras().size(), 3u);

    // Removing a running ancestor makes the cameras below it exit, which must clear both sides of
    // the link: the scene's list and b's attached scene.
    holder->removeFromParent();
    EXPECT_EQ(scene->getCameras(), (std::vector<Camera*>{scene->getDefaultCamera(), a}));
    EXPECT_EQ(b->getAttachedScene(), nullptr);
    scene->onExit();
    EXPECT_TRUE(scene->getCameras().empty());
}

TEST_F(SceneCameraTest, RemoveAllChildrenKeepsOnlyTheDefaultCamera) {
    Scene* scene = Scene::create();
    // The pool is drained while the test still uses the scene, so the test needs its own
    // reference. The release at the end balances it.
    scene->retain();
    scene->addChild(Node::create());
    scene->addChild(Camera::create());
    Camera* defaultCamera = scene->getDefaultCamera();
    scene->removeAllChildren();
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(scene->getChildren()[0], defaultCamera);
    EXPECT_EQ(defaultCamera->getParent(), scene);

    // Taking the default camera out of the tree leaves the scene holding a live camera.
    defaultCamera->removeFromParent();
    // Draining gives up pending autoreleases. With the tree's reference gone as well, the camera
    // survives only if the scene itself retains it.
    scene_test::drainAutoreleasePool();
    EXPECT_EQ(scene->getDefaultCamera(), defaultCamera);
    // Refreshing must work on a camera that has no parent, and must not put it back into the tree.
    scene->refreshDefaultCamera();
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    scene->release();
}

TEST_F(SceneCameraTest, SizesAndDescription) {
    EXPECT_EQ(Scene::create()->getContentSize(), Size(kWidth, kHeight));
    EXPECT_EQ(Scene::createWithSize(Size(320, 480))->getContentSize(), Size(320, 480));
    Scene* scene = Scene::create();
    scene->setTag(3);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 3>");
    // Centred anchor, ignored for position: the scene's own matrix is the identity.
    EXPECT_TRUE(scene->getNodeToParentTransform().isIdentity());
}

TEST_F(SceneCameraTest, TheDirectorRendersItsRunningSceneThroughTheHooks) {
    Scene* scene = Scene::create();
    CommandNode* near = CommandNode::create("near", &log);
    CommandNode* far = CommandNode::create("far", &log);
    far->setPosition(5000, 5000);  // off the window
    // Drawn by the default camera (1) and by the second one (2), so the same node can be checked
    // with culling and without it.
    far->setCameraMask(1 | 2);
    Camera* second = Camera::create();
    second->setCameraFlag(2);
    // Depth 1 places this pass after the default camera's, which makes insideView report the
    // second camera's answer.
    second->setDepth(1);
    scene->addChild(near);
    scene->addChild(far);
    scene->addChild(second);

    director->runWithScene(scene);
    // The scene handed to runWithScene is picked up when a frame is drawn, so the checks on the
    // running scene come after this call.
    director->drawScene();
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_EQ(Camera::getDefaultCamera(), scene->getDefaultCamera());
    EXPECT_TRUE(near->isRunning());
    EXPECT_NE(std::find(log.begin(), log.end(), "draw near@1"), log.end());
    // Only the default camera culls: the far node is outside the window for it, not for the other.
    EXPECT_EQ(std::count(log.begin(), log.end(), "draw far@2"), 1);
    EXPECT_TRUE(far->insideView);  // the last pass was the second camera's
    log.clear();
    // With the second camera out of the mask, the default camera's pass is the last to set
    // insideView, and (5000, 5000) lies outside its 960x640 window.
    far->setCameraMask(1);
    director->drawScene();
    EXPECT_FALSE(far->insideView);

    // The nodes log into this test's fixture: leave an empty scene running instead.
    director->replaceScene(Scene::create());
    // The replacement takes effect during this frame, which is when the old scene's nodes stop
    // running.
    director->drawScene();
    EXPECT_FALSE(near->isRunning());
}

// ---- cameras ----

TEST_F(SceneCameraTest, TheDefaultCameraFollowsTheDirectorProjection) {
    Scene* scene = Scene::create();
    Camera* camera = scene->getDefaultCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getDepth(), 0);

    // 2D: at the origin, orthographic over the window.
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    EXPECT_EQ(camera->getPosition3D(), Vec3(0, 0, 0));
    // The expected matrix maps the window's corners (0, 0) and (960, 640) to the edges of the
    // view, with depth from -1024 to 1024.
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &orthographic);
    EXPECT_EQ(camera->getProjectionMatrix(), orthographic);

    // 3D: eye distance 640 / 1.1566 above the middle of the window.
    director->setProjection(Director::Projection::_3D);
    // 640 / 1.1566 is about 553.346. The far plane adds half the window height: 553.346 + 320 =
    // 873.346. Checking against both the literal and the formula catches a change in either.
    const float zEye = kHeight / 1.1566f;
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_NEAR(camera->getPosition3D().x, 480.0f, 1e-3f);
    EXPECT_NEAR(camera->getPosition3D().y, 320.0f, 1e-3f);
    EXPECT_NEAR(camera->getPosition3D().z, 553.346f, 1e-2f);
    EXPECT_FLOAT_EQ(camera->getNearPlane(), 10.0f);
    EXPECT_NEAR(camera->getFarPlane(), 873.346f, 1e-2f);
    EXPECT_NEAR(camera->getFarPlane(), zEye + kHeight / 2, 1e-3f);

    // Its view-projection is the director's own 3D projection.
    const Mat4 directorProjection = director->getMatrix(Director::MatrixStackType::PROJECTION);
    const Mat4& viewProjection = camera->getViewProjectionMatrix();
    for (int i = 0; i < 16; ++i) {
        // The tolerance is absolute for entries up to 1 and relative above that, since the large
        // translation terms lose more digits in float arithmetic.
        const float tolerance = 1e-4f * std::max(1.0f, std::fabs(directorProjection.m[i]));
        EXPECT_NEAR(viewProjection.m[i], directorProjection.m[i], tolerance) << i;
    }

    // Going back to 2D must undo the position as well as the projection, or the view would stay
    // shifted to the middle of the window.
    director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(camera->getPosition3D(), Vec3(0, 0, 0));
    EXPECT_EQ(camera->getProjectionMatrix(), orthographic);
}

TEST_F(SceneCameraTest, ProjectAndUnprojectUnderThe3DDefaultCamera) {
    // Set before the camera is created, because Camera::create configures itself from the
    // projection the director has at that moment.
    director->setProjection(Director::Projection::_3D);
    Camera* camera = Camera::create();
    // The eye looks straight at the window's middle, so this point lands on the middle of the
    // screen, where the direction of the y axis makes no difference.
    const Vec2 centre = camera->project(Vec3(480, 320, 0));
    EXPECT_NEAR(centre.x, 480.0f, 1e-2f);
    EXPECT_NEAR(centre.y, 320.0f, 1e-2f);
    // Screen y grows downwards.
    EXPECT_LT(camera->project(Vec3(480, 400, 0)).y, 320.0f);

    const float eyeZ = camera->getPositionZ();
    // The third component chooses the depth: 0 is the near plane and 1 the far plane. Here they
    // lie at z = 553.346 - 10 = 543.346 and 553.346 - 873.346 = -320.
    const Vec3 onNear = camera->unproject(Vec3(480, 320, 0));
    const Vec3 onFar = camera->unproject(Vec3(480, 320, 1));
    EXPECT_NEAR(onNear.z, eyeZ - camera->getNearPlane(), 1e-2f);
    EXPECT_NEAR(onFar.z, eyeZ - camera->getFarPlane(), 0.5f);
    EXPECT_NEAR(onNear.x, 480.0f, 1e-2f);
    EXPECT_NEAR(onFar.y, 320.0f, 1e-1f);

    // A point on the ground plane goes back to where it was projected from.
    const Vec2 screen = camera->project(Vec3(100, 50, 0));
    const Vec3 nearPoint = camera->unproject(Vec3(screen.x, screen.y, 0));
    const Vec3 farPoint = camera->unproject(Vec3(screen.x, screen.y, 1));
    // The fraction of the way from near to far at which the line crosses z = 0: 543.346 / (543.346
    // + 320), about 0.629. Interpolating x and y by it must return 100 and 50.
    const float t = nearPoint.z / (nearPoint.z - farPoint.z);
    EXPECT_NEAR(nearPoint.x + (farPoint.x - nearPoint.x) * t, 100.0f, 0.1f);
    EXPECT_NEAR(nearPoint.y + (farPoint.y - nearPoint.y) * t, 50.0f, 0.1f);
}

TEST_F(SceneCameraTest, CreatedCamerasStartWithTheirDepths) {
    // Cameras made with explicit planes start at -1 and so run before a scene's default camera;
    // Camera::create starts at 0, level with it.
    EXPECT_EQ(Camera::createPerspective(60, 1.5f, 1, 1000)->getDepth(), -1);
    EXPECT_EQ(Camera::createOrthographic(10, 10, -1, 1)->getDepth(), -1);
    EXPECT_EQ(Camera::create()->getDepth(), 0);
    Camera* perspective = Camera::createPerspective(60, 1.5f, 1, 1000);
    EXPECT_FLOAT_EQ(perspective->getFieldOfView(), 60.0f);
    EXPECT_FLOAT_EQ(perspective->getAspectRatio(), 1.5f);
}

// No scene is involved and nothing is visited, so the view has to pick up the ancestor's move when
// it is asked for.
TEST_F(SceneCameraTest, TheViewFollowsAMovingAncestor) {
    Node* rig = Node::create();
    Camera* camera = Camera::createPerspective(60, 1.5f, 1, 1000);
    rig->addChild(camera);
    const Mat4 before = camera->getViewMatrix();
    EXPECT_TRUE(before.isIdentity());
    rig->setPosition(10, 20);
    const Mat4& after = camera->getViewMatrix();
    // Elements 12 and 13 hold the x and y translation. The view is the inverse of the camera's
    // world transform, so a rig at (10, 20) gives -10 and -20.
    EXPECT_FLOAT_EQ(after.m[12], -10.0f);
    EXPECT_FLOAT_EQ(after.m[13], -20.0f);
    Mat4 expected = camera->getProjectionMatrix() * after;
    // The combined matrix must be refreshed along with the view; a cached product from before the
    // move would differ in its translation.
    EXPECT_EQ(camera->getViewProjectionMatrix(), expected);
}

TEST_F(SceneCameraTest, LookAtTurnsTheMinusZAxisTowardsTheTarget) {
    struct Case {
        Vec3 eye;
        Vec3 target;
    };
    // The rows cover a plain view down -Z, diagonals, targets behind the camera and targets with
    // no z offset, where the angle about Y cannot come from dividing by z.
    const Case cases[] = {
        {Vec3(0, 0, 10), Vec3(0, 0, 0)},
        {Vec3(5, 5, 5), Vec3(0, 0, 0)},
        {Vec3(1, 2, 3), Vec3(1, -5, 3.5f)},
        {Vec3(0, 0, 0), Vec3(0, 3, -4)},
        {Vec3(0, 0, 0), Vec3(2, -1, 9)},
        {Vec3(0, 0, 0), Vec3(10, 0, 0)},
        // Looking along the X-Y plane: a quarter turn about Y.
        {Vec3(0, 0, 0), Vec3(-10, 0, 0)},
        {Vec3(0, 0, 0), Vec3(-3, 4, 0)},
        {Vec3(0, 0, 0), Vec3(3, 4, 0)},
        {Vec3(0, 0, 0), Vec3(3, -4, 0)},
        {Vec3(0, 0, 0), Vec3(-3, -4, 0)},
    };
    for (const Case& c : cases) {
        Camera* camera = Camera::createPerspective(60, 1, 1, 100);
        camera->setPosition3D(c.eye);
        camera->lookAt(c.target);
        const Mat4& m = camera->getNodeToParentTransform();
        // Elements 8 to 10 are the camera's local Z axis in its parent's space. A camera looks
        // along minus Z, hence the signs.
        Vec3 forward(-m.m[8], -m.m[9], -m.m[10]);
        Vec3 wanted = c.target - c.eye;
        wanted.normalize();
        forward.normalize();
        // Both vectors have unit length, so a dot product of 1 means they point the same way. Roll
        // about that axis is not checked.
        EXPECT_NEAR(forward.dot(wanted), 1.0f, 1e-4f) << c.target.x << " " << c.target.y << " " << c.target.z;
        EXPECT_EQ(camera->getPosition3D(), c.eye);
    }
}

TEST_F(SceneCameraTest, ThreeDCommandsTakeTheirDepthFromTheVisitingCamera) {
    Scene* scene = Scene::create();
    CommandNode* node = CommandNode::create("deep", &log);
    node->extraFlags = Node::FLAGS_RENDER_AS_3D;
    // The camera at the origin looks down -Z, so a node at z = -100 is 100 in front of it. Depth
    // is positive in the viewing direction.
    node->setPositionZ(-100);
    scene->addChild(node);
    scene->onEnter();
    scene->render(renderer);  // the 2D default camera sits at the origin
    EXPECT_NEAR(node->commandDepth, 100.0f, 1e-3f);
    EXPECT_NEAR(scene->getDefaultCamera()->getDepthInView(node->getNodeToWorldTransform()), 100.0f, 1e-3f);
    scene->onExit();
}

// ---- physics hand-over ----

// Stand-ins for the physics library's world and bodies.
struct FakeWorld {
    std::vector<int> bodies;  // body ids in the order added
    int staleMarks = 0;
    int steps = 0;
    bool autoStep = true;
};
// Lives on a test's stack and is not freed by its count: refs starts at 1 for the test itself and
// the hooks just move it up and down. It has to outlive the nodes that point at it.
struct FakeBody {
    explicit FakeBody(int bodyId) : id(bodyId) {}
    int id;
    int refs = 1;
    Node* node = nullptr;
    FakeWorld* world = nullptr;
    Vec2 position;
    // NaN is unequal to everything, itself included, so no position can match the recorded one
    // until a real one is stored.
    Vec2 recorded{NAN, NAN};
    float rotation = 0.0f;
};

// The engine passes these pointers around as opaque handles, so the fakes travel as PhysicsWorld
// and PhysicsBody and are cast back before use. Nothing may dereference them under the engine's
// types.
FakeWorld* asWorld(const PhysicsWorld* w) {
    return reinterpret_cast<FakeWorld*>(const_cast<PhysicsWorld*>(w));
}
FakeBody* asBody(const PhysicsBody* b) {
    return reinterpret_cast<FakeBody*>(const_cast<PhysicsBody*>(b));
}
PhysicsBody* bodyOf(FakeBody& b) {
    return reinterpret_cast<PhysicsBody*>(&b);
}

PhysicsHooks fakePhysics() {
    PhysicsHooks hooks;
    // Ownership of the new world goes to the caller, and destroyWorld is its counterpart.
    hooks.createWorld = [](Scene*) { return reinterpret_cast<PhysicsWorld*>(new FakeWorld()); };
    hooks.destroyWorld = [](PhysicsWorld* w) { delete asWorld(w); };
    // Records the id for checks of the order and sets the body's link to its world, which getWorld
    // reads back.
    hooks.addBody = [](PhysicsWorld* w, PhysicsBody* b) {
        asWorld(w)->bodies.push_back(asBody(b)->id);
        asBody(b)->world = asWorld(w);
    };
    hooks.isAutoStep = [](const PhysicsWorld* w) { return asWorld(w)->autoStep; };
    hooks.step = [](PhysicsWorld* w, float) { ++asWorld(w)->steps; };
    hooks.setTransformsStale = [](PhysicsWorld* w) { ++asWorld(w)->staleMarks; };
    hooks.retainBody = [](PhysicsBody* b) { ++asBody(b)->refs; };
    hooks.releaseBody = [](PhysicsBody* b) { --asBody(b)->refs; };
    hooks.getNode = [](const PhysicsBody* b) { return asBody(b)->node; };
    hooks.setNode = [](PhysicsBody* b, Node* n) { asBody(b)->node = n; };
    hooks.getWorld = [](const PhysicsBody* b) { return reinterpret_cast<PhysicsWorld*>(asBody(b)->world); };
    // Clears the body's link alone; its id stays in the world's list. Tests of removal therefore
    // look at body.world, not at bodies.
    hooks.removeFromWorld = [](PhysicsBody* b) { asBody(b)->world = nullptr; };
    hooks.getPosition = [](const PhysicsBody* b) { return asBody(b)->position; };
    hooks.setPosition = [](PhysicsBody* b, const Vec2& p) { asBody(b)->position = p; };
    hooks.getRotation = [](const PhysicsBody* b) { return asBody(b)->rotation; };
    hooks.setRotation = [](PhysicsBody* b, float r) { asBody(b)->rotation = r; };
    hooks.getRecordedPosition = [](const PhysicsBody* b) { return asBody(b)->recorded; };
    hooks.setRecordedPosition = [](PhysicsBody* b, const Vec2& p) { asBody(b)->recorded = p; };
    return hooks;
}

class ScenePhysicsTest : public SceneCameraTest {
protected:
    void SetUp() override {
        SceneCameraTest::SetUp();
        installPhysicsHooks(fakePhysics());
    }
    void TearDown() override {
        SceneCameraTest::TearDown();  // the scenes die here, while the fake table is still in
        installPhysicsHooks(PhysicsHooks{});
    }
    // A node carrying a body with that id, and a child carrying another.
    Node* pairWithBodies(FakeBody& parentBody, FakeBody& childBody) {
        Node* parent = Node::create();
        Node* child = Node::create();
        parent->setPhysicsBody(bodyOf(parentBody));
        child->setPhysicsBody(bodyOf(childBody));
        parent->addChild(child);
        return parent;
    }
};

TEST_F(ScenePhysicsTest, ASceneWithAWorldTakesTheBodiesOfEverySubtreeAddedBelowIt) {
    FakeBody a{1}, b{2}, c{3}, d{4};
    Scene* physical = Scene::createWithPhysics();
    ASSERT_NE(physical, nullptr);
    ASSERT_NE(physical->getPhysicsWorld(), nullptr);
    // The pair is linked before it is added, so one addChild must collect the whole subtree,
    // parent first: ids 1, 2.
    physical->addChild(pairWithBodies(a, b));
    EXPECT_EQ(asWorld(physical->getPhysicsWorld())->bodies, (std::vector<int>{1, 2}));

    // Deeper down, the node's own insertion finds the scene.
    Node* holder = Node::create();
    physical->addChild(holder);
    holder->addChild(pairWithBodies(c, d));
    EXPECT_EQ(asWorld(physical->getPhysicsWorld())->bodies, (std::vector<int>{1, 2, 3, 4}));

    // Removing the subtree takes its bodies out of the world.
    holder->removeFromParent();
    // Both bodies of the removed pair lose their world, while a, in a subtree still attached,
    // keeps its own.
    EXPECT_EQ(c.world, nullptr);
    EXPECT_EQ(d.world, nullptr);
    EXPECT_NE(a.world, nullptr);

    FakeBody e{5}, f{6};
    Scene* plain = Scene::create();
    plain->addChild(pairWithBodies(e, f));
    EXPECT_EQ(plain->getPhysicsWorld(), nullptr);
    EXPECT_EQ(e.world, nullptr);

    // The pool still holds nodes that point at the bodies on this stack frame, so they have to be
    // destroyed before the function returns.
    scene_test::drainAutoreleasePool();
}

TEST_F(ScenePhysicsTest, WithoutThePhysicsLibraryNoPhysicsSceneIsMade) {
    // An empty table stands for a build without the library: with no createWorld hook, creation
    // gives null.
    installPhysicsHooks(PhysicsHooks{});
    EXPECT_EQ(Scene::createWithPhysics(), nullptr);
}

TEST_F(ScenePhysicsTest, ABodyCentresItsNodeAndDrivesItsPlacementAtTheVisit) {
    FakeBody body{1};
    Scene* scene = Scene::createWithPhysics();
    ASSERT_NE(scene, nullptr);
    Node* parent = Node::create();
    parent->setPosition(100, 0);
    Node* node = Node::create();
    node->setContentSize(Size(10, 10));
    node->setPhysicsBody(bodyOf(body));
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0.5f, 0.5f));
    node->setAnchorPoint(Vec2(0, 0));  // ignored while a body is attached
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // One reference belongs to the test and one to the node.
    EXPECT_EQ(body.refs, 2);
    EXPECT_EQ(body.node, node);
    parent->addChild(node);
    scene->addChild(parent);

    // The visit converts world to parent coordinates: the parent stands at (100, 0), so (130, 40)
    // becomes (30, 40). The parent is not rotated, so the angle carries over unchanged.
    body.position = Vec2(130, 40);  // world coordinates
    body.rotation = 45;
    scene->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->getPosition(), Vec2(30, 40));
    EXPECT_FLOAT_EQ(node->getRotation(), 45.0f);

    // Moving the node marks the world's transforms stale; the world's push writes them back.
    const int marks = asWorld(scene->getPhysicsWorld())->staleMarks;
    node->setPosition(50, 60);
    EXPECT_EQ(asWorld(scene->getPhysicsWorld())->staleMarks, marks + 1);
    // The opposite direction: the node's (50, 60) under the parent at (100, 0) is written to the
    // body as (150, 60).
    scene->pushTransformToPhysicsBody(scene->getNodeToParentTransform(), 0, 1, 1);
    EXPECT_EQ(body.position, Vec2(150, 60));

    scene->stepPhysics(0.016f);
    EXPECT_EQ(asWorld(scene->getPhysicsWorld())->steps, 1);
    // With automatic stepping off, stepPhysics must leave the world alone, so the count stays at
    // 1.
    asWorld(scene->getPhysicsWorld())->autoStep = false;
    scene->stepPhysics(0.016f);
    EXPECT_EQ(asWorld(scene->getPhysicsWorld())->steps, 1);

    // Detaching gives back the node's reference and clears the body's link to it, leaving the
    // single reference the test began with.
    node->setPhysicsBody(nullptr);
    EXPECT_EQ(body.refs, 1);
    EXPECT_EQ(body.node, nullptr);
    scene_test::drainAutoreleasePool();
}

}  // namespace scene_camera_tests
}  // namespace bolt
