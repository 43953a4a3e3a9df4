/*
 * Drops a ball on a floor and checks what collision listeners are told, what their answers do to
 * the collision, and what they may change while the world is stepping. Handlers write into local
 * vectors and counters held by pointer or reference, and the expectations read them once the
 * frames have run, so those locals must live as long as stepping goes on. A contact passes through
 * begin, repeated pre-solve and post-solve, then separate. Whether a collision took effect is
 * judged by the ball's height afterwards, not by the callbacks alone. Listeners are registered
 * before the frames that should reach them.
 */
#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/physics/PhysicsTestSupport.h"

namespace bolt {
namespace physics_contact_tests {

using physics_test::PhysicsTest;
using Code = PhysicsContact::EventCode;

using PhysicsContactTest = PhysicsTest;

// Whether the ball rests on the floor after a second of falling (its centre at radius + border).
bool restsOnFloor(PhysicsBody* ball) {
    // The limit sits well below the resting height: a ball of radius 10 rests with its centre at
    // 10 or a little more, while one that passed through the floor keeps falling and is soon below
    // 5.
    return ball->getPosition().y > 5.0f;
}

// Builds a listener that appends the code of each phase to the caller's vector, in order of
// arrival. The lambdas copy the pointer, not the vector, so the vector must outlive the last step.
// Begin and pre-solve answer true, which leaves the collision in force; the other two phases have
// no answer to give.
EventListenerPhysicsContact* recorder(std::vector<Code>* codes) {
    EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
    listener->beginHandler = [codes](PhysicsContact& contact) {
        codes->push_back(contact.getEventCode());
        return true;
    };
    listener->preSolveHandler = [codes](PhysicsContact& contact, PhysicsContactPreSolve&) {
        codes->push_back(contact.getEventCode());
        return true;
    };
    listener->postSolveHandler = [codes](PhysicsContact& contact, const PhysicsContactPostSolve&) {
        codes->push_back(contact.getEventCode());
    };
    listener->separateHandler = [codes](PhysicsContact& contact) {
        codes->push_back(contact.getEventCode());
    };
    return listener;
}

TEST_F(PhysicsContactTest, AContactGoesThroughBeginSolveAndSeparate) {
    std::vector<Code> codes;
    EventListenerPhysicsContact* listener = listen(recorder(&codes));
    EXPECT_TRUE(listener->checkAvailable());
    Drop drop = dropBallOnFloor();
    frames(30);
    // Stops the test here when nothing was recorded, since front() and back() on an empty vector
    // are undefined.
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), Code::BEGIN);
    // A resting ball stays in one contact, so begin comes once however many steps follow.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), Code::BEGIN), 1);
    EXPECT_GT(std::count(codes.begin(), codes.end(), Code::PRESOLVE), 0);
    // A pre-solve answered with true is followed by a post-solve in the same step, so after whole
    // steps the two counts match.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), Code::PRESOLVE),
              std::count(codes.begin(), codes.end(), Code::POSTSOLVE));
    EXPECT_TRUE(restsOnFloor(drop.ball));

    // Lifting the node carries the body far off the floor; a single step is then enough to report
    // the separation.
    drop.ball->getNode()->setPosition(Vec2(0, 300));
    frames(1);
    EXPECT_EQ(codes.back(), Code::SEPARATE);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), Code::SEPARATE), 1);
}

TEST_F(PhysicsContactTest, GroupsAndMasksDecideWhetherShapesCollide) {
    struct Case {
        int groupBall, groupFloor;
        // Masks run ball first, then floor. Without a shared group both tests must be non-zero:
        // ball category & floor collision, and floor category & ball collision.
        int categoryBall, collisionBall, categoryFloor, collisionFloor;
        bool collide;
    };
    // The first two rows set masks that would give the opposite result, which proves that a shared
    // group overrides them. In {0, 0, 1, 2, 2, 2} the floor's 2 & the ball's 2 passes but the
    // ball's 1 & the floor's 2 is 0, so the pair passes through. In the last row the groups are
    // negative but differ, so the masks decide, and 1 & 2 is 0 both ways.
    const Case cases[] = {
        {1, 1, 1, 0, 1, 0, true},         // the same positive group always collides
        {-1, -1, -1, -1, -1, -1, false},  // the same negative group never does
        {0, 0, 1, 2, 2, 1, true},         // no group: each category in the other's collision mask
        {0, 0, 1, 1, 2, 2, false},       {0, 0, 1, 2, 2, 2, false},  // one way is not enough
        {1, 2, 1, 2, 2, 1, true},  // different groups fall back on the masks
        {-1, -2, 1, 1, 2, 2, false},
    };
    for (const Case& c : cases) {
        // The pointer difference is the row's index, which names the failing case.
        SCOPED_TRACE(&c - cases);
        // A scene for each row keeps bodies of earlier rows out of the collision. Its world is not
        // the fixture's, so it is stepped by hand below.
        Scene* own = Scene::createWithPhysics();
        PhysicsBody* floor = PhysicsBody::createEdgeSegment(Vec2(-200, 0), Vec2(200, 0));
        PhysicsBody* ball = PhysicsBody::createCircle(10.0f);
        ball->setGroup(c.groupBall);
        ball->setCategoryBitmask(c.categoryBall);
        ball->setCollisionBitmask(c.collisionBall);
        floor->setGroup(c.groupFloor);
        floor->setCategoryBitmask(c.categoryFloor);
        floor->setCollisionBitmask(c.collisionFloor);
        // The ball starts with its centre at 13, about 3 above where it touches, so it lands early
        // in the sixty steps.
        for (auto [body, y] : {std::make_pair(floor, 0.0f), std::make_pair(ball, 13.0f)}) {
            Node* node = Node::create();
            node->setPosition(Vec2(0, y));
            node->setPhysicsBody(body);
            own->addChild(node);
        }
        for (int i = 0; i < 60; ++i) own->getPhysicsWorld()->update(physics_test::kFrame);
        EXPECT_EQ(restsOnFloor(ball), c.collide);
    }
}

TEST_F(PhysicsContactTest, ContactTestMasksSilenceAPairThatStillCollides) {
    std::vector<Code> codes;
    listen(recorder(&codes));
    Drop drop = dropBallOnFloor();
    // Clearing the mask on one side is enough to silence the pair. The collision masks are
    // untouched, so the ball still lands.
    drop.floor->setContactTestBitmask(0);
    frames(60);
    EXPECT_TRUE(codes.empty());
    EXPECT_TRUE(restsOnFloor(drop.ball));
}

// The world sends a phase only when some listener hears it; what listens may change between steps
// and from inside a begin handler, and any other listener of the event hears every phase.
TEST_F(PhysicsContactTest, PhasesReachListenersThatTakeThemUpLater) {
    std::vector<Code> codes;
    EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
    // The handler adds a pre-solve callback to its own listener while the world is stepping. It
    // leaves beginHandler alone, as assigning that would replace the closure being run. The inner
    // lambda's reference leads to the test's own vector, so it stays valid after the outer call
    // returns.
    listener->beginHandler = [&codes, listener](PhysicsContact& contact) {
        codes.push_back(contact.getEventCode());
        // From now on the pair's resting contact is vetoed at every step.
        listener->preSolveHandler = [&codes](PhysicsContact& solving, PhysicsContactPreSolve&) {
            codes.push_back(solving.getEventCode());
            return false;
        };
        return true;
    };
    listen(listener);
    Drop drop = dropBallOnFloor();
    frames(30);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), Code::BEGIN);
    EXPECT_GT(std::count(codes.begin(), codes.end(), Code::PRESOLVE), 0);
    // Vetoed at every step, the ball sinks through the floor.
    EXPECT_FALSE(restsOnFloor(drop.ball));
}

TEST_F(PhysicsContactTest, APlainListenerOfTheEventHearsEveryPhase) {
    std::vector<Code> codes;
    EventListenerCustom* plain = EventListenerCustom::create(PhysicsContact::EVENT_NAME, [&codes](EventCustom* event) {
        // The event sent under this name is the contact itself, so the downcast is valid, and the
        // code is what tells the phases apart.
        codes.push_back(static_cast<PhysicsContact*>(event)->getEventCode());
    });
    listen(plain);
    Drop drop = dropBallOnFloor();
    frames(30);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), Code::BEGIN), 1);
    EXPECT_GT(std::count(codes.begin(), codes.end(), Code::PRESOLVE), 0);
    EXPECT_GT(std::count(codes.begin(), codes.end(), Code::POSTSOLVE), 0);
    // A plain listener has no way to answer, and its presence does not count as a veto.
    EXPECT_TRUE(restsOnFloor(drop.ball));
}

TEST_F(PhysicsContactTest, AListenerVetoesACollisionAndTheLastListenerCalledDecides) {
    EventListenerPhysicsContact* veto = EventListenerPhysicsContact::create();
    // False at begin drops the collision for as long as the pair overlaps, so no later phase has
    // to repeat it.
    veto->beginHandler = [](PhysicsContact&) { return false; };
    listen(veto);
    Drop drop = dropBallOnFloor();
    frames(60);
    EXPECT_FALSE(restsOnFloor(drop.ball));

    // A second listener called after it, with only a separate callback, answers true for begin.
    TearDown();
    // Rebuilding the fixture gives the second half a new world; body pointers from the first drop
    // are replaced below before they are used again.
    SetUp();
    int separations = 0;
    veto = EventListenerPhysicsContact::create();
    veto->beginHandler = [](PhysicsContact&) { return false; };
    // Lower numbers are called first. At begin this listener answers false, then the one at 2
    // counts as true, and the last answer stands, so the ball rests.
    listen(veto, 1);
    EventListenerPhysicsContact* later = EventListenerPhysicsContact::create();
    later->separateHandler = [&](PhysicsContact&) { ++separations; };
    listen(later, 2);
    drop = dropBallOnFloor();
    frames(60);
    EXPECT_TRUE(restsOnFloor(drop.ball));
}

TEST_F(PhysicsContactTest, StoppingOnePhaseLeavesTheNextPhasesToEveryListener) {
    EventListenerPhysicsContact* first = EventListenerPhysicsContact::create();
    first->beginHandler = [](PhysicsContact& contact) {
        // Stops the begin phase before it reaches the listener at 2. The stop does not carry over
        // to pre-solve, although the same pair is in contact: begins stays 0 while preSolves
        // grows.
        contact.stopPropagation();
        return true;
    };
    listen(first, 1);
    int begins = 0, preSolves = 0;
    EventListenerPhysicsContact* second = EventListenerPhysicsContact::create();
    // The comma expression counts the call and then returns true, so counting does not disturb the
    // collision.
    second->beginHandler = [&](PhysicsContact&) { return ++begins, true; };
    second->preSolveHandler = [&](PhysicsContact&, PhysicsContactPreSolve&) { return ++preSolves, true; };
    listen(second, 2);
    dropBallOnFloor();
    frames(30);
    EXPECT_EQ(begins, 0);
    EXPECT_GT(preSolves, 0);
}

TEST_F(PhysicsContactTest, NarrowingListenersHearOnlyTheirPairOrGroup) {
    // The bodies must exist before listeners can be narrowed to them. Nothing steps until
    // frames(30), so no begin is missed.
    Drop drop = dropBallOnFloor();
    PhysicsBody* stranger = PhysicsBody::createCircle(10.0f, PhysicsShapeMaterial(0.1f, 0.0f, 0.5f));
    stranger->setContactTestBitmask(-1);
    // At 100 to the side the two circles of radius 10 cannot touch, so the stranger meets only the
    // floor.
    place(stranger, Vec2(100, 13));
    // Only the ball joins group 3. The floor does not share it, so the masks still decide the
    // collision, and the group listener has to match on one member of the pair.
    drop.ball->setGroup(3);

    int withBodies = 0, withBodiesReversed = 0, withShapes = 0, withGroup = 0, withOtherGroup = 0;
    auto counting = [this](EventListenerPhysicsContact* listener, int* count) {
        listener->beginHandler = [count](PhysicsContact&) { return ++*count, true; };
        listen(listener);
    };
    counting(EventListenerPhysicsContactWithBodies::create(drop.ball, drop.floor), &withBodies);
    // The same pair in the other order: matching must not depend on which body Chipmunk reports
    // first.
    counting(EventListenerPhysicsContactWithBodies::create(drop.floor, drop.ball), &withBodiesReversed);
    counting(EventListenerPhysicsContactWithShapes::create(drop.floor->getFirstShape(),
                                                           drop.ball->getFirstShape()),
             &withShapes);
    counting(EventListenerPhysicsContactWithGroup::create(3), &withGroup);
    counting(EventListenerPhysicsContactWithGroup::create(4), &withOtherGroup);
    frames(30);
    // Two contacts begin (the ball and the stranger each land); each narrowed listener hears one.
    EXPECT_EQ(withBodies, 1);
    EXPECT_EQ(withBodiesReversed, 1);
    EXPECT_EQ(withShapes, 1);
    EXPECT_EQ(withGroup, 1);
    EXPECT_EQ(withOtherGroup, 0);

    // A clone hears the same.
    EventListenerPhysicsContactWithGroup* original = EventListenerPhysicsContactWithGroup::create(3);
    // A listener without any handler is not available, as the last check of this test shows, so
    // the original needs one for its clone to pass.
    original->separateHandler = [](PhysicsContact&) {};
    EventListenerPhysicsContactWithGroup* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->checkAvailable());
    EXPECT_TRUE(copy->hitTest(drop.ball->getFirstShape(), drop.floor->getFirstShape()));
    EXPECT_FALSE(copy->hitTest(stranger->getFirstShape(), drop.floor->getFirstShape()));
    EXPECT_FALSE(EventListenerPhysicsContact::create()->checkAvailable());
}

TEST_F(PhysicsContactTest, ContactPointsAreRefreshedByBeginAndPreSolve) {
    // The pointers are kept only to compare with null; the points behind them are not read after
    // the callback.
    std::vector<const PhysicsContactPoints*> previous;
    int count = 0;
    Vec2 normal;
    EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
    listener->beginHandler = [&](PhysicsContact& contact) {
        previous.push_back(contact.getPreContactData());
        count = contact.getContactData()->count;
        normal = contact.getContactData()->normal;
        return true;
    };
    listener->preSolveHandler = [&](PhysicsContact& contact, PhysicsContactPreSolve& solve) {
        previous.push_back(contact.getPreContactData());
        EXPECT_FLOAT_EQ(solve.getFriction(), 0.25f);  // the product of both shapes' 0.5
        EXPECT_FLOAT_EQ(solve.getRestitution(), 0.0f);
        solve.setRestitution(0.0f);
        return true;
    };
    listen(listener);
    dropBallOnFloor();
    frames(30);
    ASSERT_GE(previous.size(), 2u);
    // Begin has no earlier points to offer. The first pre-solve follows it and already sees
    // begin's points as the previous ones.
    EXPECT_EQ(previous[0], nullptr);
    EXPECT_NE(previous[1], nullptr);
    // A circle touches a straight edge at one point.
    EXPECT_EQ(count, 1);
    // The normal's sign depends on which shape comes first, so only its size is checked.
    EXPECT_NEAR(std::fabs(normal.y), 1.0f, 1e-4f);
}

// Chipmunk ends the process when a shape or a body changes while the space steps; a listener's
// changes wait for the end of the step.
TEST_F(PhysicsContactTest, ChangesMadeInsideACallbackWaitForTheSpaceToUnlock) {
    Drop drop = dropBallOnFloor();
    PhysicsBody* other = PhysicsBody::createCircle(10.0f);
    other->setContactTestBitmask(-1);
    place(other, Vec2(100, 13));
    // The box sits 40 above the body's centre, clear of the floor, so swapping it in starts no
    // further contact.
    PhysicsShape* extra = PhysicsShapeBox::create(Size(4, 4), DEFAULT_SHAPE_MATERIAL, Vec2(0, 40));
    int begins = 0;
    EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
    listener->beginHandler = [&](PhysicsContact& contact) {
        ++begins;
        // Either shape may be the floor's, so the body that landed is found by ruling the floor
        // out.
        PhysicsBody* body = contact.getShapeA()->getBody() == drop.floor ? contact.getShapeB()->getBody()
                                                                         : contact.getShapeA()->getBody();
        if (body == drop.ball) {
            // Takes away the very shape whose contact is being reported, then adds the
            // replacement, so the body must end with extra alone.
            drop.ball->removeShape(drop.ball->getFirstShape());
            drop.ball->addShape(extra);
            drop.ball->setDynamic(false);
            drop.ball->setResting(true);
            world->update(physics_test::kFrame, true);  // no step inside a step
        } else {
            world->removeBody(other);
            // The joint names a body whose removal was asked for just before. Adding it must not
            // bring that body back into the space.
            world->addJoint(PhysicsJointPin::construct(drop.ball, other, Vec2(50, 13)));
        }
        return true;
    };
    listen(listener);
    frames(30);
    // One begin for each landing; neither the swapped shape nor the nested update adds another.
    EXPECT_EQ(begins, 2);
    EXPECT_FALSE(drop.ball->isDynamic());
    EXPECT_EQ(cpBodyGetType(drop.ball->getCPBody()), CP_BODY_TYPE_STATIC);
    ASSERT_EQ(drop.ball->getShapes().size(), 1u);
    EXPECT_EQ(drop.ball->getFirstShape(), extra);
    // These checks ask Chipmunk as well as the wrapper objects, since a waiting change could show
    // in one and not reach the other.
    EXPECT_TRUE(cpSpaceContainsShape(world->getSpace(), extra->getChipmunkShapes().front()));
    EXPECT_EQ(cpBodyGetSpace(other->getCPBody()), nullptr);
    EXPECT_EQ(other->getWorld(), nullptr);
}

TEST_F(PhysicsContactTest, ABodyRemovedInACallbackAndAddedBackStaysInTheSpace) {
    Drop drop = dropBallOnFloor();
    EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
    listener->beginHandler = [&](PhysicsContact&) {
        // Both requests arrive during one step and must cancel out in order. If only the removal
        // were carried out afterwards, the ball would keep its world but be absent from the space.
        world->removeBody(drop.ball);
        world->addBody(drop.ball);
        return true;
    };
    listen(listener);
    frames(30);
    EXPECT_EQ(drop.ball->getWorld(), world);
    EXPECT_EQ(cpBodyGetSpace(drop.ball->getCPBody()), world->getSpace());
    EXPECT_TRUE(restsOnFloor(drop.ball));
}

// Contacts of separated pairs carry later pairs, unless someone kept them: a kept contact still
// tells of its own pair, and a contact carrying a new pair starts as fresh as a new one.
TEST_F(PhysicsContactTest, AContactCarriesALaterPairOnlyWhenNobodyKeptIt) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        TearDown();
        SetUp();
        Drop drop = dropBallOnFloor();
        struct Begin {
            // Used as an address to compare; without a retain the object may already carry another
            // pair.
            PhysicsContact* contact;
            PhysicsShape* a;
            PhysicsShape* b;
            const PhysicsContactPoints* before;
        };
        std::vector<Begin> begins;
        PhysicsContact* kept = nullptr;
        int separations = 0;
        EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
        listener->beginHandler = [&](PhysicsContact& contact) {
            begins.push_back({&contact, contact.getShapeA(), contact.getShapeB(), contact.getPreContactData()});
            // Only the first contact is retained, so the second landing must find it unavailable
            // for reuse.
            if (keep && !kept) {
                kept = &contact;
                kept->retain();
            }
            return true;
        };
        listener->preSolveHandler = [&](PhysicsContact& contact, PhysicsContactPreSolve&) {
            // Pre-solve must report the shapes of the latest begin, also when the contact object
            // is a reused one.
            EXPECT_EQ(contact.getShapeA(), begins.back().a);
            return true;
        };
        listener->separateHandler = [&](PhysicsContact&) { ++separations; };
        listen(listener);
        frames(30);
        ASSERT_EQ(begins.size(), 1u);
        // The pair separates, and the ball lands again.
        drop.ball->getNode()->setPosition(Vec2(0, 300));
        frames(1);
        drop.ball->getNode()->setPosition(Vec2(0, 13));
        // Clears the speed gained while falling, so the second landing starts from rest like the
        // first.
        drop.ball->setVelocity(Vec2::ZERO);
        frames(30);
        ASSERT_EQ(begins.size(), 2u);
        EXPECT_EQ(separations, 1);
        // A reused contact must not bring along the points of its former pair.
        EXPECT_EQ(begins[1].before, nullptr);
        EXPECT_EQ(begins[1].a, begins[0].a);
        EXPECT_EQ(begins[1].b, begins[0].b);
        EXPECT_TRUE(restsOnFloor(drop.ball));
        if (keep) {
            EXPECT_NE(begins[1].contact, kept);
            EXPECT_EQ(kept->getEventCode(), Code::SEPARATE);
            EXPECT_EQ(kept->getShapeA(), begins[0].a);
            EXPECT_EQ(kept->getShapeB(), begins[0].b);
            // The test's own retain is the last reference left, so the release below ends the
            // object's life.
            EXPECT_EQ(kept->getReferenceCount(), 1u);
            kept->release();
        } else {
            EXPECT_EQ(begins[1].contact, begins[0].contact);
        }
    }
}

// A body that leaves the world from inside its own contact's callback ends the contact when the
// step is over; the next pair to touch is told of normally.
TEST_F(PhysicsContactTest, ABodyRemovedInItsOwnContactCallbackEndsTheContact) {
    Drop drop = dropBallOnFloor();
    std::vector<Code> codes;
    std::vector<PhysicsBody*> bodies;
    EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
    listener->beginHandler = [&](PhysicsContact& contact) {
        codes.push_back(contact.getEventCode());
        PhysicsBody* body = contact.getShapeA()->getBody() == drop.floor ? contact.getShapeB()->getBody()
                                                                         : contact.getShapeA()->getBody();
        bodies.push_back(body);
        if (body == drop.ball) world->removeBody(body);
        return true;
    };
    listener->separateHandler = [&](PhysicsContact& contact) {
        codes.push_back(contact.getEventCode());
        // The ball has been removed by now, yet the contact's shapes must still lead to it.
        EXPECT_TRUE(contact.getShapeA()->getBody() == drop.ball || contact.getShapeB()->getBody() == drop.ball);
    };
    listen(listener);
    frames(30);
    // The listener has no solve handlers, so the vector holds just these two phases; a repeated
    // begin or separate would break the comparison.
    EXPECT_EQ(codes, (std::vector<Code>{Code::BEGIN, Code::SEPARATE}));
    EXPECT_EQ(drop.ball->getWorld(), nullptr);

    PhysicsBody* next = PhysicsBody::createCircle(10.0f, PhysicsShapeMaterial(0.1f, 0.0f, 0.5f));
    next->setContactTestBitmask(-1);
    // Lands after the ball is gone, to show that the early removal left nothing behind that would
    // silence the next pair. The handler removes only the ball, so this body comes to rest.
    place(next, Vec2(50, 13));
    frames(30);
    EXPECT_EQ(codes, (std::vector<Code>{Code::BEGIN, Code::SEPARATE, Code::BEGIN}));
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1], next);
    EXPECT_TRUE(restsOnFloor(next));
}

}  // namespace physics_contact_tests
}  // namespace bolt
