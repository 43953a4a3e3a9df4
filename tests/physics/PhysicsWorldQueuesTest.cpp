#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/physics/PhysicsTestSupport.h"

// What a contact handler changes waits in the world's queues until the step is over. Games end a
// level from such a handler ("the ball reached the goal"), taking away the body that was hit and
// switching scenes, so the world may end, or another world take over, before those queues are
// flushed: whatever the queues name must still be there, or be forgotten, when that happens.

namespace bolt {
namespace physics_world_queues_tests {

using physics_test::kFrame;
using physics_test::PhysicsTest;

using PhysicsWorldQueuesTest = PhysicsTest;

int constraintsIn(cpSpace* space) {
    int count = 0;
    cpSpaceEachConstraint(space, [](cpConstraint*, void* data) { ++*static_cast<int*>(data); }, &count);
    return count;
}

// Two balls on a pin joint, falling on a floor; the handler acts once, on the first landing.
struct Level {
    Node* nodeA = nullptr;
    Node* nodeB = nullptr;
    PhysicsBody* a = nullptr;
    PhysicsBody* b = nullptr;
    PhysicsJoint* joint = nullptr;
};

class Landing : public PhysicsWorldQueuesTest {
protected:
    Level makeLevel() {
        Level level;
        PhysicsBody* floor = PhysicsBody::createEdgeSegment(Vec2(-300, 0), Vec2(300, 0));
        floor->setContactTestBitmask(-1);
        place(floor, Vec2::ZERO);
        level.a = PhysicsBody::createCircle(10.0f);
        level.b = PhysicsBody::createCircle(10.0f);
        level.a->setContactTestBitmask(-1);
        level.b->setContactTestBitmask(-1);
        level.nodeA = place(level.a, Vec2(0, 13));
        level.nodeB = place(level.b, Vec2(30, 13));
        level.joint = PhysicsJointPin::construct(level.a, level.b, Vec2(15, 13));
        world->addJoint(level.joint);
        frames(1);
        return level;
    }

    // Runs frames until the first landing has run the handler (inside the step, the space locked).
    void onFirstLanding(const std::function<void()>& handler) {
        auto done = std::make_shared<bool>(false);
        EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
        listener->beginHandler = [done, handler, this](PhysicsContact&) {
            if (!*done) {
                *done = true;
                EXPECT_TRUE(cpSpaceIsLocked(world->getSpace()));
                handler();
            }
            return true;
        };
        listen(listener);
        for (int i = 0; i < 60 && !*done; ++i) frames(1);
        ASSERT_TRUE(*done);
    }

    // The scene (and its world) goes, as a replaced scene does once the director lets go of it.
    void endLevel() {
        if (!scene) return;
        for (EventListener* listener : listeners)
            scene_test::director()->getEventDispatcher()->removeEventListener(listener);
        listeners.clear();
        scene->release();
        scene = nullptr;
        world = nullptr;
        scene_test::drainAutoreleasePool();
    }
};

TEST_F(Landing, WhatTheHandlerTakesAwayIsGoneHoweverTheWorldGoesOn) {
    struct Take {
        std::string name;
        std::function<void(PhysicsWorld*, Level&)> take;
        bool jointSurvives;
    };
    const Take takes[] = {
        {"the hit ball's node leaves", [](PhysicsWorld*, Level& l) { l.nodeA->removeFromParent(); }, false},
        {"the hit ball leaves the world", [](PhysicsWorld* w, Level& l) { w->removeBody(l.a); }, false},
        {"every body leaves the world", [](PhysicsWorld* w, Level&) { w->removeAllBodies(); }, false},
        {"the joint is removed", [](PhysicsWorld* w, Level& l) { w->removeJoint(l.joint); }, false},
        {"every joint is removed", [](PhysicsWorld* w, Level&) { w->removeAllJoints(); }, false},
        {"the joint is removed and the node leaves",
         [](PhysicsWorld* w, Level& l) {
             w->removeAllJoints();
             l.nodeB->removeFromParent();
         },
         false},
        {"the joint leaves without being deleted", [](PhysicsWorld*, Level& l) { l.joint->removeFormWorld(); },
         true},
    };
    enum class Then { WorldEnds, RemovedAgainThenUpdates, Updates, UpdatesThenEnds };
    const std::pair<Then, const char*> thens[] = {
        {Then::WorldEnds, "the world ends before its next update"},
        {Then::RemovedAgainThenUpdates, "the joints and bodies are removed again before the next update"},
        {Then::Updates, "the world updates"},
        {Then::UpdatesThenEnds, "the world updates, then ends"},
    };
    for (const Take& take : takes) {
        for (const auto& [then, thenName] : thens) {
            SCOPED_TRACE(take.name + ", " + thenName);
            TearDown();
            SetUp();
            Level level = makeLevel();
            ASSERT_EQ(world->getJoints().size(), 1u);
            level.a->retain();
            level.b->retain();
            PhysicsWorld* w = world;
            onFirstLanding([&] { take.take(w, level); });
            switch (then) {
                case Then::WorldEnds:
                    endLevel();
                    break;
                case Then::RemovedAgainThenUpdates:
                    world->removeAllJoints();
                    world->removeBody(level.a);
                    frames(2);
                    break;
                case Then::Updates:
                    frames(2);
                    break;
                case Then::UpdatesThenEnds:
                    frames(2);
                    endLevel();
                    break;
            }
            if (world) {
                EXPECT_TRUE(world->getJoints().empty());
                EXPECT_EQ(constraintsIn(world->getSpace()), 0);
            }
            EXPECT_TRUE(level.a->getJoints().empty());
            EXPECT_TRUE(level.b->getJoints().empty());
            // Removed again with its deletion asked, it is deleted after all.
            if (take.jointSurvives && then != Then::RemovedAgainThenUpdates) {
                EXPECT_EQ(level.joint->getWorld(), nullptr);
                delete level.joint;  // the creator's again
            }
            level.a->release();
            level.b->release();
        }
    }
}

// A joint removed while the world stepped stays the world's until its next update; a query
// meanwhile flushes the bodies (and a body removed with it may die then). Added back before the
// update, a joint whose body is gone stayed in the world, in one body's joint list, for good: it is
// deleted instead, as any joint that cannot be made.
TEST_F(Landing, AJointAddedBackAfterItsBodyWentIsDeleted) {
    Level level = makeLevel();
    level.a->retain();
    PhysicsWorld* w = world;
    onFirstLanding([&] { level.nodeB->removeFromParent(); });  // the joint leaves with body B
    // Before the next update: a query flushes the bodies, and B (its node gone) dies.
    world->queryPoint([](PhysicsWorld&, PhysicsShape&, void*) { return true; }, Vec2(0, 0), nullptr);
    scene_test::drainAutoreleasePool();
    ASSERT_EQ(level.joint->getBodyB(), nullptr);
    w->addJoint(level.joint);
    frames(2);
    EXPECT_TRUE(world->getJoints().empty());
    EXPECT_TRUE(level.a->getJoints().empty());
    level.a->release();
}

// A body taken out of the world while it steps stays in the space, with its shapes, until the step
// is over. A shape then taken from that body (its only owner) lived no longer than the call, and
// the space went on colliding the freed shape: the world keeps it until it has taken it out.
TEST_F(Landing, AShapeTakenFromABodyThatLeftDuringTheStepLivesUntilTheSpaceLetsGo) {
    const std::pair<const char*, std::function<void(PhysicsWorld*, Level&)>> leaves[] = {
        {"every body leaves the world", [](PhysicsWorld* w, Level&) { w->removeAllBodies(); }},
        {"the ball leaves the world", [](PhysicsWorld* w, Level& l) { w->removeBody(l.a); }},
        {"the ball's node leaves", [](PhysicsWorld*, Level& l) { l.nodeA->removeFromParent(); }},
    };
    for (const auto& entry : leaves) {
        SCOPED_TRACE(entry.first);
        const auto& leave = entry.second;
        TearDown();
        SetUp();
        Level level = makeLevel();
        level.a->retain();
        // A shape of the ball's that touches nothing (the contact in hand holds those that do).
        PhysicsShape* shape = level.a->addShape(PhysicsShapeCircle::create(2.0f, PhysicsShapeMaterial(), Vec2(0, 8)));
        scene_test::drainAutoreleasePool();  // the body is the shape's only owner
        const cpShape* taken = shape->getChipmunkShapes().front();
        PhysicsWorld* w = world;
        onFirstLanding([&] {
            leave(w, level);
            level.a->removeShape(shape);
            EXPECT_EQ(PhysicsShape::fromChipmunkShape(taken), shape) << "alive while the space holds it";
        });
        frames(2);
        EXPECT_EQ(PhysicsShape::fromChipmunkShape(taken), nullptr) << "freed once the space let go";
        EXPECT_EQ(level.a->getShapes().size(), 1u);
        level.a->release();
    }
}

// A subtree leaving its scene takes its bodies out of the world node by node, and each body's
// contacts end at once: their separate handlers may take away (and free) nodes of the subtree that
// the walk is in or has still to reach. The walk goes on with the nodes that are still there, and
// none of the subtree's bodies stays in the world.
TEST_F(PhysicsWorldQueuesTest, ASubtreeLeavesWhileSeparateHandlersTakeItsNodesAway) {
    enum class Take { TheNodeLeaving, ItsSibling, TheWholeSubtreeAgain };
    for (const Take take : {Take::TheNodeLeaving, Take::ItsSibling, Take::TheWholeSubtreeAgain}) {
        SCOPED_TRACE(static_cast<int>(take));
        TearDown();
        SetUp();
        PhysicsBody* floor = PhysicsBody::createEdgeSegment(Vec2(-300, 0), Vec2(300, 0));
        floor->setContactTestBitmask(-1);
        place(floor, Vec2::ZERO);
        Node* container = Node::create();
        scene->addChild(container);
        Node* balls[2];
        for (int i = 0; i < 2; ++i) {
            PhysicsBody* ball = PhysicsBody::createCircle(10.0f);
            ball->setContactTestBitmask(-1);
            balls[i] = Node::create();
            balls[i]->setPhysicsBody(ball);
            balls[i]->setPosition(Vec2(40.0f * i, 10.5f));
            container->addChild(balls[i]);
        }
        frames(30);
        bool once = false;
        EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
        listener->separateHandler = [&](PhysicsContact&) {
            if (once) return;
            once = true;
            switch (take) {
                case Take::TheNodeLeaving:
                    balls[0]->removeFromParent();
                    break;
                case Take::ItsSibling:
                    balls[1]->removeFromParent();
                    break;
                case Take::TheWholeSubtreeAgain:
                    container->removeAllChildren();
                    break;
            }
        };
        listen(listener);  // after the last step: a removal's separate events reach it all the same
        container->removeFromParent();
        EXPECT_TRUE(once);
        ASSERT_EQ(world->getAllBodies().size(), 1u);
        EXPECT_EQ(world->getAllBodies().front(), floor);
        frames(2);
    }
}

// Moved to another world from the handler, a body, a shape or a joint is still in the first
// world's space, which cannot let go of it while it steps; Chipmunk stops the process when one is
// added to a second space. The other world takes it once the first has let go, whichever of the
// two is updated first or ends first.
TEST_F(Landing, WhatTheHandlerMovesToAnotherWorldGoesThereOnceTheFirstLetsGo) {
    enum class What { Node, JointedNodes, Shape, Joint };
    const std::pair<What, const char*> whats[] = {
        {What::Node, "the hit ball's node moves to the other scene"},
        {What::JointedNodes, "both jointed nodes move to the other scene"},
        {What::Shape, "the hit ball's shape moves to a body of the other world"},
        {What::Joint, "the joint is added to the other world"},
    };
    enum class When { InsideTheStep, BeforeTheFirstUpdates, AfterTheFirstUpdates, AfterTheFirstEnds };
    const std::pair<When, const char*> whens[] = {
        {When::InsideTheStep, "the other world is stepped inside the handler"},
        {When::BeforeTheFirstUpdates, "the other world updates before the first"},
        {When::AfterTheFirstUpdates, "the other world updates after the first"},
        {When::AfterTheFirstEnds, "the first world ends before the other updates"},
    };
    for (const auto& [what, whatName] : whats) {
        for (const auto& [when, whenName] : whens) {
            SCOPED_TRACE(std::string(whatName) + ", " + whenName);
            TearDown();
            SetUp();
            Scene* other = Scene::createWithPhysics();
            other->retain();
            PhysicsWorld* otherWorld = other->getPhysicsWorld();
            PhysicsBody* holder = PhysicsBody::createCircle(10.0f);
            Node* holderNode = Node::create();
            holderNode->setPosition(Vec2(500, 500));
            holderNode->setPhysicsBody(holder);
            other->addChild(holderNode);
            otherWorld->update(kFrame);
            Level level = makeLevel();
            level.a->retain();
            PhysicsShape* shape = level.a->getFirstShape();
            shape->retain();
            auto move = [other](Node* node) {
                node->retain();
                node->removeFromParent();
                other->addChild(node);
                node->release();
            };
            onFirstLanding([&, what = what, when = when] {
                switch (what) {
                    case What::Node:
                        move(level.nodeA);
                        break;
                    case What::JointedNodes:
                        move(level.nodeA);
                        move(level.nodeB);
                        break;
                    case What::Shape:
                        holder->addShape(shape);
                        break;
                    case What::Joint:
                        otherWorld->addJoint(level.joint);
                        break;
                }
                if (when == When::InsideTheStep) otherWorld->update(kFrame);
            });
            switch (when) {
                case When::InsideTheStep:
                case When::BeforeTheFirstUpdates:
                    otherWorld->update(kFrame);
                    frames(1);
                    break;
                case When::AfterTheFirstUpdates:
                    frames(1);
                    break;
                case When::AfterTheFirstEnds:
                    endLevel();
                    break;
            }
            otherWorld->update(kFrame);
            if (world) frames(1);
            cpSpace* otherSpace = otherWorld->getSpace();
            switch (what) {
                case What::Node:
                case What::JointedNodes:
                    EXPECT_EQ(level.a->getWorld(), otherWorld);
                    EXPECT_EQ(cpBodyGetSpace(level.a->getCPBody()), otherSpace);
                    EXPECT_EQ(cpShapeGetSpace(shape->getChipmunkShapes().front()), otherSpace);
                    break;
                case What::Shape:
                    EXPECT_EQ(shape->getBody(), holder);
                    EXPECT_EQ(cpShapeGetSpace(shape->getChipmunkShapes().front()), otherSpace);
                    EXPECT_EQ(cpShapeGetBody(shape->getChipmunkShapes().front()), holder->getCPBody());
                    break;
                case What::Joint:
                    if (world) {
                        EXPECT_TRUE(world->getJoints().empty());
                        EXPECT_EQ(otherWorld->getJoints().size(), 1u);
                    }
                    break;
            }
            // A body leaving its world takes its joints along: the pin stays only when its bodies do.
            if (world) EXPECT_EQ(constraintsIn(world->getSpace()), what == What::Shape ? 1 : 0);
            if (what == What::JointedNodes) {
                EXPECT_EQ(cpBodyGetSpace(level.b->getCPBody()), otherSpace);
                EXPECT_TRUE(otherWorld->getJoints().empty());
            }
            otherWorld->update(kFrame);
            shape->release();
            level.a->release();
            endLevel();
            other->release();
            scene_test::drainAutoreleasePool();
        }
    }
}

// Added to another world from the handler, a joint waits for that world while the first, which
// steps, still has to let go of it: taken out of the first world meanwhile without being deleted
// (the world its getWorld still answers), it goes on to the other world as asked, and stays in its
// bodies' joint lists as every joint of a world does (else a body leaving that world would leave
// it behind).
TEST_F(Landing, AJointMovedToAnotherWorldAndTakenOutOfTheFirstGoesOnWithItsBodies) {
    const std::pair<const char*, std::function<void(PhysicsWorld*, PhysicsJoint*)>> takes[] = {
        {"removeFormWorld", [](PhysicsWorld*, PhysicsJoint* joint) { joint->removeFormWorld(); }},
        {"the first world's removeJoint, kept",
         [](PhysicsWorld* w, PhysicsJoint* joint) { w->removeJoint(joint, false); }},
    };
    for (const auto& [takeName, take] : takes) {
        for (const bool whileLocked : {true, false}) {
            SCOPED_TRACE(std::string(takeName) + (whileLocked ? ", in the handler" : ", after the step"));
            TearDown();
            SetUp();
            Scene* other = Scene::createWithPhysics();
            other->retain();
            PhysicsWorld* otherWorld = other->getPhysicsWorld();
            Level level = makeLevel();
            PhysicsWorld* w = world;
            onFirstLanding([&, take = take, whileLocked = whileLocked] {
                otherWorld->addJoint(level.joint);
                if (whileLocked) take(w, level.joint);
            });
            if (!whileLocked) take(w, level.joint);
            frames(1);
            otherWorld->update(kFrame);
            EXPECT_EQ(level.joint->getWorld(), otherWorld);
            EXPECT_EQ(otherWorld->getJoints().size(), 1u);
            EXPECT_TRUE(world->getJoints().empty());
            for (PhysicsBody* body : {level.a, level.b}) {
                EXPECT_EQ(body->getJoints(), std::vector<PhysicsJoint*>{level.joint});
            }
            endLevel();
            other->release();
            scene_test::drainAutoreleasePool();
        }
    }
}

}  // namespace physics_world_queues_tests
}  // namespace bolt
