#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "bolt/physics/detail/PhysicsHelper.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace bolt {
namespace physics_body_tests {

using physics_test::PhysicsTest;

class PhysicsBodyTest : public PhysicsTest {
protected:
    // The contacts that begin and end among the bodies that report theirs, from now on.
    struct Contacts {
        int begins = 0;
        int separations = 0;
    };
    const Contacts& countContacts() {
        EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
        listener->beginHandler = [this](PhysicsContact&) { return ++counted.begins > 0; };
        listener->separateHandler = [this](PhysicsContact&) { ++counted.separations; };
        listen(listener);
        return counted;
    }

private:
    Contacts counted;
};

TEST_F(PhysicsBodyTest, TheFirstShapeReplacesTheDefaultMassAndTakingItAwayRestoresIt) {
    PhysicsBody* body = PhysicsBody::create();
    EXPECT_EQ(body->getMass(), PhysicsBody::DEFAULT_MASS);
    EXPECT_EQ(body->getMoment(), PhysicsBody::DEFAULT_MOMENT);

    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(1.0f);
    circle->setMass(5.0f);
    body->addShape(circle);
    EXPECT_EQ(body->getMass(), 5.0f);
    EXPECT_EQ(circle->getBody(), body);
    EXPECT_EQ(body->addShape(circle), circle);  // already there: nothing added twice
    EXPECT_EQ(body->getMass(), 5.0f);
    EXPECT_DOUBLE_EQ(cpBodyGetMass(body->getCPBody()), 5.0);
    circle->setMass(7.0f);  // the body's sum follows its shapes
    circle->setMoment(30.0f);
    EXPECT_EQ(body->getMass(), 7.0f);
    EXPECT_EQ(body->getMoment(), 30.0f);

    body->removeShape(circle);
    EXPECT_EQ(body->getMass(), PhysicsBody::DEFAULT_MASS);
    EXPECT_EQ(body->getMoment(), PhysicsBody::DEFAULT_MOMENT);
    EXPECT_EQ(circle->getBody(), nullptr);
    EXPECT_TRUE(body->getShapes().empty());
}

TEST_F(PhysicsBodyTest, MassRulesHoldForInfinityAndInvalidValues) {
    PhysicsBody* body = PhysicsBody::create(2.0f);
    body->addMass(PHYSICS_INFINITY);
    body->addMass(3.0f);
    EXPECT_EQ(body->getMass(), PHYSICS_INFINITY);
    body->addMass(-PHYSICS_INFINITY);
    EXPECT_EQ(body->getMass(), PHYSICS_INFINITY);

    PhysicsBody* other = PhysicsBody::create(2.0f, 50.0f);
    for (float invalid : {0.0f, -1.0f, NAN}) {
        other->setMass(invalid);
        other->setMoment(invalid);
    }
    EXPECT_EQ(other->getMass(), 2.0f);
    EXPECT_EQ(other->getMoment(), 50.0f);
}

TEST_F(PhysicsBodyTest, ForcesMoveOnlyDynamicBodiesOfFiniteMassWhileImpulsesAreNotChecked) {
    PhysicsBody* moving = PhysicsBody::create(1.0f);
    PhysicsBody* still = PhysicsBody::create(1.0f);
    still->setDynamic(false);
    PhysicsBody* heavy = PhysicsBody::create();
    heavy->addMass(PHYSICS_INFINITY);
    for (PhysicsBody* body : {moving, still, heavy}) {
        body->setGravityEnable(false);
        place(body, Vec2(0, 0));
        body->applyForce(Vec2(60, 0));
    }
    frames(1);
    EXPECT_NEAR(moving->getVelocity().x, 1.0f, 1e-5f);
    EXPECT_EQ(still->getVelocity().x, 0.0f);
    EXPECT_EQ(heavy->getVelocity().x, 0.0f);

    moving->resetForces();
    moving->applyImpulse(Vec2(0, 2));
    EXPECT_NEAR(moving->getVelocity().y, 2.0f, 1e-5f);
}

// Chipmunk clears a body's force and torque after every step: ours hold until resetForces.
TEST_F(PhysicsBodyTest, ForceAndTorqueHoldUntilReset) {
    world->setAutoStep(false);
    world->setGravity(Vec2::ZERO);
    PhysicsBody* pushed = PhysicsBody::create(2.0f, 10.0f);
    PhysicsBody* turned = PhysicsBody::create(2.0f, 10.0f);
    place(pushed, Vec2(0, 0));
    place(turned, Vec2(100, 0));
    pushed->applyForce(Vec2(20, 0));
    turned->applyTorque(5.0f);
    for (int step = 1; step <= 3; ++step) {
        world->step(0.1f);
        EXPECT_NEAR(pushed->getVelocity().x, 1.0f * step, 1e-5f) << step;
        EXPECT_NEAR(turned->getAngularVelocity(), 0.05f * step, 1e-6f) << step;
    }
    pushed->resetForces();
    turned->resetForces();
    world->step(0.1f);
    EXPECT_NEAR(pushed->getVelocity().x, 3.0f, 1e-5f);
    EXPECT_NEAR(turned->getAngularVelocity(), 0.15f, 1e-6f);
    // A force given again after the reset holds again.
    pushed->applyForce(Vec2(-20, 0));
    world->step(0.1f);
    world->step(0.1f);
    EXPECT_NEAR(pushed->getVelocity().x, 1.0f, 1e-5f);
}

// The node giving the body away may hold its last reference: the new node takes it first.
TEST_F(PhysicsBodyTest, ABodyMovedToAnotherNodeLivesOnThere) {
    PhysicsBody* body = PhysicsBody::createCircle(8.0f);
    Node* first = place(body, Vec2(0, 0));
    frames(1);
    scene_test::drainAutoreleasePool();  // the first node's reference is the body's only one
    Node* second = Node::create();
    scene->addChild(second);
    second->setPhysicsBody(body);
    EXPECT_EQ(second->getPhysicsBody(), body);
    EXPECT_EQ(body->getNode(), second);
    EXPECT_EQ(first->getPhysicsBody(), nullptr);
    frames(1);
    EXPECT_EQ(body->getWorld(), world);
}

TEST_F(PhysicsBodyTest, BeforeAnyPushABodyReportsItsNodesWorldPosition) {
    Node* parent = Node::create();
    parent->setPosition(Vec2(100, 50));
    scene->addChild(parent);
    Node* child = Node::create();
    child->setPosition(Vec2(10, 5));
    parent->addChild(child);
    PhysicsBody* body = PhysicsBody::create();
    child->setPhysicsBody(body);
    const Vec2 position = body->getPosition();
    EXPECT_FLOAT_EQ(position.x, 110.0f);
    EXPECT_FLOAT_EQ(position.y, 55.0f);
}

TEST_F(PhysicsBodyTest, FilterGettersWithoutShapesAnswerTheDefaults) {
    PhysicsBody* body = PhysicsBody::create();
    EXPECT_EQ(body->getCategoryBitmask(), static_cast<int>(0xFFFFFFFF));
    EXPECT_EQ(body->getCollisionBitmask(), static_cast<int>(0xFFFFFFFF));
    EXPECT_EQ(body->getContactTestBitmask(), 0);
    EXPECT_EQ(body->getGroup(), 0);
}

TEST_F(PhysicsBodyTest, AStaticBodyHasNoMassInChipmunkAndGetsItsOwnBackWhenDynamicAgain) {
    PhysicsBody* body = PhysicsBody::create(3.0f, 40.0f);
    body->setVelocity(Vec2(5, 5));
    body->setDynamic(false);
    EXPECT_EQ(cpBodyGetType(body->getCPBody()), CP_BODY_TYPE_STATIC);
    EXPECT_EQ(cpBodyGetMass(body->getCPBody()), INFINITY);
    EXPECT_EQ(body->getVelocity(), Vec2::ZERO);
    EXPECT_EQ(body->getMass(), 3.0f);
    body->setDynamic(true);
    EXPECT_DOUBLE_EQ(cpBodyGetMass(body->getCPBody()), 3.0);
    EXPECT_DOUBLE_EQ(cpBodyGetMoment(body->getCPBody()), 40.0);
}

TEST_F(PhysicsBodyTest, SmallRotationOffsetChangesAreIgnored) {
    PhysicsBody* body = PhysicsBody::create();
    place(body, Vec2(0, 0));
    body->setRotationOffset(0.5f);
    EXPECT_EQ(body->getRotationOffset(), 0.0f);
    body->setRotation(30.0f);
    body->setRotationOffset(10.0f);
    EXPECT_EQ(body->getRotationOffset(), 10.0f);
    EXPECT_NEAR(body->getRotation(), 30.0f, 1e-4f);
    EXPECT_NEAR(cpBodyGetAngle(body->getCPBody()), -40.0 * M_PI / 180.0, 1e-6);
}

// Chipmunk ends the process when a body is put to sleep in a space without a sleep threshold.
TEST_F(PhysicsBodyTest, RestingPutsABodyToSleepWithoutASleepThresholdAndWakesIt) {
    PhysicsBody* body = PhysicsBody::createCircle(5.0f);
    place(body, Vec2(0, 100));
    body->setResting(true);  // not in the space yet: nothing to do
    frames(1);
    body->setResting(true);
    EXPECT_TRUE(body->isResting());
    const float y = body->getPosition().y;
    frames(10);
    EXPECT_EQ(body->getPosition().y, y);
    body->setResting(false);
    EXPECT_FALSE(body->isResting());
    frames(10);
    EXPECT_LT(body->getPosition().y, y);
}

// Chipmunk keeps jointed bodies asleep or awake together: one put to sleep alone while a body
// joined to it moves on broke its contact graph, and a later step stopped the process. A body put
// to rest rests with every body joined to it (also through others, and those resting already in a
// group of their own), and any of them woken wakes them all.
TEST_F(PhysicsBodyTest, ABodyPutToRestRestsWithTheBodiesJoinedToIt) {
    PhysicsBody* a = PhysicsBody::createCircle(5.0f);
    PhysicsBody* b = PhysicsBody::createCircle(5.0f);
    PhysicsBody* c = PhysicsBody::createCircle(5.0f);
    PhysicsBody* loose = PhysicsBody::createCircle(5.0f);
    place(a, Vec2(0, 100));
    place(b, Vec2(20, 100));
    place(c, Vec2(40, 100));
    place(loose, Vec2(200, 100));
    world->addJoint(PhysicsJointSpring::construct(a, b, Vec2::ZERO, Vec2::ZERO, 50.0f, 1.0f));
    world->addJoint(PhysicsJointMotor::construct(b, c, 1.0f));
    frames(1);
    c->setResting(true);  // rests with b and a
    EXPECT_TRUE(a->isResting());
    EXPECT_TRUE(b->isResting());
    loose->setResting(true);
    frames(5);
    a->setResting(false);
    EXPECT_FALSE(c->isResting());
    EXPECT_TRUE(loose->isResting());
    b->setResting(true);
    frames(5);
    EXPECT_TRUE(a->isResting());
    EXPECT_TRUE(c->isResting());
    const float y = a->getPosition().y;
    frames(10);
    EXPECT_EQ(a->getPosition().y, y);
    // One of the group already resting: the others join it.
    world->addJoint(PhysicsJointPin::construct(c, loose, Vec2(120, 100)));
    frames(1);
    loose->setResting(true);
    frames(5);
    for (PhysicsBody* body : {a, b, c, loose}) EXPECT_TRUE(body->isResting());
    loose->setResting(false);
    for (PhysicsBody* body : {a, b, c, loose}) EXPECT_FALSE(body->isResting());
    frames(10);
    EXPECT_LT(a->getPosition().y, y);
}

// A body put to rest while a moving body touched it had that contact started again at the next step
// (a second begin for the same pair) and the first one dropped unended, its record leaked. A body
// rests with the pile it touches; next to a kinematic body, which Chipmunk never lets rest and which
// wakes what it touches, it does not rest at all.
TEST_F(PhysicsBodyTest, ABodyPutToRestRestsWithThePileItTouches) {
    Drop drop = dropBallOnFloor();
    PhysicsBody* top = PhysicsBody::createCircle(10.0f, PhysicsShapeMaterial(0.1f, 0.0f, 0.5f));
    top->setContactTestBitmask(-1);
    place(top, Vec2(0, 34));
    const Contacts& contacts = countContacts();
    frames(60);
    ASSERT_EQ(contacts.begins, 2);  // the ball on the floor, the top ball on the ball
    drop.ball->setResting(true);
    EXPECT_TRUE(top->isResting());
    frames(30);
    EXPECT_EQ(contacts.begins, 2);
    EXPECT_EQ(contacts.separations, 0);
    top->setResting(false);
    EXPECT_FALSE(drop.ball->isResting());
    frames(30);
    EXPECT_EQ(contacts.begins, 2);
    // Every contact ends once, when its bodies leave.
    drop.ball->getNode()->removeFromParent();
    top->getNode()->removeFromParent();
    frames(1);
    EXPECT_EQ(contacts.separations, 2);

    PhysicsBody* pusher = PhysicsBody::createBox(Size(20, 20));
    pusher->setMass(PHYSICS_INFINITY);  // kinematic
    pusher->setGravityEnable(false);
    PhysicsBody* pushed = PhysicsBody::createCircle(10.0f);
    place(pusher, Vec2(100, 10));
    place(pushed, Vec2(100, 31));
    frames(30);
    ASSERT_NEAR(pushed->getPosition().y, 30.0f, 1.0f);  // on the box
    pushed->setResting(true);
    EXPECT_FALSE(pushed->isResting());
}

// A settled pile of thousands rests with one call, its group found and put to sleep in time linear
// in its size: the bodies reached are marked rather than searched for, and the group leaves
// Chipmunk's lists and its index of moving shapes in one pass rather than one search per body. Here
// two such groups, larger than the few bodies that go to sleep through Chipmunk's own searches: a
// column of balls in a tube, each touching the next, and a chain of boxes on the floor joined by
// pins (Chipmunk names the floor first in a box's contact, the ball first in a ball's). Each rests
// whole and wakes whole, with nothing else, and Chipmunk then steps the awake bodies and their
// contacts and joints only; the contacts carry over (none begins again, none ends until its bodies
// leave); the chain, resting already, joins the column's group.
TEST_F(PhysicsBodyTest, AColumnAndAChainRestWholeAndWakeWhole) {
    constexpr int kCount = 10;
    const PhysicsShapeMaterial still(0.1f, 0.0f, 0.5f);
    std::vector<PhysicsBody*> listening = {PhysicsBody::createEdgeSegment(Vec2(-400, 0), Vec2(400, 0)),
                                           PhysicsBody::createEdgeSegment(Vec2(-10.2f, 0), Vec2(-10.2f, 400)),
                                           PhysicsBody::createEdgeSegment(Vec2(10.2f, 0), Vec2(10.2f, 400))};
    for (PhysicsBody* floor : listening) place(floor, Vec2::ZERO);
    std::vector<PhysicsBody*> column;
    std::vector<PhysicsBody*> chain;
    for (int i = 0; i < kCount; ++i) {
        column.push_back(PhysicsBody::createCircle(10.0f, still));
        place(column.back(), Vec2(0, 11.0f + 21.0f * static_cast<float>(i)));
        chain.push_back(PhysicsBody::createBox(Size(10, 10), still));
        place(chain.back(), Vec2(100.0f + 15.0f * static_cast<float>(i), 5.0f));
        if (i > 0)
            world->addJoint(
                PhysicsJointPin::construct(chain[i - 1], chain[i], Vec2(92.5f + 15.0f * i, 5.0f)));
    }
    PhysicsBody* apart = PhysicsBody::createCircle(10.0f, still);  // on the floor, touching no ball
    place(apart, Vec2(-100, 10));
    PhysicsBody* falling = PhysicsBody::createCircle(10.0f, still);
    place(falling, Vec2(-300, 5000));
    std::vector<PhysicsBody*> all = column;
    all.insert(all.end(), chain.begin(), chain.end());
    listening.insert(listening.end(), all.begin(), all.end());
    for (PhysicsBody* body : listening) body->setContactTestBitmask(-1);
    all.push_back(apart);
    all.push_back(falling);
    const Contacts& contacts = countContacts();
    frames(60);
    const int touching = contacts.begins;
    ASSERT_GE(touching, kCount + kCount);  // each ball on the one below or the floor; each box on the floor

    const auto resting = [](const std::vector<PhysicsBody*>& bodies) {
        int count = 0;
        for (PhysicsBody* body : bodies) count += body->isResting() ? 1 : 0;
        return count;
    };
    const auto holdsResting = [](const cpArray* list, auto bodiesOf) {
        for (int i = 0; i < list->num; ++i) {
            const auto [a, b] = bodiesOf(list->arr[i]);
            if (cpBodyIsSleeping(a) || cpBodyIsSleeping(b)) return true;
        }
        return false;
    };
    const auto stepsTheAwakeOnly = [&] {
        const cpSpace* space = world->getSpace();
        EXPECT_FALSE(holdsResting(space->dynamicBodies, [](void* body) {
            return std::pair(static_cast<cpBody*>(body), static_cast<cpBody*>(body));
        }));
        EXPECT_FALSE(holdsResting(space->arbiters, [](void* arbiter) {
            return std::pair(static_cast<cpArbiter*>(arbiter)->body_a,
                             static_cast<cpArbiter*>(arbiter)->body_b);
        }));
        EXPECT_FALSE(holdsResting(space->constraints, [](void* constraint) {
            return std::pair(static_cast<cpConstraint*>(constraint)->a,
                             static_cast<cpConstraint*>(constraint)->b);
        }));
        EXPECT_EQ(space->dynamicBodies->num, static_cast<int>(all.size()) - resting(all));
        int awakeConstraints = 0;
        for (PhysicsJoint* joint : world->getJoints()) {
            for (cpConstraint* constraint : joint->getChipmunkConstraints())
                awakeConstraints +=
                    cpBodyIsSleeping(constraint->a) || cpBodyIsSleeping(constraint->b) ? 0 : 1;
        }
        EXPECT_EQ(space->constraints->num, awakeConstraints);
    };

    column.front()->setResting(true);
    EXPECT_EQ(resting(column), kCount);
    EXPECT_EQ(resting(chain), 0);
    stepsTheAwakeOnly();
    chain[3]->setResting(true);
    EXPECT_EQ(resting(chain), kCount);
    EXPECT_FALSE(apart->isResting());
    stepsTheAwakeOnly();
    const float top = column.back()->getPosition().y;
    const float high = falling->getPosition().y;
    frames(30);
    EXPECT_EQ(column.back()->getPosition().y, top);
    EXPECT_LT(falling->getPosition().y, high - 10.0f);  // the world's other bodies move on
    EXPECT_EQ(contacts.begins, touching);
    EXPECT_EQ(contacts.separations, 0);

    column.back()->setResting(false);
    EXPECT_EQ(resting(column), 0);
    EXPECT_EQ(resting(chain), kCount);
    stepsTheAwakeOnly();
    frames(30);
    EXPECT_EQ(contacts.begins, touching);
    EXPECT_EQ(contacts.separations, 0);

    world->addJoint(PhysicsJointPin::construct(column.front(), chain.front(), Vec2(50, 10)));
    frames(1);
    column.back()->setResting(true);
    EXPECT_EQ(resting(all), kCount + kCount);
    EXPECT_FALSE(apart->isResting());
    stepsTheAwakeOnly();
    frames(10);
    chain.back()->setResting(false);
    EXPECT_EQ(resting(all), 0);
    frames(10);
    EXPECT_EQ(contacts.separations, 0);
    for (PhysicsBody* body : all) body->getNode()->removeFromParent();
    frames(1);
    EXPECT_EQ(contacts.separations, contacts.begins);
}

// Chipmunk changes a body's type before it wakes the body, and no longer wakes one that is not
// dynamic: a resting body made static or kinematic kept its shapes among the resting ones, and the
// next change of its shapes broke the space's index.
TEST_F(PhysicsBodyTest, ARestingBodyChangesKindAwake) {
    for (const bool toStatic : {true, false}) {
        SCOPED_TRACE(toStatic ? "made static" : "made kinematic");
        PhysicsBody* body = PhysicsBody::createCircle(5.0f);
        Node* node = place(body, Vec2(0, 100));
        frames(1);
        body->setResting(true);
        if (toStatic)
            body->setDynamic(false);
        else
            body->setMass(PHYSICS_INFINITY);
        EXPECT_FALSE(body->isResting());
        frames(2);
        body->addShape(PhysicsShapeBox::create(Size(4, 4)));
        body->removeShape(body->getFirstShape());
        frames(2);
        node->removeFromParent();
        frames(1);
    }
}

// A body that ran away in a step (its values out of range, NaN among them) is stopped; Chipmunk's
// own setters check the whole body and stopped the process on the first field not yet put right.
TEST_F(PhysicsBodyTest, ARunawayBodyIsStoppedWhateverFieldsRanAway) {
    const double nan = std::nan("");
    const std::vector<std::function<void(cpBody*)>> runaways = {
        [nan](cpBody* b) { b->w = nan; },
        [nan](cpBody* b) { b->t = nan; b->v = cpv(1e40, 0); },
        [nan](cpBody* b) { b->p = cpv(nan, 1e40); b->a = nan; b->w = 1e35; },
    };
    for (std::size_t i = 0; i < runaways.size() * 2; ++i) {
        SCOPED_TRACE(i);
        PhysicsBody* body = PhysicsBody::createCircle(5.0f);
        Node* node = place(body, Vec2(10, 100));
        if (i >= runaways.size()) body->setDynamic(false);  // static: an impulse times its zero inverse mass
        frames(1);
        runaways[i % runaways.size()](body->getCPBody());
        physics_detail::stopRunawayBody(body->getCPBody());
        const cpBody* b = body->getCPBody();
        EXPECT_TRUE(std::isfinite(b->p.x) && std::isfinite(b->p.y) && std::isfinite(b->a));
        EXPECT_EQ(b->w, 0.0);
        EXPECT_EQ(b->v.x, 0.0);
        EXPECT_EQ(b->t, 0.0);
        frames(2);
        node->removeFromParent();
    }
}

// A static body runs away in a step only with a moving body that runs away against it: the impulse
// out of range between them times the static body's zero inverse mass makes its velocity NaN, which
// its joints hand on to every body they join. Both are stopped after the step, the static body
// reached through the moving one's contacts or joints. The moving body runs away here in the middle
// of the step, from a pre-solve handler, as a far too stiff joint or force would drive it.
TEST_F(PhysicsBodyTest, AStaticBodyThatAMovingBodyRanAwayAgainstIsStoppedWithIt) {
    for (const bool joined : {false, true}) {
        SCOPED_TRACE(joined ? "joined to it" : "touching it");
        Drop drop = dropBallOnFloor();
        // The runaway: the ball on the floor, or a ball hanging from a pin on a static body of its
        // own (one that nothing touches), poisoned while the ball on the floor is solved.
        PhysicsBody* runaway = drop.ball;
        PhysicsBody* anchor = drop.floor;
        PhysicsBody* hanging = nullptr;
        if (joined) {
            anchor = PhysicsBody::create();
            anchor->setDynamic(false);
            place(anchor, Vec2(300, 300));
            hanging = PhysicsBody::createCircle(5.0f);
            place(hanging, Vec2(300, 250));
            world->addJoint(PhysicsJointPin::construct(anchor, hanging, Vec2(300, 300)));
            runaway = hanging;
        }
        frames(30);
        bool poisoned = false;
        auto* listener = EventListenerPhysicsContact::create();
        listener->preSolveHandler = [&](PhysicsContact&, PhysicsContactPreSolve&) {
            if (!poisoned) runaway->getCPBody()->v = cpv(0, -1e308);
            poisoned = true;
            return true;
        };
        listen(listener);
        frames(1);
        ASSERT_TRUE(poisoned);
        const cpBody* a = anchor->getCPBody();
        EXPECT_TRUE(a->v.x == 0.0 && a->v.y == 0.0 && a->w == 0.0) << a->v.x << ", " << a->v.y << ", " << a->w;
        EXPECT_EQ(runaway->getCPBody()->v.y, 0.0);
        frames(5);
        for (PhysicsBody* body : {drop.ball, hanging}) {
            if (body) EXPECT_TRUE(std::isfinite(body->getCPBody()->v.y) && std::isfinite(body->getPosition().y));
        }
        for (EventListener* each : listeners) scene->getEventDispatcher()->removeEventListener(each);
        listeners.clear();
        scene->removeAllChildren();
        frames(1);
    }
}

// Static bodies used to stay out of the space, so a shape given to one after it was in the world
// never collided, and an edge body made dynamic was never added and never moved.
TEST_F(PhysicsBodyTest, AStaticBodyCollidesWithItsLaterShapesAndMovesOnceMadeDynamic) {
    PhysicsBody* ground = PhysicsBody::create();
    ground->setDynamic(false);
    place(ground, Vec2(0, 0));
    frames(1);
    ground->addShape(PhysicsShapeBox::create(Size(400, 20)));
    PhysicsBody* ball = PhysicsBody::createCircle(10.0f);
    place(ball, Vec2(0, 40));
    frames(120);
    EXPECT_NEAR(ball->getPosition().y, 20.0f, 1.0f);

    PhysicsBody* edges = PhysicsBody::createEdgeBox(Size(20, 20));
    place(edges, Vec2(300, 300));
    frames(1);
    edges->setDynamic(true);
    frames(30);
    EXPECT_LT(edges->getPosition().y, 290.0f);
}

TEST_F(PhysicsBodyTest, GravityCanBeSwitchedOffPerBodyAndVelocityIsLimited) {
    PhysicsBody* floating = PhysicsBody::create();
    floating->setGravityEnable(false);
    PhysicsBody* limited = PhysicsBody::create();
    limited->setVelocityLimit(10.0f);
    place(floating, Vec2(0, 0));
    place(limited, Vec2(100, 0));
    frames(60);
    EXPECT_EQ(floating->getPosition().y, 0.0f);
    EXPECT_NEAR(limited->getVelocity().y, -10.0f, 1e-4f);
}

TEST_F(PhysicsBodyTest, DampingSlowsABodyThatHasANode) {
    PhysicsBody* body = PhysicsBody::create();
    body->setGravityEnable(false);
    body->setLinearDamping(1.0f);
    place(body, Vec2(0, 0));
    body->setVelocity(Vec2(60, 0));
    frames(1);
    EXPECT_NEAR(body->getVelocity().x, 60.0f * (1.0f - 1.0f / 60.0f), 1e-3f);

    // Damping given to a body already stepping in a world where nothing damped until then.
    PhysicsBody* later = PhysicsBody::create();
    later->setGravityEnable(false);
    place(later, Vec2(0, 50));
    body->setLinearDamping(0.0f);
    frames(2);
    later->setVelocity(Vec2(0, 60));
    later->setLinearDamping(1.0f);
    frames(1);
    EXPECT_NEAR(later->getVelocity().y, 60.0f * (1.0f - 1.0f / 60.0f), 1e-3f);
    EXPECT_NEAR(body->getVelocity().x, 60.0f * (1.0f - 1.0f / 60.0f), 1e-3f);  // no longer damped
}

TEST_F(PhysicsBodyTest, ValuesThatWouldStopChipmunkAreIgnored) {
    PhysicsBody* body = PhysicsBody::createBox(Size(10, 10));
    place(body, Vec2(0, 0));
    frames(1);
    body->setPosition(Vec2(NAN, 0));
    body->setRotation(INFINITY);
    body->setVelocity(Vec2(0, NAN));
    body->setAngularVelocity(NAN);
    body->applyForce(Vec2(INFINITY, 0));
    body->applyImpulse(Vec2(NAN, NAN));
    body->applyTorque(NAN);
    body->setScale(NAN, 1.0f);
    world->setGravity(Vec2(NAN, 0));
    frames(2);
    EXPECT_TRUE(std::isfinite(body->getPosition().x) && std::isfinite(body->getPosition().y));
    EXPECT_TRUE(std::isfinite(body->getRotation()));
}

// Finite values far out of range (or adding up to infinity) pass the setters' own checks: the body
// is stopped as they arrive, whatever the space does next, so that no step ever meets them.
TEST_F(PhysicsBodyTest, OutOfRangeValuesStopTheBodyBeforeAnyStep) {
    struct Case {
        const char* what;
        void (*apply)(PhysicsBody*);
        bool keepsPlace;  // the place was in range: the body stays where it is
    };
    const Case cases[] = {
        {"position", [](PhysicsBody* b) { b->setPosition(Vec2(1e35f, 0)); }, false},
        {"position offset", [](PhysicsBody* b) { b->setPositionOffset(Vec2(0, -3e38f)); }, false},
        {"rotation", [](PhysicsBody* b) { b->setRotation(3e38f); }, true},
        {"velocity", [](PhysicsBody* b) { b->setVelocity(Vec2(0, 3e38f)); }, true},
        {"angular velocity", [](PhysicsBody* b) { b->setAngularVelocity(-3e38f); }, true},
        {"forces adding up", [](PhysicsBody* b) {
             for (int i = 0; i < 4; ++i) b->applyForce(Vec2(3e38f, 0), Vec2(0, 3e38f));
         }, true},
        {"impulse", [](PhysicsBody* b) { b->applyImpulse(Vec2(3e38f, 3e38f), Vec2(3e38f, 0)); }, true},
        {"torque", [](PhysicsBody* b) { b->applyTorque(3e38f); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsBody* body = PhysicsBody::createBox(Size(10, 10));
        body->setGravityEnable(false);
        place(body, Vec2(40, 30));
        frames(1);
        c.apply(body);
        cpBody* cp = body->getCPBody();
        for (double v : {cpBodyGetPosition(cp).x, cpBodyGetPosition(cp).y, cpBodyGetAngle(cp),
                         cpBodyGetVelocity(cp).x, cpBodyGetVelocity(cp).y, cpBodyGetAngularVelocity(cp),
                         cpBodyGetForce(cp).x, cpBodyGetForce(cp).y, cpBodyGetTorque(cp)})
            EXPECT_LE(std::fabs(v), 1e30);
        EXPECT_EQ(body->getVelocity(), Vec2::ZERO);
        frames(2);
        const Vec2 at = body->getPosition();
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
        if (c.keepsPlace) EXPECT_EQ(at, Vec2(40, 30));
        EXPECT_TRUE(std::isfinite(body->getRotation()));
        body->getNode()->removeFromParent();
    }
}

}  // namespace physics_body_tests
}  // namespace bolt
