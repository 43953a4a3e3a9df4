/*
 * Builds observers from script text and checks what the translators make of it: the kind picked by
 * the type word, the properties shared by observers, those of single kinds, nested handlers and
 * the attachment to a technique. Text goes through observerFromScript, which yields the built
 * observer or null, and the getters then show which values were stored. Malformed properties are
 * expected to leave defaults or partly stored values while the observer itself is still built. The
 * last test damages a valid script in 300 repeatable ways and runs an update on each observer that
 * results.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/handlers/PUDoScaleEventHandler.h"
#include "bolt/particle3d/handlers/PUEventHandlerRegistry.h"
#include "bolt/particle3d/observers/PUObserverRegistry.h"
#include "bolt/particle3d/observers/PUOnCountObserver.h"
#include "bolt/particle3d/observers/PUOnEventFlagObserver.h"
#include "bolt/particle3d/observers/PUOnPositionObserver.h"
#include "bolt/particle3d/observers/PUOnRandomObserver.h"
#include "bolt/particle3d/observers/PUOnTimeObserver.h"
#include "bolt/particle3d/observers/PUOnVelocityObserver.h"
#include "tests/particle3d/support/puobserveSupport.h"

namespace bolt {
namespace observer_translator_tests {

using puobserve_test::PUObserveTest;
using Comparison = PUComparisonOperator;

class PUObserverTranslatorTest : public PUObserveTest {};

TEST_F(PUObserverTranslatorTest, TypeWordPicksTheKindExactly) {
    const char* kinds[] = {"OnClear",    "OnCollision", "OnCount",  "OnEmission", "OnEventFlag", "OnExpire",
                           "OnPosition", "OnQuota",     "OnRandom", "OnTime",     "OnVelocity"};
    for (const char* kind : kinds) {
        PUObserver* observer = observerFromScript(std::string("observer ") + kind + " watcher {}");
        ASSERT_NE(observer, nullptr) << kind;
        EXPECT_EQ(observer->getObserverType(), kind);
        EXPECT_EQ(observer->getName(), "watcher");
        EXPECT_NE(PUObserverRegistry::getInstance()->getTranslator(kind), nullptr);
    }
    // Wrong case, one letter too many and one too few: the lookup must neither fold case nor
    // accept a prefix.
    for (const char* unknown : {"oncount", "OnCounts", "OnCoun", ""}) {
        EXPECT_EQ(PUObserverRegistry::getInstance()->createObserver(unknown), nullptr) << unknown;
        EXPECT_EQ(PUObserverRegistry::getInstance()->getTranslator(unknown), nullptr) << unknown;
    }
    EXPECT_EQ(observerFromScript("observer oncount {}"), nullptr);
    // With no type word there is no kind to create, so the block yields null rather than a default
    // observer.
    EXPECT_EQ(observerFromScript("observer {}"), nullptr);
}

TEST_F(PUObserverTranslatorTest, CommonPropertiesAndTheirMalformedForms) {
    PUObserver* observer = observerFromScript(
        "observer OnExpire {\n"
        " enabled false\n"
        " observe_particle_type emitter_particle\n"
        " observe_interval 0.25\n"
        " observe_until_event true\n"
        "}");
    ASSERT_NE(observer, nullptr);
    EXPECT_FALSE(observer->isEnabled());
    // The scripted value is also the one that later starts restore, so a start does not switch
    // this observer on.
    EXPECT_FALSE(observer->isEnabledAtStart());
    EXPECT_TRUE(observer->isParticleTypeToObserveSet());
    EXPECT_EQ(observer->getParticleTypeToObserve(), PUObserver::PARTICLE_TYPE_EMITTER);
    EXPECT_TRUE(observer->isObserveIntervalSet());
    EXPECT_FLOAT_EQ(observer->getObserveInterval(), 0.25f);
    EXPECT_TRUE(observer->getObserveUntilEvent());

    // Wrong counts, non-numbers and unknown words leave every field as a fresh observer has it.
    PUObserver* untouched = observerFromScript(
        "observer OnExpire {\n"
        " observe_particle_type Emitter_Particle\n"
        " observe_interval fast\n"
        " observe_interval 0.1 0.2\n"
        " observe_until_event\n"
        " no_such_property 3\n"
        "}");
    ASSERT_NE(untouched, nullptr);
    EXPECT_TRUE(untouched->isEnabled());
    EXPECT_FALSE(untouched->isParticleTypeToObserveSet());
    // The flag is checked apart from the value, because an interval equal to the default could
    // still have been marked as set.
    EXPECT_FALSE(untouched->isObserveIntervalSet());
    EXPECT_FLOAT_EQ(untouched->getObserveInterval(), PUObserver::DEFAULT_OBSERVE_INTERVAL);
    EXPECT_FALSE(untouched->getObserveUntilEvent());
}

TEST_F(PUObserverTranslatorTest, KindPropertiesTable) {
    struct Case {
        const char* script;
        // Receives the base pointer; the static_cast in each check is valid because the script
        // beside it names the kind.
        std::function<void(PUObserver*)> check;
    };
    const Case cases[] = {
        {"observer OnCount { count_threshold greater_than 3 }",
         [](PUObserver* o) {
             auto* count = static_cast<PUOnCountObserver*>(o);
             EXPECT_EQ(count->getComparison(), Comparison::GREATER_THAN);
             EXPECT_EQ(count->getThreshold(), 3u);
         }},
        // The comparison word is stored before the number fails to convert.
        {"observer OnCount { count_threshold equals many }",
         [](PUObserver* o) {
             auto* count = static_cast<PUOnCountObserver*>(o);
             EXPECT_EQ(count->getComparison(), Comparison::EQUALS);
             // 1 is the threshold that was already there, as the next case confirms by storing
             // nothing.
             EXPECT_EQ(count->getThreshold(), 1u);
         }},
        // One value or three: nothing changes.
        {"observer OnCount { count_threshold equals\n count_threshold equals 4 5 }",
         [](PUObserver* o) {
             auto* count = static_cast<PUOnCountObserver*>(o);
             // The line break ends the first property, so one has a single value and the other
             // three; had either been stored, the comparison would read EQUALS.
             EXPECT_EQ(count->getComparison(), Comparison::LESS_THAN);
             EXPECT_EQ(count->getThreshold(), 1u);
         }},
        // An unknown word keeps the comparison but the number still counts.
        {"observer OnVelocity { velocity_threshold about 100 }",
         [](PUObserver* o) {
             auto* velocity = static_cast<PUOnVelocityObserver*>(o);
             EXPECT_EQ(velocity->getComparison(), Comparison::LESS_THAN);
             EXPECT_FLOAT_EQ(velocity->getThreshold(), 100.0f);
         }},
        {"observer OnTime { on_time less_than 2.5\n since_start_system true }",
         [](PUObserver* o) {
             auto* time = static_cast<PUOnTimeObserver*>(o);
             EXPECT_EQ(time->getComparison(), Comparison::LESS_THAN);
             EXPECT_FLOAT_EQ(time->getThreshold(), 2.5f);
             EXPECT_TRUE(time->isSinceStartSystem());
         }},
        // The axis counts only once its number converted.
        {"observer OnPosition { position_y greater_than 10\n position_z equals far }",
         [](PUObserver* o) {
             auto* position = static_cast<PUOnPositionObserver*>(o);
             EXPECT_FALSE(position->getComparePositionX());
             EXPECT_TRUE(position->getComparePositionY());
             EXPECT_EQ(position->getComparisonY(), Comparison::GREATER_THAN);
             EXPECT_FLOAT_EQ(position->getPositionThreshold().y, 10.0f);
             EXPECT_FALSE(position->getComparePositionZ());
             // Z keeps the comparison word although the axis stays off: the word is stored first,
             // and the failed number then prevents switching the axis on.
             EXPECT_EQ(position->getComparisonZ(), Comparison::EQUALS);
         }},
        {"observer OnEventFlag { event_flag 3 }",
         [](PUObserver* o) { EXPECT_EQ(static_cast<PUOnEventFlagObserver*>(o)->getEventFlag(), 3u); }},
        {"observer OnRandom { random_threshold 0.9 0.1 }",
         [](PUObserver* o) { EXPECT_FLOAT_EQ(static_cast<PUOnRandomObserver*>(o)->getThreshold(), 0.5f); }},
        // Another kind's keyword is not read.
        {"observer OnRandom { event_flag 3\n random_threshold -1 }",
         [](PUObserver* o) { EXPECT_FLOAT_EQ(static_cast<PUOnRandomObserver*>(o)->getThreshold(), -1.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        PUObserver* observer = observerFromScript(c.script);
        ASSERT_NE(observer, nullptr);
        c.check(observer);
    }
}

TEST_F(PUObserverTranslatorTest, HandlersAttachInOrderAndTakeTheObserversScale) {
    PUObserver* observer = observerFromScript(
        "observer OnExpire {\n"
        " handler DoScale shrink { scale_fraction 0.5\n scale_type velocity }\n"
        " handler DoScale { scale_type sideways }\n"
        " handler DoNothing {}\n"
        " handler DoExpire {}\n"
        "}");
    ASSERT_NE(observer, nullptr);
    const auto& handlers = observer->getEventHandlers();
    // Four blocks are written but three handlers attach: DoNothing yields no handler and leaves no
    // gap, so DoExpire sits at index 2.
    ASSERT_EQ(handlers.size(), 3u);
    auto* shrink = dynamic_cast<PUDoScaleEventHandler*>(handlers[0]);
    ASSERT_NE(shrink, nullptr);
    EXPECT_EQ(shrink->getName(), "shrink");
    EXPECT_EQ(shrink->getEventHandlerType(), "DoScale");
    EXPECT_EQ(shrink->getObserver(), observer);
    EXPECT_FLOAT_EQ(shrink->getScaleFraction(), 0.5f);
    EXPECT_EQ(shrink->getScaleType(), PUDoScaleEventHandler::SCALE_VELOCITY);
    // The unknown word sideways costs the handler its setting, not its place in the list.
    EXPECT_EQ(static_cast<PUDoScaleEventHandler*>(handlers[1])->getScaleType(),
              PUDoScaleEventHandler::SCALE_TIME_TO_LIVE);
    EXPECT_EQ(handlers[2]->getEventHandlerType(), "DoExpire");

    // The three factors differ so that reading y as 3 shows the right component arrived; the
    // observer hands its scale on to handlers already attached.
    observer->onRescaled(Vec3(2.0f, 3.0f, 4.0f));
    for (PUEventHandler* handler : handlers) {
        EXPECT_FLOAT_EQ(handler->getScale().y, 3.0f);
    }
}

TEST_F(PUObserverTranslatorTest, ObserverJoinsItsTechniqueAndIsCopiedWithIt) {
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    PUObserver* observer = observerFromScript(
        "observer OnCount counter {\n"
        " observe_interval 0.5\n"
        " count_threshold equals 3\n"
        " handler DoScale grow { scale_fraction 0.5 }\n"
        "}",
        technique);
    ASSERT_NE(observer, nullptr);
    // Passing the technique as second argument is what attaches the observer; the earlier tests
    // omit it.
    EXPECT_EQ(technique->getObserver("counter"), observer);
    EXPECT_EQ(observer->getParticleSystem(), technique);

    // Cloning has to build new observers and handlers, because each points back to what it belongs
    // to; sharing them would tie the clone to the original.
    PUParticleSystem3D* copy = technique->clone();
    auto* twin = dynamic_cast<PUOnCountObserver*>(copy->getObserver("counter"));
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(twin, observer);
    EXPECT_EQ(twin->getThreshold(), 3u);
    EXPECT_FLOAT_EQ(twin->getObserveInterval(), 0.5f);
    ASSERT_EQ(twin->getEventHandlers().size(), 1u);
    auto* grow = static_cast<PUDoScaleEventHandler*>(twin->getEventHandlers().front());
    EXPECT_EQ(grow->getName(), "grow");
    EXPECT_EQ(grow->getEventHandlerType(), "DoScale");
    EXPECT_FLOAT_EQ(grow->getScaleFraction(), 0.5f);
}

// Scripts arrive by hot update: mangled observer objects (words dropped, doubled or replaced by odd
// values) build whatever they still describe, and what they build runs.
TEST_F(PUObserverTranslatorTest, MangledScriptsBuildOnlyWellFormedObservers) {
    const std::string script =
        "observer OnPosition edge {\n observe_interval 0.2\n observe_particle_type visual_particle\n"
        " position_x greater_than 3\n handler DoPlacementParticle { force_emitter spray\n"
        " number_of_particles 2\n inherit_colour true }\n handler DoEnableComponent {"
        " enable_component emitter_component spray false }\n handler DoScale { scale_type velocity }\n}";
    std::vector<std::string> words;
    std::istringstream stream(script);
    // Braces stand between spaces in the script, so they become words of their own and a change
    // can break the block structure too.
    for (std::string word; stream >> word;) words.push_back(word);
    // Besides structural words, the list has numbers beyond their type: 1e39 exceeds a float's
    // range and 4294967296 is one more than 32 unsigned bits hold.
    const char* odd[] = {"-1",   "nan",        "1e39",       "{",       "}",
                         "",     "4294967296", "OnCount",    "handler", "observer",
                         "true", "equals",     "\"quoted\"", "0x10",    "-0"};
    // The fixed seed repeats the same variants each run; the sequence of mt19937 is set by the C++
    // standard, and plain remainders avoid the distributions, whose results may differ between
    // libraries.
    std::mt19937 random(1215);
    PUEventHandlerRegistry* handlers = PUEventHandlerRegistry::getInstance();
    int built = 0;
    for (int variant = 0; variant < 300; ++variant) {
        std::vector<std::string> mangled = words;
        for (int change = 0; change < 3; ++change) {
            // Three changes remove at most three words, far fewer than the script has, so the
            // remainder never divides by zero.
            const std::size_t at = random() % mangled.size();
            switch (random() % 3) {
                case 0:
                    mangled.erase(mangled.begin() + static_cast<long>(at));
                    break;
                case 1:
                    // The inserted value is an element of the same vector; insert must handle
                    // that, even when it reallocates.
                    mangled.insert(mangled.begin() + static_cast<long>(at), mangled[at]);
                    break;
                default:
                    mangled[at] = odd[random() % (sizeof(odd) / sizeof(odd[0]))];
                    break;
            }
        }
        std::string text;
        // Splitting lost the line breaks, and just the braces get one back, so neighbouring
        // properties share a line, as in observe_interval 0.2 observe_particle_type
        // visual_particle.
        for (const std::string& word : mangled) text += word + (word == "}" || word == "{" ? "\n" : " ");
        PUParticleSystem3D* technique = PUParticleSystem3D::create();
        PUObserver* observer = observerFromScript(text, technique);
        if (observer == nullptr) continue;
        ++built;
        SCOPED_TRACE(text);
        for (PUEventHandler* handler : observer->getEventHandlers()) {
            EXPECT_EQ(handler->getObserver(), observer);
            EXPECT_NE(handlers->getTranslator(handler->getEventHandlerType()), nullptr);
        }
        PUParticle3D particle;
        // An x of 4 lies past the script's position_x greater_than 3, so where that property
        // survives the condition can hold and the handlers run too.
        particle.position = Vec3(4.0f, 0.0f, 0.0f);
        // A start and one full update follow; no results are compared, so these calls pass by
        // completing.
        observer->onSystemStart();
        observer->preUpdate(0.1f);
        observer->updateParticle(&particle, 0.1f, true);
        observer->postUpdate(0.1f);
    }
    // Without this floor the test would pass even if no variant built, since the checks above
    // would be skipped.
    EXPECT_GT(built, 150);  // most variants keep a readable observer
}

}  // namespace observer_translator_tests
}  // namespace bolt
