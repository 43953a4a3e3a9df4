/*
 * Exercises event handlers in isolation, with no particle system running. The registry tests look
 * handlers up by kind name, the particle table calls handle() directly on a hand-built particle,
 * and the copy test moves attributes from one handler to another. The property table takes the
 * longer path: it wraps each handler in an observer script, has it parsed, and inspects the one
 * handler the observer then holds. Much of the checking is about defaults, since a rejected
 * property or an unknown type must leave the handler as create() made it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/handlers/PUDoAffectorEventHandler.h"
#include "bolt/particle3d/handlers/PUDoEnableComponentEventHandler.h"
#include "bolt/particle3d/handlers/PUDoExpireEventHandler.h"
#include "bolt/particle3d/handlers/PUDoFreezeEventHandler.h"
#include "bolt/particle3d/handlers/PUDoPlacementParticleEventHandler.h"
#include "bolt/particle3d/handlers/PUDoScaleEventHandler.h"
#include "bolt/particle3d/handlers/PUEventHandlerRegistry.h"
#include "tests/particle3d/support/puobserveSupport.h"

namespace bolt {
namespace event_handler_tests {

using puobserve_test::PUObserveTest;

class PUEventHandlerTest : public PUObserveTest {};

TEST_F(PUEventHandlerTest, RegistryKnowsTheSevenKindsExactly) {
    PUEventHandlerRegistry* registry = PUEventHandlerRegistry::getInstance();
    // Each kind must have both a translator, which reads its script block, and a handler the
    // registry can create.
    for (const char* kind : {"DoAffector", "DoEnableComponent", "DoExpire", "DoFreeze", "DoPlacementParticle",
                             "DoScale", "DoStopSystem"}) {
        EXPECT_NE(registry->getTranslator(kind), nullptr) << kind;
        PUEventHandler* handler = registry->createEventHandler(kind);
        // ASSERT rather than EXPECT, because the next line dereferences the handler.
        ASSERT_NE(handler, nullptr) << kind;
        // The registry does not stamp the kind on what it creates, so a new handler has an empty
        // type until someone calls setEventHandlerType().
        EXPECT_TRUE(handler->getEventHandlerType().empty());
    }
    // Near misses of real kinds: wrong case, a trailing letter, a missing prefix and an empty
    // name. The lookup must match the whole name exactly and answer null instead of falling back
    // to some default.
    for (const char* unknown : {"doexpire", "DoExpires", "Expire", ""}) {
        EXPECT_EQ(registry->createEventHandler(unknown), nullptr) << unknown;
        EXPECT_EQ(registry->getTranslator(unknown), nullptr) << unknown;
    }
}

// The particle-changing handlers: what one call does to a particle with 2 s of life left, moving at
// (10, 0, 0), in a frame of the given length.
TEST_F(PUEventHandlerTest, HandledParticleTable) {
    struct Case {
        const char* what;
        // A factory instead of a ready handler, so that each row is built and configured only when
        // the loop reaches it.
        std::function<PUEventHandler*()> make;
        float elapsed;
        float lifeLeft;
        float motionX;
        bool frozen;
    };
    // Both scale rows multiply fraction, elapsed time and current value, but life goes down while
    // velocity goes up. Life loses 2 * 0.2 * 0.1 = 0.04 and ends at 1.96; velocity gains 10 * 1 *
    // 0.5 = 5 and ends at 15. Each row also states the fields its handler must leave alone.
    const Case cases[] = {
        {"expire", [] { return PUDoExpireEventHandler::create(); }, 0.1f, 0.0f, 10.0f, false},
        {"freeze", [] { return PUDoFreezeEventHandler::create(); }, 0.1f, 2.0f, 10.0f, true},
        {"scale life by the default 0.2 per second", [] { return PUDoScaleEventHandler::create(); }, 0.1f,
         1.96f, 10.0f, false},
        {"scale velocity by 1 per second",
         [] {
             // The type has to be set here because a new scale handler works on life, as the row
             // before shows.
             auto* scale = PUDoScaleEventHandler::create();
             scale->setScaleType(PUDoScaleEventHandler::SCALE_VELOCITY);
             scale->setScaleFraction(1.0f);
             return scale;
         },
         0.5f, 2.0f, 15.0f, false},
        {"an unknown scale type does nothing",
         [] {
             auto* scale = PUDoScaleEventHandler::create();
             // 7 is neither of the scale types, so life and motion must both come out unchanged.
             scale->setScaleType(7);
             return scale;
         },
         0.5f, 2.0f, 10.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new particle for each row, so that a frozen flag or a shortened life cannot carry over
        // into the next one.
        PUParticle3D particle;
        particle.lifeLeft = 2.0f;
        particle.motion = Vec3(10.0f, 0.0f, 0.0f);
        PUEventHandler* handler = c.make();
        // The technique is null because these handlers change only the particle they are given.
        handler->handle(nullptr, &particle, c.elapsed);
        EXPECT_FLOAT_EQ(particle.lifeLeft, c.lifeLeft);
        EXPECT_FLOAT_EQ(particle.motion.x, c.motionX);
        EXPECT_EQ(particle.frozen, c.frozen);
        // Observers that fire outside the per-particle step pass no particle.
        handler->handle(nullptr, nullptr, c.elapsed);
    }
}

// The copied fields get values that differ from a new handler's, so the checks cannot pass on
// defaults alone: the fraction starts at 0.2 and the type starts as life scaling.
TEST_F(PUEventHandlerTest, CopiesTakeNameScaleAndOwnFieldsButNotTheType) {
    PUDoScaleEventHandler* source = PUDoScaleEventHandler::create();
    // Set on the source only to prove that it stays behind; the copy's type must still be empty
    // afterwards.
    source->setEventHandlerType("DoScale");
    source->setName("grow");
    // The scale has no setter in use here; it arrives through the rescale hook and is read back
    // with getScale().
    source->onRescaled(Vec3(3.0f, 3.0f, 3.0f));
    source->setScaleFraction(0.9f);
    source->setScaleType(PUDoScaleEventHandler::SCALE_VELOCITY);
    PUDoScaleEventHandler* copy = PUDoScaleEventHandler::create();
    source->copyAttributesTo(copy);
    EXPECT_EQ(copy->getName(), "grow");
    EXPECT_TRUE(copy->getEventHandlerType().empty());
    EXPECT_FLOAT_EQ(copy->getScale().z, 3.0f);
    EXPECT_FLOAT_EQ(copy->getScaleFraction(), 0.9f);
    EXPECT_EQ(copy->getScaleType(), PUDoScaleEventHandler::SCALE_VELOCITY);
}

// Handler properties as scripts write them, malformed forms included: each row's handler is the only
// one of its observer.
TEST_F(PUEventHandlerTest, HandlerPropertiesTable) {
    using EnableComponent = PUDoEnableComponentEventHandler;
    using Placement = PUDoPlacementParticleEventHandler;
    struct Case {
        const char* script;
        // Receives the base pointer and casts it down without a runtime check, so the type in each
        // lambda must match the handler word in its script.
        std::function<void(PUEventHandler*)> check;
    };
    const Case cases[] = {
        {"handler DoAffector { force_affector gravity\n pre_post true }",
         [](PUEventHandler* h) {
             auto* affector = static_cast<PUDoAffectorEventHandler*>(h);
             EXPECT_EQ(affector->getAffectorName(), "gravity");
             EXPECT_TRUE(affector->getPrePost());
         }},
        {"handler DoAffector { force_affector a b\n pre_post }",
         [](PUEventHandler* h) {
             // Both properties are malformed: force_affector has two words where it takes one, and
             // pre_post has no value. Neither is taken in part, so the name stays empty and the
             // flag stays false.
             auto* affector = static_cast<PUDoAffectorEventHandler*>(h);
             EXPECT_EQ(affector->getAffectorName(), "");
             EXPECT_FALSE(affector->getPrePost());
         }},
        {"handler DoEnableComponent { enable_component observer_component watcher false }",
         [](PUEventHandler* h) {
             auto* enable = static_cast<EnableComponent*>(h);
             EXPECT_EQ(enable->getComponentType(), EnableComponent::COMPONENT_OBSERVER);
             EXPECT_EQ(enable->getComponentName(), "watcher");
             EXPECT_FALSE(enable->isComponentEnabled());
         }},
        // An unknown component word keeps the type; the name and the flag are still taken.
        {"handler DoEnableComponent { enable_component camera_component lens false }",
         [](PUEventHandler* h) {
             auto* enable = static_cast<EnableComponent*>(h);
             EXPECT_EQ(enable->getComponentType(), EnableComponent::COMPONENT_EMITTER);
             EXPECT_EQ(enable->getComponentName(), "lens");
             EXPECT_FALSE(enable->isComponentEnabled());
         }},
        {"handler DoEnableComponent { enable_component technique_component t\n"
         " enable_component technique_component t false extra }",
         [](PUEventHandler* h) {
             // The first property has too few words and the second too many. Both are dropped
             // whole: not even the component type or the name t is kept, and the flag keeps its
             // default of true.
             auto* enable = static_cast<EnableComponent*>(h);
             EXPECT_EQ(enable->getComponentType(), EnableComponent::COMPONENT_EMITTER);
             EXPECT_EQ(enable->getComponentName(), "");
             EXPECT_TRUE(enable->isComponentEnabled());
         }},
        {"handler DoScale { scale_type st_velocity\n scale_fraction 0.5 }",
         [](PUEventHandler* h) {
             auto* scale = static_cast<PUDoScaleEventHandler*>(h);
             EXPECT_EQ(scale->getScaleType(), PUDoScaleEventHandler::SCALE_VELOCITY);
             EXPECT_FLOAT_EQ(scale->getScaleFraction(), 0.5f);
         }},
        {"handler DoScale { scale_type velocity\n scale_type Time_To_Live }",
         [](PUEventHandler* h) {
             // A new handler scales life, so ending on velocity shows that the script did change
             // the type and that Time_To_Live in this spelling does not select life scaling.
             EXPECT_EQ(static_cast<PUDoScaleEventHandler*>(h)->getScaleType(),
                       PUDoScaleEventHandler::SCALE_VELOCITY);
         }},
        {"handler DoPlacementParticle { force_emitter sparks\n number_of_particles 4\n inherit_position "
         "false\n"
         " inherit_colour true\n inherit_depth true }",
         [](PUEventHandler* h) {
             auto* placement = static_cast<Placement*>(h);
             EXPECT_EQ(placement->getForceEmitterName(), "sparks");
             EXPECT_EQ(placement->getNumberOfParticles(), 4u);
             EXPECT_FALSE(placement->isInheritPosition());
             EXPECT_TRUE(placement->isInheritColour());
             EXPECT_TRUE(placement->isInheritParticleDepth());
             // Width is absent from the script while depth is set to true, which shows that the
             // two flags are independent and that width defaults to false.
             EXPECT_FALSE(placement->isInheritParticleWidth());
         }},
        // A count from a hot-updated script is capped; a negative one wraps as "%u" reads it.
        {"handler DoPlacementParticle { number_of_particles -1 }",
         [](PUEventHandler* h) {
             // As a 32-bit unsigned value -1 becomes 4294967295, far above the limit, so the
             // stored count is the limit itself and not 0 or 1.
             EXPECT_EQ(static_cast<Placement*>(h)->getNumberOfParticles(),
                       Placement::MAX_PARTICLES_PER_EVENT);
         }},
        {"handler DoPlacementParticle { number_of_particles many\n inherit_mass }",
         [](PUEventHandler* h) {
             // A word that is not a number leaves the count at its default of 1, and inherit_mass
             // without a value leaves that flag false.
             EXPECT_EQ(static_cast<Placement*>(h)->getNumberOfParticles(), 1u);
             EXPECT_FALSE(static_cast<Placement*>(h)->isInheritMass());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The row supplies only the handler block. The newline before the closing brace ends the
        // row's last line, so the brace stands apart from it.
        PUObserver* observer = observerFromScript(std::string("observer OnExpire {\n") + c.script + "\n}");
        ASSERT_NE(observer, nullptr);
        // Guards the front() call below, which is undefined on an empty list, and also catches a
        // script that yields more than one handler.
        ASSERT_EQ(observer->getEventHandlers().size(), 1u);
        c.check(observer->getEventHandlers().front());
    }
}

}  // namespace event_handler_tests
}  // namespace bolt
