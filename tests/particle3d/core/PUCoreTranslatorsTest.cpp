/*
 * Builds script node trees by hand and runs the dynamic attribute and behaviour translators over
 * them. The helpers object and property make a node and its children, translateNode turns the node
 * into a runtime object, and the result is read from both the translator's getter and the node's
 * context. A behaviour node also finds its technique through the parent node's context, which must
 * therefore be filled first. The last test uses no translator and follows a template from the
 * technique into the particles of its pool.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <set>
#include <string>

#include "bolt/particle3d/core/PUBehaviour.h"
#include "bolt/particle3d/core/PUBehaviourTranslator.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "bolt/particle3d/core/PUDynamicAttributeTranslator.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "tests/particle3d/support/pucoreSupport.h"

namespace bolt {
namespace pucore_test {
namespace {

// Compiled nodes built by hand: an object with property children.
std::unique_ptr<PUObjectAbstractNode> object(const std::string& className, const std::string& name,
                                             PUAbstractNode* parent = nullptr) {
    // The parent is held as a plain pointer and the new node is not added to the parent's
    // children, so the caller keeps ownership and must keep the parent alive.
    auto node = std::make_unique<PUObjectAbstractNode>(parent);
    node->className = className;
    node->name = name;
    return node;
}

// Appends one property to the owner, which takes ownership of it. Each value becomes an atom in
// script order, so {"1", "10"} gives a property with two atoms. Atoms point back to the property
// node, and that pointer stays valid after the final move because only the unique_ptr moves, not
// the node.
void property(PUObjectAbstractNode* owner, const std::string& name, std::initializer_list<const char*> values) {
    auto node = std::make_unique<PUPropertyAbstractNode>(owner);
    node->name = name;
    for (const char* value : values) {
        auto atom = std::make_unique<PUAtomAbstractNode>(node.get());
        atom->value = value;
        node->values.push_back(std::move(atom));
    }
    owner->children.push_back(std::move(node));
}

// Attributes are reference counted, so a unique_ptr holding one must call release instead of
// delete.
struct ReleaseRef {
    void operator()(Ref* ref) const { ref->release(); }
};

using PUCoreTranslatorsTest = ParticleCoreTest;

TEST_F(PUCoreTranslatorsTest, DynamicAttributeKindComesFromTheObjectName) {
    struct Case {
        const char* name;
        PUDynamicAttribute::DynamicAttributeType type;
    } cases[] = {{"dyn_random", PUDynamicAttribute::DAT_RANDOM},
                 {"dyn_curved_linear", PUDynamicAttribute::DAT_CURVED},
                 {"dyn_curved_spline", PUDynamicAttribute::DAT_CURVED},
                 {"dyn_oscillate", PUDynamicAttribute::DAT_OSCILLATE},
                 {"dyn_whatever", PUDynamicAttribute::DAT_FIXED},
                 {"", PUDynamicAttribute::DAT_FIXED}};
    for (const Case& c : cases) {
        auto node = object("velocity", c.name);
        PUDynamicAttributeTranslator translator;
        translator.translateNode(nullptr, node.get());
        // The test takes over the reference the translator hands out and drops it at the end of
        // each pass.
        std::unique_ptr<PUDynamicAttribute, ReleaseRef> attribute(translator.getDynamicAttribute());
        ASSERT_NE(attribute, nullptr) << c.name;
        EXPECT_EQ(attribute->getType(), c.type) << c.name;
        EXPECT_EQ(node->context, attribute.get());
        EXPECT_EQ(attribute->getValue(0.0f), 0.0f) << c.name;  // every kind starts at 0
    }
    // Both curved names give DAT_CURVED, so the loop above cannot tell them apart; the
    // interpolation type does.
    auto spline = object("velocity", "dyn_curved_spline");
    PUDynamicAttributeTranslator translator;
    translator.translateNode(nullptr, spline.get());
    std::unique_ptr<PUDynamicAttribute, ReleaseRef> attribute(translator.getDynamicAttribute());
    EXPECT_EQ(static_cast<PUDynamicAttributeCurved*>(attribute.get())->getInterpolationType(),
              PUDynamicAttributeCurved::IT_SPLINE);
}

// Keywords of another kind, malformed values and unknown properties are skipped; the rest apply.
TEST_F(PUCoreTranslatorsTest, DynamicAttributePropertiesApplyToTheirKindOnly) {
    auto random = object("velocity", "dyn_random");
    property(random.get(), "min", {"2"});
    property(random.get(), "max", {"abc"});  // not a number: max stays 0
    property(random.get(), "max", {"3", "4"});  // two values: skipped
    property(random.get(), "oscillate_base", {"9"});  // another kind's keyword
    property(random.get(), "unknown", {"1"});
    // With min and max both 2 the range has no width, so the read below must give exactly 2
    // whatever the generator returns.
    property(random.get(), "max", {"2"});
    PUDynamicAttributeTranslator translator;
    translator.translateNode(nullptr, random.get());
    std::unique_ptr<PUDynamicAttribute, ReleaseRef> r(translator.getDynamicAttribute());
    EXPECT_EQ(static_cast<PUDynamicAttributeRandom*>(r.get())->getMin(), 2.0f);
    EXPECT_EQ(r->getValue(), 2.0f);

    auto curve = object("velocity", "dyn_curved_linear");
    property(curve.get(), "control_point", {"1", "10"});
    property(curve.get(), "control_point", {"0", "0"});  // kept in script order: not sorted
    // A control point needs both an x and a y, so this lone value is skipped. So is min below, a
    // keyword of the random kind, which leaves the curve with two points.
    property(curve.get(), "control_point", {"5"});
    property(curve.get(), "min", {"3"});
    // The same translator serves a second node: its getter now returns the curve, while the random
    // attribute lives on in r.
    translator.translateNode(nullptr, curve.get());
    std::unique_ptr<PUDynamicAttribute, ReleaseRef> c(translator.getDynamicAttribute());
    // The cast is unchecked and relies on the object name having selected the curved kind.
    const auto& points = static_cast<PUDynamicAttributeCurved*>(c.get())->getControlPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].x, 1.0f);
    EXPECT_EQ(points[1].y, 0.0f);

    auto wave = object("velocity", "dyn_oscillate");
    property(wave.get(), "oscillate_type", {"square"});
    property(wave.get(), "oscillate_type", {"triangle"});  // unknown word: unchanged
    property(wave.get(), "oscillate_frequency", {"2"});
    property(wave.get(), "oscillate_phase", {"0.5"});
    property(wave.get(), "oscillate_base", {"3"});
    property(wave.get(), "oscillate_amplitude", {"4"});
    translator.translateNode(nullptr, wave.get());
    std::unique_ptr<PUDynamicAttribute, ReleaseRef> w(translator.getDynamicAttribute());
    auto* oscillate = static_cast<PUDynamicAttributeOscillate*>(w.get());
    EXPECT_EQ(oscillate->getOscillationType(), PUDynamicAttributeOscillate::OSCT_SQUARE);
    EXPECT_EQ(oscillate->getFrequency(), 2.0f);
    EXPECT_EQ(oscillate->getPhase(), 0.5f);
    EXPECT_EQ(oscillate->getBase(), 3.0f);
    EXPECT_EQ(oscillate->getAmplitude(), 4.0f);
}

TEST_F(PUCoreTranslatorsTest, BehaviourObjectsBecomeTemplatesOfTheTechnique) {
    auto* technique = PUParticleSystem3D::create();
    auto techniqueNode = object("technique", "t");
    // The translator is given no technique directly, so the parent's context is its way to reach
    // one; it has to be set before a child is translated.
    techniqueNode->context = technique;
    struct Case {
        const char* name;
        bool built;
    } cases[] = {{"Slave", true}, {"slave", false}, {"", false}, {"Master", false}};
    for (const Case& c : cases) {
        auto node = object("behaviour", c.name, techniqueNode.get());
        property(node.get(), "anything", {"1"});  // the slave kind has no keywords: ignored
        PUBehaviourTranslator translator;
        translator.translateNode(nullptr, node.get());
        EXPECT_EQ(translator.getBehaviour() != nullptr, c.built) << c.name;
        // For the names that build nothing both sides are null, so this also checks that no
        // context is left on the node.
        EXPECT_EQ(node->context, static_cast<void*>(translator.getBehaviour())) << c.name;
    }
    // Four nodes were translated under the technique, but just the one named Slave added a
    // template.
    ASSERT_EQ(technique->getBehaviourTemplates().size(), 1u);
    EXPECT_EQ(technique->getBehaviourTemplates()[0]->getBehaviourType(), "Slave");
    EXPECT_EQ(technique->getBehaviourTemplates()[0]->getParticleSystem(), technique);

    // Without a technique above it the behaviour is built but attached to nothing.
    auto orphan = object("behaviour", "Slave");
    PUBehaviourTranslator translator;
    translator.translateNode(nullptr, orphan.get());
    EXPECT_NE(translator.getBehaviour(), nullptr);
}

// Each particle of every pool gets its own copy of each template, so each can follow its own master.
TEST_F(PUCoreTranslatorsTest, EveryParticleGetsItsOwnSlaveBehaviour) {
    auto* technique = PUParticleSystem3D::create();
    auto* slave = PUSlaveBehaviour::create();
    slave->setBehaviourType("Slave");
    technique->addBehaviourTemplate(slave);
    technique->setParticleQuota(3);
    technique->addEmitter(TestEmitter::create("e", nullptr));
    // This fills the pool: afterwards the free list holds the quota of three particles, each
    // already carrying its copy of the template before any emission.
    technique->prepareComponents();
    std::set<PUBehaviour*> copies;
    for (Particle3D* particle : technique->getParticlePool().getFreeParticleList()) {
        // The pool lists base particles, so reaching ownBehaviours takes a downcast, which relies
        // on the technique having filled the pool with PUParticle3D records.
        auto* record = static_cast<PUParticle3D*>(particle);
        ASSERT_EQ(record->ownBehaviours.size(), 1u);
        EXPECT_EQ(record->ownBehaviours[0]->getBehaviourType(), "Slave");
        copies.insert(record->ownBehaviours[0]);
    }
    // The set merges equal pointers, so three entries mean that no two particles share a
    // behaviour.
    EXPECT_EQ(copies.size(), 3u);
    // The template itself is not handed to a particle; it serves as the source of the copies.
    EXPECT_EQ(copies.count(slave), 0u);
}

}  // namespace
}  // namespace pucore_test
}  // namespace bolt
