#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/physics/PhysicsTestSupport.h"

namespace bolt {
namespace physics_joint_tests {

using physics_test::PhysicsTest;

using PhysicsJointTest = PhysicsTest;

int constraintsInSpace(PhysicsWorld* world) {
    int count = 0;
    cpSpaceEachConstraint(
        world->getSpace(), [](cpConstraint*, void* data) { ++*static_cast<int*>(data); }, &count);
    return count;
}

bool finite(const Vec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

TEST_F(PhysicsJointTest, EveryKindIsMadeSteppedAndRemoved) {
    struct Case {
        std::string name;
        std::function<PhysicsJoint*(PhysicsBody*, PhysicsBody*)> make;
        std::size_t constraints;
    };
    const Case cases[] = {
        {"fixed",
         [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointFixed::construct(a, b, Vec2(15, 100)); }, 2},
        {"pin",
         [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointPin::construct(a, b, Vec2(15, 100)); }, 1},
        {"pin2",
         [](PhysicsBody* a, PhysicsBody* b) {
             return PhysicsJointPin::construct(a, b, Vec2(15, 0), Vec2(-15, 0));
         },
         1},
        {"limit",
         [](PhysicsBody* a, PhysicsBody* b) {
             return PhysicsJointLimit::construct(a, b, Vec2::ZERO, Vec2::ZERO);
         },
         1},
        {"distance",
         [](PhysicsBody* a, PhysicsBody* b) {
             return PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO);
         },
         1},
        {"spring",
         [](PhysicsBody* a, PhysicsBody* b) {
             return PhysicsJointSpring::construct(a, b, Vec2::ZERO, Vec2::ZERO, 100.0f, 1.0f);
         },
         1},
        {"groove",
         [](PhysicsBody* a, PhysicsBody* b) {
             return PhysicsJointGroove::construct(a, b, Vec2(-50, 0), Vec2(50, 0), Vec2::ZERO);
         },
         1},
        {"rotary spring",
         [](PhysicsBody* a, PhysicsBody* b) {
             return PhysicsJointRotarySpring::construct(a, b, 100.0f, 1.0f);
         },
         1},
        {"rotary limit",
         [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointRotaryLimit::construct(a, b); }, 1},
        {"ratchet",
         [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointRatchet::construct(a, b, 0.0f, 0.5f); }, 1},
        {"gear", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointGear::construct(a, b, 0.0f, 2.0f); },
         1},
        {"motor", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointMotor::construct(a, b, 1.0f); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PhysicsBody* anchor = PhysicsBody::createBox(Size(10, 10));
        anchor->setDynamic(false);
        PhysicsBody* weight = PhysicsBody::createCircle(5.0f);
        place(anchor, Vec2(0, 100));
        place(weight, Vec2(30, 100));
        frames(1);

        PhysicsJoint* joint = c.make(anchor, weight);
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(anchor->getJoints(), std::vector<PhysicsJoint*>{joint});
        world->addJoint(joint);
        EXPECT_EQ(joint->getWorld(), nullptr);  // waits for the next update
        EXPECT_TRUE(joint->getChipmunkConstraints().empty());
        frames(30);
        EXPECT_EQ(joint->getWorld(), world);
        EXPECT_TRUE(joint->isEnabled());
        EXPECT_EQ(joint->getChipmunkConstraints().size(), c.constraints);
        EXPECT_EQ(constraintsInSpace(world), static_cast<int>(c.constraints));
        EXPECT_TRUE(finite(weight->getPosition()));

        world->removeJoint(joint, true);
        EXPECT_EQ(constraintsInSpace(world), 0);
        EXPECT_TRUE(world->getJoints().empty());
        EXPECT_TRUE(anchor->getJoints().empty());
        EXPECT_TRUE(weight->getJoints().empty());
        frames(2);
    }
}

TEST_F(PhysicsJointTest, JointsHoldTheirBodiesTheWayTheirKindSays) {
    PhysicsBody* anchor = PhysicsBody::create();
    anchor->setDynamic(false);
    PhysicsBody* hanging = PhysicsBody::createCircle(5.0f);
    PhysicsBody* loose = PhysicsBody::createCircle(5.0f);
    PhysicsBody* fixed = PhysicsBody::createCircle(5.0f);
    place(anchor, Vec2(0, 100));
    place(hanging, Vec2(30, 100));
    place(loose, Vec2(-30, 100));
    place(fixed, Vec2(0, 50));
    world->addJoint(PhysicsJointDistance::construct(anchor, hanging, Vec2::ZERO, Vec2::ZERO));
    // The limit's maximum is the distance between the anchors when it is made.
    PhysicsJointLimit* limit = PhysicsJointLimit::construct(anchor, loose, Vec2::ZERO, Vec2::ZERO);
    EXPECT_FLOAT_EQ(limit->getMax(), 30.0f);
    limit->setMax(40.0f);
    world->addJoint(limit);
    world->addJoint(PhysicsJointFixed::construct(anchor, fixed, Vec2(0, 100)));
    frames(120);
    EXPECT_NEAR(hanging->getPosition().distance(Vec2(0, 100)), 30.0f, 0.5f);
    EXPECT_LT(hanging->getPosition().y, 100.0f);
    EXPECT_NEAR(loose->getPosition().distance(Vec2(0, 100)), 40.0f, 0.5f);
    EXPECT_FLOAT_EQ(limit->getMax(), 40.0f);
    EXPECT_NEAR(fixed->getPosition().x, 0.0f, 0.5f);
    EXPECT_NEAR(fixed->getPosition().y, 100.0f, 0.5f);
}

// A joint waiting in the world's pending list whose body went away was flushed from freed memory.
TEST_F(PhysicsJointTest, AJointWhoseBodyGoesBeforeTheNextUpdateIsNeverFlushed) {
    PhysicsBody* a = PhysicsBody::createCircle(5.0f);
    PhysicsBody* b = PhysicsBody::createCircle(5.0f);
    place(a, Vec2(0, 0));
    Node* nodeB = place(b, Vec2(20, 0));
    world->addJoint(PhysicsJointPin::construct(a, b, Vec2(10, 0)));
    nodeB->removeFromParent();  // b leaves the world, and with it the joint; b dies with its node
    scene_test::drainAutoreleasePool();
    frames(2);
    EXPECT_TRUE(world->getJoints().empty());
    EXPECT_TRUE(a->getJoints().empty());
    EXPECT_EQ(constraintsInSpace(world), 0);

    // A body outside any world deletes its joints when it dies, pending or not.
    PhysicsBody* outside = PhysicsBody::createCircle(5.0f);
    outside->retain();
    world->addJoint(PhysicsJointDistance::construct(a, outside, Vec2::ZERO, Vec2::ZERO));
    outside->release();
    scene_test::drainAutoreleasePool();
    EXPECT_TRUE(a->getJoints().empty());
    frames(2);
    EXPECT_TRUE(world->getJoints().empty());

    // Removed inside a contact callback (the space locked), then its body removed and dropped.
    PhysicsBody* c = PhysicsBody::createCircle(5.0f);
    Node* nodeC = place(c, Vec2(0, 12));
    PhysicsJoint* joint = PhysicsJointLimit::construct(a, c, Vec2::ZERO, Vec2::ZERO, 0.0f, 50.0f);
    world->addJoint(joint);
    frames(1);
    ASSERT_EQ(world->getJoints().size(), 1u);
    a->setContactTestBitmask(-1);
    c->setContactTestBitmask(-1);
    EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
    listener->beginHandler = [&](PhysicsContact&) {
        if (nodeC) {
            nodeC->removeFromParent();
            nodeC = nullptr;
        }
        return true;
    };
    listen(listener);
    a->setGravityEnable(false);
    c->setVelocity(Vec2(0, -100));
    frames(10);
    scene_test::drainAutoreleasePool();
    frames(2);
    EXPECT_EQ(nodeC, nullptr);
    EXPECT_TRUE(world->getJoints().empty());
    EXPECT_TRUE(a->getJoints().empty());
    EXPECT_EQ(constraintsInSpace(world), 0);
}

TEST_F(PhysicsJointTest, AWorldEndingWithJointsInAndPendingLeavesNothingBehind) {
    PhysicsBody* a = PhysicsBody::createCircle(5.0f);
    PhysicsBody* b = PhysicsBody::createCircle(5.0f);
    place(a, Vec2(0, 0));
    place(b, Vec2(20, 0));
    world->addJoint(PhysicsJointPin::construct(a, b, Vec2(10, 0)));
    frames(1);
    PhysicsJoint* pending = PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO);
    world->addJoint(pending);
    a->retain();
    b->retain();
    scene->release();  // the world goes with its scene, and the joint it held with it
    scene = nullptr;
    scene_test::drainAutoreleasePool();
    EXPECT_EQ(a->getWorld(), nullptr);
    EXPECT_EQ(a->getJoints(), std::vector<PhysicsJoint*>{pending});
    EXPECT_EQ(b->getJoints(), std::vector<PhysicsJoint*>{pending});
    EXPECT_EQ(pending->getWorld(), nullptr);
    b->release();  // the pending joint goes with its first body
    EXPECT_TRUE(a->getJoints().empty());
    a->release();
}

// A joint taken out of its world without being destroyed leaves its bodies' joint lists and
// outlives them: a body that dies after that is no longer answered (it was a pointer to freed
// memory), and a joint added again without its two bodies is never made.
TEST_F(PhysicsJointTest, AJointRemovedFromItsWorldForgetsABodyThatDies) {
    PhysicsBody* a = PhysicsBody::createCircle(5.0f);
    PhysicsBody* b = PhysicsBody::createCircle(5.0f);
    place(a, Vec2(0, 0));
    Node* nodeB = place(b, Vec2(20, 0));
    PhysicsJoint* made = PhysicsJointLimit::construct(a, b, Vec2::ZERO, Vec2::ZERO, 0.0f, 50.0f);
    PhysicsJoint* pending = PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO);
    world->addJoint(made);
    frames(1);
    world->addJoint(pending);
    made->removeFormWorld();
    world->removeJoint(pending, false);
    nodeB->removeFromParent();
    scene_test::drainAutoreleasePool();
    EXPECT_EQ(made->getBodyA(), a);
    EXPECT_EQ(made->getBodyB(), nullptr);
    EXPECT_EQ(pending->getBodyB(), nullptr);
    delete made;
    world->addJoint(pending);
    frames(1);
    EXPECT_TRUE(world->getJoints().empty()) << "deleted by the flush";
    EXPECT_TRUE(a->getJoints().empty());
}

// A joint taken out of its world without being deleted keeps the Chipmunk constraints made on its
// bodies' Chipmunk bodies. A body that dies makes it let go of them: its setters (Chipmunk's wake
// both bodies) and setMaxForce then keep their values without reaching the freed body, and the
// world deletes it when it is added again, as any joint it cannot make.
TEST_F(PhysicsJointTest, ARemovedJointLetsGoOfItsConstraintsWhenABodyDies) {
    struct Case {
        const char* name;
        std::function<PhysicsJoint*(PhysicsBody*, PhysicsBody*)> make;
        std::function<void(PhysicsJoint*)> set;
        std::function<bool(PhysicsJoint*)> kept;
    };
    const Case cases[] = {
        {"limit",
         [](PhysicsBody* a, PhysicsBody* b) {
             return PhysicsJointLimit::construct(a, b, Vec2::ZERO, Vec2::ZERO, 0.0f, 50.0f);
         },
         [](PhysicsJoint* j) { static_cast<PhysicsJointLimit*>(j)->setMin(3.0f); },
         [](PhysicsJoint* j) { return static_cast<PhysicsJointLimit*>(j)->getMin() == 3.0f; }},
        {"spring",
         [](PhysicsBody* a, PhysicsBody* b) {
             return PhysicsJointSpring::construct(a, b, Vec2::ZERO, Vec2::ZERO, 10.0f, 1.0f);
         },
         [](PhysicsJoint* j) { static_cast<PhysicsJointSpring*>(j)->setAnchr1(Vec2(1, 2)); },
         [](PhysicsJoint* j) { return static_cast<PhysicsJointSpring*>(j)->getAnchr1() == Vec2(1, 2); }},
        {"groove",
         [](PhysicsBody* a, PhysicsBody* b) {
             return PhysicsJointGroove::construct(a, b, Vec2(-50, 0), Vec2(50, 0), Vec2::ZERO);
         },
         [](PhysicsJoint* j) { static_cast<PhysicsJointGroove*>(j)->setGrooveA(Vec2(-40, 0)); },
         [](PhysicsJoint* j) { return static_cast<PhysicsJointGroove*>(j)->getGrooveA() == Vec2(-40, 0); }},
        {"gear", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointGear::construct(a, b, 0.0f, 2.0f); },
         [](PhysicsJoint* j) { static_cast<PhysicsJointGear*>(j)->setRatio(4.0f); },
         [](PhysicsJoint* j) { return static_cast<PhysicsJointGear*>(j)->getRatio() == 4.0f; }},
        {"motor", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointMotor::construct(a, b, 1.0f); },
         [](PhysicsJoint* j) { static_cast<PhysicsJointMotor*>(j)->setRate(5.0f); },
         [](PhysicsJoint* j) { return static_cast<PhysicsJointMotor*>(j)->getRate() == 5.0f; }},
    };
    for (const Case& c : cases) {
        for (const bool byTheWorld : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byTheWorld ? ", removeJoint" : ", removeFormWorld"));
            PhysicsBody* a = PhysicsBody::createCircle(5.0f);
            PhysicsBody* b = PhysicsBody::createCircle(5.0f);
            Node* nodeA = place(a, Vec2(0, 0));
            Node* nodeB = place(b, Vec2(20, 0));
            PhysicsJoint* joint = c.make(a, b);
            world->addJoint(joint);
            frames(1);
            ASSERT_FALSE(joint->getChipmunkConstraints().empty());
            if (byTheWorld)
                world->removeJoint(joint, false);
            else
                joint->removeFormWorld();
            nodeB->removeFromParent();
            scene_test::drainAutoreleasePool();
            ASSERT_EQ(joint->getBodyB(), nullptr);
            EXPECT_TRUE(joint->getChipmunkConstraints().empty());
            joint->setMaxForce(10.0f);
            c.set(joint);
            EXPECT_EQ(joint->getMaxForce(), 10.0f);
            EXPECT_TRUE(c.kept(joint));
            world->addJoint(joint);
            frames(1);
            EXPECT_TRUE(world->getJoints().empty());
            EXPECT_TRUE(a->getJoints().empty());
            EXPECT_EQ(constraintsInSpace(world), 0);
            nodeA->removeFromParent();
            scene_test::drainAutoreleasePool();
        }
    }
}

// A joint taken out of its world and added again goes back into its bodies' joint lists: it leaves
// the world with a body that leaves it, as any joint does, instead of staying on with constraints
// on a body that is gone; and the pair it joins does not collide when it says so. Also when it was
// taken out and added again inside a contact callback (the space locked).
TEST_F(PhysicsJointTest, AJointAddedAgainGoesWithItsBodies) {
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "inside a contact callback" : "between steps");
        PhysicsBody* a = PhysicsBody::createCircle(5.0f);
        PhysicsBody* b = PhysicsBody::createCircle(5.0f);
        Node* nodeA = place(a, Vec2(0, 0));
        Node* nodeB = place(b, Vec2(20, 0));
        a->setGravityEnable(false);
        b->setGravityEnable(false);
        PhysicsJoint* joint = PhysicsJointLimit::construct(a, b, Vec2::ZERO, Vec2::ZERO, 0.0f, 50.0f);
        world->addJoint(joint);
        frames(1);
        if (locked) {
            PhysicsBody* c = PhysicsBody::createCircle(5.0f);
            c->setGravityEnable(false);
            c->setContactTestBitmask(-1);
            a->setContactTestBitmask(-1);
            Node* nodeC = place(c, Vec2(0, 8));
            bool done = false;
            EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
            listener->beginHandler = [&](PhysicsContact&) {
                if (!done) {
                    done = true;
                    joint->removeFormWorld();
                    world->addJoint(joint);
                }
                return true;
            };
            listen(listener);
            frames(2);
            ASSERT_TRUE(done);
            nodeC->removeFromParent();
        } else {
            joint->removeFormWorld();
            world->addJoint(joint);
        }
        frames(1);
        ASSERT_EQ(world->getJoints(), std::vector<PhysicsJoint*>{joint});
        EXPECT_EQ(a->getJoints(), std::vector<PhysicsJoint*>{joint});
        EXPECT_EQ(b->getJoints(), std::vector<PhysicsJoint*>{joint});
        nodeB->removeFromParent();  // b leaves the world, and the joint with it
        scene_test::drainAutoreleasePool();
        frames(2);
        EXPECT_TRUE(world->getJoints().empty());
        EXPECT_TRUE(a->getJoints().empty());
        EXPECT_EQ(constraintsInSpace(world), 0);
        nodeA->removeFromParent();
        scene_test::drainAutoreleasePool();
    }
}

// A limit joint that counts the deletions of its kind.
class WatchedJoint : public PhysicsJointLimit {
public:
    static inline int deletions = 0;
    static WatchedJoint* make(PhysicsBody* a, PhysicsBody* b) {
        auto* joint = new WatchedJoint();
        joint->_max = 50.0f;
        joint->init(a, b);
        return joint;
    }
    ~WatchedJoint() override { ++deletions; }
};

// A call running on a joint (a script's, whose arguments' metamethods run script code) holds its
// call hold. The world or a body that deletes the joint meanwhile takes it out of the world, the
// space and the bodies at once and lets go of its constraints; the call goes on with a joint of no
// world, which no world takes again, and the joint is deleted, once, when the last call lets go.
TEST_F(PhysicsJointTest, AJointDeletedWhileACallRunsOnItGoesWhenTheCallEnds) {
    // Where the joint is when the call starts: flushed in, pending, or flushed in with its second
    // body in no world (its constraints wait outside the space).
    enum class Flush { kIn, kPending, kBodyOutside };
    struct Case {
        const char* name;
        Flush flush;
        std::function<void(Node* nodeB, PhysicsJoint* joint)> remove;
    };
    const Case cases[] = {
        {"its body leaves the world", Flush::kIn,
         [](Node* nodeB, PhysicsJoint*) { nodeB->removeFromParent(); }},
        {"the world removes it", Flush::kIn,
         [this](Node*, PhysicsJoint* joint) { world->removeJoint(joint, true); }},
        {"the world removes every joint", Flush::kIn,
         [this](Node*, PhysicsJoint*) { world->removeAllJoints(); }},
        {"pending, its body leaves the world", Flush::kPending,
         [](Node* nodeB, PhysicsJoint*) { nodeB->removeFromParent(); }},
        {"pending, the world removes it", Flush::kPending,
         [this](Node*, PhysicsJoint* joint) { world->removeJoint(joint, true); }},
        {"pending, the world removes every joint", Flush::kPending,
         [this](Node*, PhysicsJoint*) { world->removeAllJoints(); }},
        {"its body outside the world dies", Flush::kBodyOutside,
         [](Node*, PhysicsJoint* joint) { joint->getBodyB()->release(); }},
    };
    for (const Case& c : cases) {
        for (const bool inUse : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inUse ? ", in use" : ", in no call"));
            PhysicsBody* a = PhysicsBody::createCircle(5.0f);
            PhysicsBody* b = PhysicsBody::createCircle(5.0f);
            Node* nodeA = place(a, Vec2(0, 0));
            Node* nodeB = nullptr;
            if (c.flush == Flush::kBodyOutside)
                b->retain();
            else
                nodeB = place(b, Vec2(20, 0));
            int& deletions = WatchedJoint::deletions;
            deletions = 0;
            PhysicsJoint* joint = WatchedJoint::make(a, b);
            world->addJoint(joint);
            if (c.flush != Flush::kPending) {
                frames(1);
                ASSERT_FALSE(joint->getChipmunkConstraints().empty());
            }
            Ref* hold = joint->getCallHold();
            ASSERT_NE(hold, nullptr);
            if (inUse) {
                hold->retain();
                hold->retain();  // a call inside a call
            }
            c.remove(nodeB, joint);
            scene_test::drainAutoreleasePool();
            EXPECT_EQ(deletions, inUse ? 0 : 1);
            EXPECT_TRUE(world->getJoints().empty());
            EXPECT_TRUE(a->getJoints().empty());
            EXPECT_EQ(constraintsInSpace(world), 0);
            if (inUse) {
                EXPECT_EQ(joint->getWorld(), nullptr);
                EXPECT_FALSE(joint->isEnabled());
                EXPECT_TRUE(joint->getChipmunkConstraints().empty());
                // What the call goes on with works on the detached joint.
                joint->setMaxForce(5.0f);
                static_cast<PhysicsJointLimit*>(joint)->setMin(2.0f);
                joint->setEnable(true);
                joint->removeFormWorld();
                EXPECT_EQ(static_cast<PhysicsJointLimit*>(joint)->getMin(), 2.0f);
                world->addJoint(joint);
                frames(1);
                EXPECT_TRUE(world->getJoints().empty());
                EXPECT_EQ(joint->getWorld(), nullptr);
                EXPECT_EQ(joint->getCallHold(), hold);
                hold->release();
                EXPECT_EQ(deletions, 0);
                hold->release();
                EXPECT_EQ(deletions, 1);
            }
            nodeA->removeFromParent();
            scene_test::drainAutoreleasePool();
            EXPECT_EQ(deletions, 1);
        }
    }

    // A call that ends on a joint nobody deleted leaves it where it is.
    PhysicsBody* a = PhysicsBody::createCircle(5.0f);
    PhysicsBody* b = PhysicsBody::createCircle(5.0f);
    place(a, Vec2(0, 0));
    place(b, Vec2(20, 0));
    int& deletions = WatchedJoint::deletions;
    deletions = 0;
    PhysicsJoint* joint = WatchedJoint::make(a, b);
    world->addJoint(joint);
    joint->getCallHold()->retain();
    frames(1);
    joint->getCallHold()->release();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(world->getJoints(), std::vector<PhysicsJoint*>{joint});
    EXPECT_EQ(constraintsInSpace(world), 1);
    world->removeJoint(joint);
    EXPECT_EQ(deletions, 1);
}

// Enabling and disabling did nothing: the joint left the world on disable and could not find it
// again, its constraints never returning to the space.
// A joint taken out of its world without being deleted is its creator's, and a script cannot
// delete one: it lives while one of its bodies does (a world it is added to again deletes it once
// a body is gone), and goes with the last of them.
TEST_F(PhysicsJointTest, ARemovedJointGoesWithItsLastBody) {
    for (const bool byTheWorld : {false, true}) {
        for (const bool firstA : {false, true}) {
            SCOPED_TRACE(std::string(byTheWorld ? "removeJoint" : "removeFormWorld") +
                         (firstA ? ", body A dies first" : ", body B dies first"));
            PhysicsBody* a = PhysicsBody::createCircle(5.0f);
            PhysicsBody* b = PhysicsBody::createCircle(5.0f);
            Node* nodeA = place(a, Vec2(0, 0));
            Node* nodeB = place(b, Vec2(20, 0));
            int& deletions = WatchedJoint::deletions;
            deletions = 0;
            PhysicsJoint* joint = WatchedJoint::make(a, b);
            world->addJoint(joint);
            frames(1);
            if (byTheWorld)
                world->removeJoint(joint, false);
            else
                joint->removeFormWorld();
            (firstA ? nodeA : nodeB)->removeFromParent();
            scene_test::drainAutoreleasePool();
            EXPECT_EQ(deletions, 0);
            EXPECT_EQ(firstA ? joint->getBodyA() : joint->getBodyB(), nullptr);
            (firstA ? nodeB : nodeA)->removeFromParent();
            scene_test::drainAutoreleasePool();
            EXPECT_EQ(deletions, 1);
        }
    }
}

TEST_F(PhysicsJointTest, DisablingTakesTheConstraintsOutAndEnablingPutsThemBack) {
    PhysicsBody* anchor = PhysicsBody::create();
    anchor->setDynamic(false);
    PhysicsBody* weight = PhysicsBody::createCircle(5.0f);
    place(anchor, Vec2(0, 100));
    place(weight, Vec2(30, 100));
    PhysicsJoint* joint = PhysicsJointDistance::construct(anchor, weight, Vec2::ZERO, Vec2::ZERO);
    world->addJoint(joint);
    frames(1);
    ASSERT_TRUE(joint->isEnabled());

    joint->setEnable(false);
    EXPECT_FALSE(joint->isEnabled());
    EXPECT_EQ(joint->getWorld(), world);
    EXPECT_EQ(constraintsInSpace(world), 0);
    frames(30);
    const float fallen = weight->getPosition().y;
    EXPECT_LT(fallen, 95.0f);

    joint->setEnable(true);
    EXPECT_EQ(constraintsInSpace(world), 1);
    weight->getNode()->setPosition(Vec2(30, 100));
    weight->setVelocity(Vec2::ZERO);
    frames(60);
    EXPECT_NEAR(weight->getPosition().distance(Vec2(0, 100)), 30.0f, 0.5f);

    // removeFormWorld keeps the joint; adding it again puts its constraints back.
    joint->removeFormWorld();
    EXPECT_EQ(joint->getWorld(), nullptr);
    EXPECT_EQ(constraintsInSpace(world), 0);
    joint->removeFormWorld();  // no world: nothing
    anchor->getJoints();
    world->addJoint(joint);
    frames(1);
    EXPECT_EQ(joint->getWorld(), world);
    EXPECT_EQ(constraintsInSpace(world), 1);
}

TEST_F(PhysicsJointTest, ACollisionDisablingJointSilencesItsPair) {
    // Three overlapping pairs: one pinned with collision off, one fixed, one free.
    std::vector<PhysicsBody*> bodies;
    for (int i = 0; i < 6; ++i) {
        PhysicsBody* body = PhysicsBody::createBox(Size(20, 20));
        body->setGravityEnable(false);
        body->setContactTestBitmask(-1);
        place(body, Vec2(static_cast<float>(i / 2) * 100.0f, static_cast<float>(i % 2) * 15.0f));
        bodies.push_back(body);
    }
    std::vector<PhysicsBody*> touching;
    EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
    listener->beginHandler = [&](PhysicsContact& contact) {
        touching.push_back(contact.getShapeA()->getBody());
        touching.push_back(contact.getShapeB()->getBody());
        return true;
    };
    listen(listener);
    PhysicsJoint* pin = PhysicsJointPin::construct(bodies[0], bodies[1], Vec2(0, 7));
    pin->setCollisionEnable(false);
    world->addJoint(pin);
    PhysicsJoint* fixed = PhysicsJointFixed::construct(bodies[2], bodies[3], Vec2(100, 7));
    world->addJoint(fixed);
    frames(5);
    EXPECT_FALSE(fixed->isCollisionEnabled());
    ASSERT_EQ(touching.size(), 2u);
    EXPECT_EQ(std::min(touching[0], touching[1]), std::min(bodies[4], bodies[5]));
    EXPECT_EQ(std::max(touching[0], touching[1]), std::max(bodies[4], bodies[5]));
}

TEST_F(PhysicsJointTest, MaxForceAndParametersSetBeforeTheFlushAreApplied) {
    PhysicsBody* a = PhysicsBody::createCircle(5.0f);
    PhysicsBody* b = PhysicsBody::createCircle(5.0f);
    place(a, Vec2(0, 0));
    place(b, Vec2(30, 0));
    PhysicsJointSpring* spring = PhysicsJointSpring::construct(a, b, Vec2::ZERO, Vec2::ZERO, 10.0f, 1.0f);
    spring->setMaxForce(500.0f);
    spring->setStiffness(20.0f);
    EXPECT_EQ(spring->getStiffness(), 20.0f);
    PhysicsJointMotor* motor = PhysicsJointMotor::construct(a, b, 2.0f);
    world->addJoint(spring);
    world->addJoint(motor);
    frames(1);
    const cpConstraint* constraint = spring->getChipmunkConstraints().front();
    EXPECT_EQ(cpConstraintGetMaxForce(constraint), 500.0);
    EXPECT_EQ(cpDampedSpringGetStiffness(constraint), 20.0);
    EXPECT_NEAR(cpConstraintGetErrorBias(constraint), 5.8228590205544606e-05, 1e-12);
    EXPECT_FLOAT_EQ(spring->getRestLength(), 30.0f);
    EXPECT_TRUE(spring->createConstraints());  // made once only
    EXPECT_EQ(spring->getChipmunkConstraints().size(), 1u);
    EXPECT_EQ(motor->getMaxForce(), PHYSICS_INFINITY);
    motor->setRate(3.0f);
    EXPECT_EQ(cpSimpleMotorGetRate(motor->getChipmunkConstraints().front()), 3.0);
}

// Chipmunk ends the process on a NaN or an infinity in a body: a groove of no length (no
// direction) is refused, and a spring far too stiff for the step, which would feed on itself until
// the bodies reach infinity, has its bodies stopped instead.
TEST_F(PhysicsJointTest, DegenerateAndRunawayJointsNeverStopTheProcess) {
    PhysicsBody* a = PhysicsBody::createCircle(5.0f);
    PhysicsBody* b = PhysicsBody::createCircle(5.0f);
    place(a, Vec2(0, 0));
    place(b, Vec2(30, 0));
    EXPECT_EQ(PhysicsJointGroove::construct(a, b, Vec2(10, 0), Vec2(10, 0), Vec2::ZERO), nullptr);
    PhysicsJointGroove* groove = PhysicsJointGroove::construct(a, b, Vec2(-50, 0), Vec2(50, 0), Vec2::ZERO);
    ASSERT_NE(groove, nullptr);
    groove->setGrooveA(Vec2(50, 0));  // would leave no length: ignored
    EXPECT_EQ(groove->getGrooveA(), Vec2(-50, 0));

    // Damping below zero would overflow within one step: refused.
    EXPECT_EQ(PhysicsJointSpring::construct(a, b, Vec2::ZERO, Vec2::ZERO, 10.0f, -1.0f), nullptr);
    EXPECT_EQ(PhysicsJointRotarySpring::construct(a, b, 10.0f, -1.0f), nullptr);
    PhysicsBody* c = PhysicsBody::createCircle(5.0f);
    PhysicsBody* d = PhysicsBody::createCircle(5.0f);
    place(c, Vec2(0, 100));
    place(d, Vec2(30, 100));
    PhysicsJointSpring* spring = PhysicsJointSpring::construct(c, d, Vec2::ZERO, Vec2::ZERO, 1e30f, 0.0f);
    ASSERT_NE(spring, nullptr);
    spring->setDamping(-1e30f);  // ignored
    EXPECT_EQ(spring->getDamping(), 0.0f);
    world->addJoint(spring);
    frames(1);
    spring->setRestLength(1000.0f);
    frames(600);
    for (PhysicsBody* body : {c, d}) {
        EXPECT_TRUE(finite(body->getPosition()));
        EXPECT_TRUE(finite(body->getVelocity()));
    }
}

// The rest angle is the bodies' present relative rotation, turned into Chipmunk's radians
// counter-clockwise of body A against body B.
TEST_F(PhysicsJointTest, ARotarySpringRestsAtTheBodiesPresentAngle) {
    PhysicsBody* a = PhysicsBody::createCircle(5.0f);
    PhysicsBody* b = PhysicsBody::createCircle(5.0f);
    place(a, Vec2(0, 0));
    place(b, Vec2(20, 0))->setRotation(30.0f);
    a->setGravityEnable(false);
    b->setGravityEnable(false);
    PhysicsJointRotarySpring* spring = PhysicsJointRotarySpring::construct(a, b, 1000.0f, 10.0f);
    world->addJoint(spring);
    frames(1);
    EXPECT_NEAR(spring->getRestAngle(), 30.0 * M_PI / 180.0, 1e-5);
    frames(60);
    EXPECT_NEAR(b->getRotation() - a->getRotation(), 30.0f, 0.5f);
}

// Chipmunk ends the process on a constraint it cannot solve (nothing on either side moves).
TEST_F(PhysicsJointTest, AJointBetweenBodiesThatCannotMoveWaitsOutsideTheSpace) {
    PhysicsBody* a = PhysicsBody::create();
    PhysicsBody* b = PhysicsBody::create();
    a->setDynamic(false);
    b->setDynamic(false);
    place(a, Vec2(0, 0));
    place(b, Vec2(10, 0));
    PhysicsJoint* joint = PhysicsJointPin::construct(a, b, Vec2(5, 0));
    world->addJoint(joint);
    frames(2);
    EXPECT_EQ(joint->getWorld(), world);
    EXPECT_EQ(constraintsInSpace(world), 0);
    b->setDynamic(true);
    frames(2);
    EXPECT_EQ(constraintsInSpace(world), 1);
    b->setDynamic(false);
    frames(2);
    EXPECT_EQ(constraintsInSpace(world), 0);

    EXPECT_EQ(PhysicsJointPin::construct(a, a, Vec2::ZERO), nullptr);
    EXPECT_EQ(PhysicsJointPin::construct(a, nullptr, Vec2::ZERO), nullptr);
    EXPECT_EQ(PhysicsJointGear::construct(a, b, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(PhysicsJointRatchet::construct(a, b, 0.0f, 0.0f), nullptr);
}

// A pin or a groove made between bodies a great way apart: Chipmunk's matrix for it comes out
// singular in doubles (the reach of the point from the far body swamps the masses), and Chipmunk
// would stop the process. Such a joint sits out; one as long as a level is wide is solved.
TEST_F(PhysicsJointTest, APointJointTooFarFromItsBodyForChipmunkSitsOut) {
    PhysicsBody* far = PhysicsBody::createCircle(5.0f);
    PhysicsBody* near = PhysicsBody::createCircle(5.0f);
    PhysicsBody* other = PhysicsBody::createCircle(5.0f);
    place(far, Vec2(1e10f, 1e10f));
    place(near, Vec2::ZERO);
    place(other, Vec2(2000.0f, 2000.0f));
    PhysicsJoint* pin = PhysicsJointPin::construct(far, near, Vec2::ZERO);
    PhysicsJoint* groove =
        PhysicsJointGroove::construct(near, far, Vec2(-10, 0), Vec2(10, 0), Vec2(-1e10f, -1e10f));
    ASSERT_NE(pin, nullptr);
    ASSERT_NE(groove, nullptr);
    world->addJoint(pin);
    world->addJoint(groove);
    frames(2);
    EXPECT_EQ(pin->getWorld(), world);
    EXPECT_EQ(groove->getWorld(), world);
    EXPECT_EQ(constraintsInSpace(world), 0);
    world->addJoint(PhysicsJointPin::construct(other, near, Vec2::ZERO));
    frames(2);
    EXPECT_EQ(constraintsInSpace(world), 1);
    for (PhysicsBody* body : {far, near, other}) EXPECT_TRUE(finite(body->getVelocity()));
}

}  // namespace physics_joint_tests
}  // namespace bolt
