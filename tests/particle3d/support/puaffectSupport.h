/*
 * Lets affector tests build affectors from script text and check what they do to a particle.
 * techniqueFromScript wraps a body in a system and a technique, compiles it and runs the affector
 * translator, and affectorAt then picks one affector from the returned technique by position and
 * class. Problems are recorded as non-fatal failures, so the helpers still return and the calling
 * test runs on.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/affectors/PUAffector.h"
#include "bolt/particle3d/affectors/PUAffectorTranslator.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/script/PUAbstractNode.h"
#include "bolt/particle3d/script/PUScriptCompiler.h"

namespace bolt {
namespace puaffect_test {

inline void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A particle at a position with a motion per second, as an emitter would leave it.
inline void placeParticle(PUParticle3D& particle, const Vec3& position, const Vec3& motion) {
    particle.position = position;
    particle.motion = motion;
    particle.events = 0;
}

// Compiles "technique { <body> }" and translates each of its affector objects into a new
// technique, as the translate manager would; returns the technique (autoreleased).
inline PUParticleSystem3D* techniqueFromScript(const std::string& body) {
    PUAbstractNodeList nodes;
    PUScriptCompiler* compiler = PUScriptCompiler::getInstance();
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    // On failure the caller gets the technique without affectors, not null, so a following
    // affectorAt reports a missing index.
    if (!compiler->compileText("system test {\n technique t {\n" + body + "\n}\n}\n", "affector-test.pu", nodes) ||
        nodes.empty()) {
        ADD_FAILURE() << "script did not compile";
        return technique;
    }
    auto* system = static_cast<PUObjectAbstractNode*>(nodes.front().get());
    auto* techniqueNode = static_cast<PUObjectAbstractNode*>(system->children.front().get());
    // The translator receives just the compiler and the child node, so the technique is attached
    // to the parent node before the loop starts.
    techniqueNode->context = technique;
    for (const auto& child : techniqueNode->children) {
        if (child->type == PUAbstractNode::Object &&
            static_cast<PUObjectAbstractNode*>(child.get())->className == "affector") {
            PUAffectorTranslator translator;
            translator.translateNode(compiler, child.get());
        }
    }
    return technique;
}

// Returns null after a failure, so callers check before dereferencing. With two affectors, index 2
// is out of range, and an affector of another class yields null from the cast.
template <typename Affector>
Affector* affectorAt(PUParticleSystem3D* technique, size_t index) {
    if (index >= technique->getPUAffectors().size()) {
        ADD_FAILURE() << "no affector at " << index;
        return nullptr;
    }
    auto* affector = dynamic_cast<Affector*>(technique->getPUAffectors()[index]);
    EXPECT_NE(affector, nullptr) << "affector " << index << " is of another class";
    return affector;
}

}  // namespace puaffect_test
}  // namespace bolt
