/*
 * Checks for each kind of observer when its condition holds, using one table and one hand-driven
 * loop. A row supplies an observer, a way to set up a particle, and the number of handler calls
 * expected. The loop attaches a recording handler, starts the observer and runs two updates
 * through preUpdate, updateParticle and postUpdate, in that order. Two updates are needed to tell
 * a condition that holds each time from one that depends on a count or on the previous update.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/observers/PUOnClearObserver.h"
#include "bolt/particle3d/observers/PUOnCollisionObserver.h"
#include "bolt/particle3d/observers/PUOnCountObserver.h"
#include "bolt/particle3d/observers/PUOnEmissionObserver.h"
#include "bolt/particle3d/observers/PUOnEventFlagObserver.h"
#include "bolt/particle3d/observers/PUOnExpireObserver.h"
#include "bolt/particle3d/observers/PUOnPositionObserver.h"
#include "bolt/particle3d/observers/PUOnQuotaObserver.h"
#include "bolt/particle3d/observers/PUOnRandomObserver.h"
#include "bolt/particle3d/observers/PUOnTimeObserver.h"
#include "bolt/particle3d/observers/PUOnVelocityObserver.h"
#include "tests/particle3d/support/puobserveSupport.h"

namespace bolt {
namespace observer_condition_tests {

using puobserve_test::PUObserveTest;
using puobserve_test::RecordingHandler;
using Comparison = PUComparisonOperator;

// Update length in seconds. The expected counts follow from the particle a row prepares, not from
// this value; ages, for instance, are set directly.
constexpr float kDt = 0.1f;

struct Case {
    const char* what;
    std::function<PUObserver*()> make;
    std::function<void(PUParticle3D&)> particle;
    int handlerCalls;           // over two updates that each see the particle once
    bool nullParticle = false;  // the handler is called without the particle
};

// Wraps creation and optional configuration in a factory, so the observer is built when the loop
// reaches its row. Without a configure function the observer keeps its defaults, which several
// rows test. Kind must be written out, since it cannot be deduced from a lambda; it also fixes the
// type that auto* stands for in the rows.
template <class Kind>
std::function<PUObserver*()> make(std::function<void(Kind*)> configure = nullptr) {
    return [configure]() -> PUObserver* {
        Kind* observer = Kind::create();
        if (configure) configure(observer);
        return observer;
    };
}

// Replaces the whole mask, so a row's bits are the only ones set and events(0) means that nothing
// happened to the particle.
std::function<void(PUParticle3D&)> events(uint32_t bits) {
    return [bits](PUParticle3D& p) { p.events = bits; };
}

// All motion lies on one axis, so its length equals the given value. Speed thresholds are not
// affected by the loop's rescale of y by 2, or 99.5 would not match 100.
std::function<void(PUParticle3D&)> speed(float value) {
    return [value](PUParticle3D& p) {
        p.emissionSpeed = 1.0f;
        p.motion = Vec3(0.0f, value, 0.0f);
    };
}

// Age is the part of the life span already used, so it is set by lowering the life left.
std::function<void(PUParticle3D&)> age(float seconds) {
    return [seconds](PUParticle3D& p) { p.lifeLeft = p.lifeSpan - seconds; };
}

std::function<void(PUParticle3D&)> atY(float y) {
    return [y](PUParticle3D& p) { p.position = Vec3(0.0f, y, 0.0f); };
}

class PUObserverConditionsTest : public PUObserveTest {};

// Each observer kind watches a technique (velocity scale 1, no particles of its own) that hands it one
// particle per update; the table gives how often its handler runs in two updates.
TEST_F(PUObserverConditionsTest, ObservedConditionRunsTheHandler) {
    // The flag rows test for a shared bit: 3 has one in common with EVENT_EXPIRED and none with
    // EVENT_COLLIDED, while 0 has none even with 7. Rows that set only a threshold or only a
    // comparison rely on the default of the other one.
    const Case cases[] = {
        {"expired particle", make<PUOnExpireObserver>(), events(PUParticle3D::EVENT_EXPIRED), 2},
        {"emitted particle is not expired", make<PUOnExpireObserver>(), events(PUParticle3D::EVENT_EMITTED),
         0},
        {"emitted particle", make<PUOnEmissionObserver>(), events(PUParticle3D::EVENT_EMITTED), 2},
        {"collided particle", make<PUOnCollisionObserver>(), events(PUParticle3D::EVENT_COLLIDED), 2},
        {"no collision", make<PUOnCollisionObserver>(), events(3), 0},
        {"flag 3 meets expired", make<PUOnEventFlagObserver>([](auto* o) { o->setEventFlag(3); }),
         events(PUParticle3D::EVENT_EXPIRED), 2},
        {"flag 3 misses collided", make<PUOnEventFlagObserver>([](auto* o) { o->setEventFlag(3); }),
         events(PUParticle3D::EVENT_COLLIDED), 0},
        {"flag 0 never holds", make<PUOnEventFlagObserver>(), events(7), 0},
        {"count defaults never fire", make<PUOnCountObserver>(), events(PUParticle3D::EVENT_EMITTED), 0},
        {"count less than 3: first two", make<PUOnCountObserver>([](auto* o) { o->setThreshold(3); }),
         events(PUParticle3D::EVENT_EMITTED), 2},
        {"count equals 2: the second", make<PUOnCountObserver>([](auto* o) {
             // The current particle is counted before the comparison and the count carries over
             // between updates. It is 1 in the first update and 2 in the second, so this holds
             // once.
             o->setThreshold(2);
             o->setComparison(Comparison::EQUALS);
         }),
         events(PUParticle3D::EVENT_EMITTED), 1},
        {"count greater than 1: from the second",
         make<PUOnCountObserver>([](auto* o) { o->setComparison(Comparison::GREATER_THAN); }),
         events(PUParticle3D::EVENT_EMITTED), 1},
        {"count ignores particles not emitted now",
         make<PUOnCountObserver>([](auto* o) { o->setThreshold(3); }), events(0), 0},
        {"speed 99.5 equals 100 within 1%", make<PUOnVelocityObserver>([](auto* o) {
             // Equality on speeds has a tolerance: 99.5 is 0.5 away from 100, within the 1 that
             // one percent allows.
             o->setThreshold(100.0f);
             o->setComparison(Comparison::EQUALS);
         }),
         speed(99.5f), 2},
        {"speed 98.9 is not 100", make<PUOnVelocityObserver>([](auto* o) {
             // 98.9 is 1.1 away from 100, just outside the tolerance.
             o->setThreshold(100.0f);
             o->setComparison(Comparison::EQUALS);
         }),
         speed(98.9f), 0},
        {"speed above", make<PUOnVelocityObserver>([](auto* o) {
             o->setThreshold(10.0f);
             o->setComparison(Comparison::GREATER_THAN);
         }),
         speed(11.0f), 2},
        {"time defaults: any age above 0", make<PUOnTimeObserver>(), age(0.5f), 2},
        {"time defaults: a newborn is not older than 0", make<PUOnTimeObserver>(), age(0.0f), 0},
        {"age below 2", make<PUOnTimeObserver>([](auto* o) {
             o->setThreshold(2.0f);
             // Needed because the default comparison is "greater than", under which an age of 1
             // against a threshold of 2 would never fire.
             o->setComparison(Comparison::LESS_THAN);
         }),
         age(1.0f), 2},
        {"no position axis", make<PUOnPositionObserver>(), atY(1000.0f), 0},
        {"y above 10 scaled by 2", make<PUOnPositionObserver>([](auto* o) {
             // The loop rescales the observer by 2 on y, so the limit of 10 becomes 20 and 20.5
             // lies above it. Compared with the unscaled limit, the next row's 20 would wrongly
             // fire as well.
             o->setPositionYThreshold(10.0f, Comparison::GREATER_THAN);
         }),
         atY(20.5f), 2},
        {"y at the scaled limit is not above", make<PUOnPositionObserver>([](auto* o) {
             o->setPositionYThreshold(10.0f, Comparison::GREATER_THAN);
         }),
         atY(20.0f), 0},
        {"y exactly at the scaled limit",
         make<PUOnPositionObserver>([](auto* o) { o->setPositionYThreshold(10.0f, Comparison::EQUALS); }),
         atY(20.0f), 2},
        // The quota is compared after each update and read in the next one.
        {"affector quota 0 is reached", make<PUOnQuotaObserver>([](auto* o) {
             // The first update ends by finding the quota reached, and only the second one can act
             // on that, hence one call and not two.
             o->setParticleTypeToObserve(PUObserver::PARTICLE_TYPE_AFFECTOR);
         }),
         [](PUParticle3D& p) { p.kind = PUParticle3D::AFFECTOR; }, 1},
        {"a filtered kind never reaches the condition", make<PUOnQuotaObserver>([](auto* o) {
             // The particle keeps its default kind, which is not the affector kind this observer
             // asks for, so it is filtered out although the same quota is reached in the row
             // above.
             o->setParticleTypeToObserve(PUObserver::PARTICLE_TYPE_AFFECTOR);
         }),
         events(0), 0},
        {"visual quota 500 is not reached", make<PUOnQuotaObserver>(), events(0), 0},
        {"random above 1 never", make<PUOnRandomObserver>([](auto* o) { o->setThreshold(1.0f); }), events(0),
         0},
        {"random above -1 once per update", make<PUOnRandomObserver>([](auto* o) { o->setThreshold(-1.0f); }),
         events(0), 2, true},
        {"technique cleared after having particles", make<PUOnClearObserver>(), events(0), 2, true},
    };

    // A fixed seed makes any draw from std::rand repeat from run to run.
    std::srand(20261215);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PUParticleSystem3D* technique = PUParticleSystem3D::create();
        PUObserver* observer = c.make();
        RecordingHandler* handler = RecordingHandler::create();
        // The observer is linked to the technique by hand and not added to it, so only the calls
        // in this loop drive it. The technique is never updated and stays empty, which is why the
        // clear row fires in both updates: a particle was seen, but none is left.
        observer->setParticleSystem(technique);
        observer->addEventHandler(handler);
        observer->onRescaled(Vec3(1.0f, 2.0f, 1.0f));
        observer->onSystemStart();
        PUParticle3D particle;
        // Prepared once and left unchanged, so both updates see the same events, age and position.
        c.particle(particle);
        for (int update = 0; update < 2; ++update) {
            observer->preUpdate(kDt);
            observer->updateParticle(&particle, kDt, true);
            observer->postUpdate(kDt);
        }
        EXPECT_EQ(handler->calls, c.handlerCalls);
        // The recorded arguments mean something only after a call. Rows marked nullParticle expect
        // null even though the loop did pass a particle to the observer.
        if (handler->calls > 0) {
            EXPECT_EQ(handler->lastTechnique, technique);
            EXPECT_EQ(handler->lastParticle, c.nullParticle ? nullptr : &particle);
        }
    }
}

}  // namespace observer_condition_tests
}  // namespace bolt
