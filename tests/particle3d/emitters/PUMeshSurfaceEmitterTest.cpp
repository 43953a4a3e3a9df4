/*
 * Checks an emitter that places particles on the surface of a mesh. The tests write a strip of
 * triangles to a model file, let the emitter read it into a triangle list when it is prepared, and
 * then compare emitted positions and directions with the known geometry. Triangle i of the strip
 * starts at x = i, so a position can be tied to the triangle index the emitter reports. Other
 * tests cover a missing mesh, changed settings, scaling and cloning, which all depend on when the
 * list is built.
 */
#include "bolt/particle3d/emitters/PUMeshSurfaceEmitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "tests/3d/model/ModelFileFixture.h"
#include "tests/3d/model/ModelWriter.h"
#include "tests/particle3d/support/puemitSupport.h"

namespace bolt {
namespace {

using puemit_test::fixed;

// A flat mesh of `count` right triangles side by side along x, each with the corners (i, 0, 0),
// (i + 1, 0, 0), (i, 1, 0) and the normal (0, 0, 1) at every corner.
model_writer::Model stripOfTriangles(int count) {
    model_writer::Mesh mesh;
    mesh.attributes = {{3, "GL_FLOAT", "VERTEX_ATTRIB_POSITION"}, {3, "GL_FLOAT", "VERTEX_ATTRIB_NORMAL"}};
    model_writer::Part part{"strip", {}};
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i);
        // Six floats per corner, position and then normal, in the order of the two attributes
        // declared above.
        for (const Vec3& corner : {Vec3(x, 0, 0), Vec3(x + 1, 0, 0), Vec3(x, 1, 0)}) {
            mesh.vertices.insert(mesh.vertices.end(), {corner.x, corner.y, corner.z, 0, 0, 1});
        }
        // Triangles share no vertices, so triangle i uses the indices 3i to 3i + 2; for i = 2
        // these are 6, 7 and 8. Indices are 16 bits wide, which limits the strip to 21845
        // triangles.
        for (int k = 0; k < 3; ++k) part.indices.push_back(static_cast<uint16_t>(3 * i + k));
    }
    mesh.parts.push_back(part);
    model_writer::Model model;
    model.meshes.push_back(mesh);
    return model;
}

// Joins the model file fixture, which supplies the directory and file writing, with the emitter
// bench. The bench is set up second and torn down first.
class PUMeshSurfaceEmitterTest : public model_test::ModelFileTest, protected puemit_test::EmitterBench {
protected:
    void SetUp() override {
        ModelFileTest::SetUp();
        setUpBench();
    }
    void TearDown() override {
        tearDownBench();
        ModelFileTest::TearDown();
    }

    PUMeshSurfaceEmitter* meshEmitter(int triangles, uint32_t distribution) {
        // The file name is the same for each call, so a later strip replaces the earlier one on
        // disk. An emitter prepared after that would read the new strip.
        const std::string path = write("strip.obj", model_writer::writeObj(stripOfTriangles(triangles)));
        auto* emitter = attach(PUMeshSurfaceEmitter::create());
        // Set before prepare(), because the triangle list takes over the distribution at the
        // moment it is built.
        emitter->setDistribution(distribution);
        emitter->setMeshName(path);
        emitter->prepare();
        // With a speed of 1, a particle's motion equals its unit direction and can be compared
        // with a normal.
        emitter->setVelocity(fixed(1.0f));
        return emitter;
    }
};

// Which triangle of the strip a point lies in, and where within it.
int triangleOf(const Vec3& p) { return static_cast<int>(std::floor(p.x)); }

TEST_F(PUMeshSurfaceEmitterTest, WithoutAMeshNothingIsEmitted) {
    auto* emitter = attach(PUMeshSurfaceEmitter::create());
    emitter->setEmissionRate(fixed(100.0f));
    emitter->prepare();
    EXPECT_EQ(emitter->getTriangleList(), nullptr);
    // A rate of 100 over one second would give 100 particles, but without a triangle list the
    // count is zero.
    EXPECT_EQ(emitter->countParticlesToEmit(1.0f), 0u);
}

TEST_F(PUMeshSurfaceEmitterTest, AnUnreadableMeshEmitsParticlesItDoesNotPlace) {
    auto* emitter = attach(PUMeshSurfaceEmitter::create());
    // Passing true builds the list at once: it exists below without a call to prepare() after the
    // name was set.
    emitter->setMeshName(dir() + "missing.obj", true);
    ASSERT_NE(emitter->getTriangleList(), nullptr);
    EXPECT_TRUE(emitter->getTriangleList()->triangles.empty());
    // The list exists, though it is empty, so the count follows the default rate of 10 per second.
    // The particle emitted next is simply left at the origin.
    EXPECT_EQ(emitter->countParticlesToEmit(1.0f), 10u);
    PUParticle3D* particle = emit(emitter);
    EXPECT_EQ(particle->position, Vec3(0, 0, 0));
}

TEST_F(PUMeshSurfaceEmitterTest, TrianglesOfTheModelAreRead) {
    auto* emitter = meshEmitter(3, PUMeshSurfaceEmitter::DistributionHeterogeneous2);
    const std::vector<PUMeshTriangle>& triangles = emitter->getTriangleList()->triangles;
    // Fatal, since the checks below index into the list. They use the middle triangle, whose
    // corners are shifted by 1 along x, so a mix-up with a neighbour would show.
    ASSERT_EQ(triangles.size(), 3u);
    EXPECT_EQ(triangles[1].vertex1, Vec3(1, 0, 0));
    EXPECT_EQ(triangles[1].vertex2, Vec3(2, 0, 0));
    EXPECT_EQ(triangles[1].vertex3, Vec3(1, 1, 0));
    EXPECT_EQ(triangles[1].faceNormal, Vec3(0, 0, 1));
    EXPECT_EQ(triangles[1].edgeNormal2, Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(triangles[1].area, 0.5f);
}

TEST_F(PUMeshSurfaceEmitterTest, DistributionsPlaceInsideOnEdgesOrAtCorners) {
    const struct {
        uint32_t distribution;
        std::function<bool(const Vec3& local)> placed;  // the point relative to its triangle's corner
    } cases[] = {
        {PUMeshSurfaceEmitter::DistributionHeterogeneous2,
         [](const Vec3& p) { return p.x >= 0 && p.y >= 0 && p.x + p.y <= 1.0001f; }},
        {PUMeshSurfaceEmitter::DistributionEdge,
         [](const Vec3& p) { return p.x < 1e-4f || p.y < 1e-4f || std::fabs(p.x + p.y - 1) < 1e-4f; }},
        {PUMeshSurfaceEmitter::DistributionVertex, [](const Vec3& p) {
             return p == Vec3(0, 0, 0) || p == Vec3(1, 0, 0) || p == Vec3(0, 1, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distribution);
        auto* emitter = meshEmitter(4, c.distribution);
        // The direction now comes from the surface normal, and a zero angle removes the random
        // spread, so the motion must be exactly (0, 0, 1).
        emitter->setAutoDirection(true);
        emitter->setAngle(fixed(0.0f));
        std::set<int> used;
        for (int i = 0; i < 300; ++i) {
            PUParticle3D* particle = emit(emitter);
            const int index = static_cast<int>(emitter->getTriangleIndex());
            used.insert(index);
            EXPECT_EQ(particle->position.z, 0.0f);
            // Subtracting the index along x moves the point into the unit triangle (0, 0), (1, 0),
            // (0, 1). In triangle 2, for example, (2.25, 0.5, 0) becomes (0.25, 0.5, 0), where
            // 0.25 + 0.5 <= 1 means inside.
            EXPECT_TRUE(c.placed(particle->position - Vec3(static_cast<float>(index), 0, 0))) << particle->position.x;
            EXPECT_EQ(particle->motion, Vec3(0, 0, 1));
            EXPECT_EQ(particle->emissionPosition, particle->position);
        }
        // The uniform pick scales by count - 1: the last triangle is never chosen.
        EXPECT_EQ(used, (std::set<int>{0, 1, 2}));
    }
}

TEST_F(PUMeshSurfaceEmitterTest, GaussianPickFavoursTheFirstTriangles) {
    auto* emitter = meshEmitter(40, PUMeshSurfaceEmitter::DistributionHomogeneous);
    int low = 0;
    for (int i = 0; i < 400; ++i) {
        PUParticle3D* particle = emit(emitter);
        ASSERT_LT(emitter->getTriangleIndex(), 40u);
        // Triangle i covers x from i to i + 1, so the floor of x gives its index, except for a
        // point exactly on the far corner.
        EXPECT_EQ(triangleOf(particle->position), static_cast<int>(emitter->getTriangleIndex()));
        if (emitter->getTriangleIndex() < 20) ++low;
    }
    // An even pick would put about 200 of the 400 particles in the first 20 of 40 triangles, so
    // more than 300 shows a clear lean towards low indices.
    EXPECT_GT(low, 300);
}

TEST_F(PUMeshSurfaceEmitterTest, DistributionSetAfterTheMeshWaitsForTheNextPrepare) {
    auto* emitter = meshEmitter(2, PUMeshSurfaceEmitter::DistributionHomogeneous);
    emitter->setDistribution(PUMeshSurfaceEmitter::DistributionEdge);
    EXPECT_EQ(emitter->getTriangleList()->distribution, PUMeshSurfaceEmitter::DistributionHomogeneous);
    // Preparing again rebuilds the list from the file with the new distribution; the two triangles
    // are still there afterwards.
    emitter->prepare();
    EXPECT_EQ(emitter->getTriangleList()->distribution, PUMeshSurfaceEmitter::DistributionEdge);
    EXPECT_EQ(emitter->getTriangleList()->triangles.size(), 2u);
}

TEST_F(PUMeshSurfaceEmitterTest, PointsFollowTheTechniqueScale) {
    // Corners are the easiest points to predict under a scale: (1, 0, 0) moves to (2, 0, 0) and
    // (0, 1, 0) to (0, 3, 0). The z factor has no effect on a flat mesh.
    auto* emitter = meshEmitter(1, PUMeshSurfaceEmitter::DistributionVertex);
    emitter->onRescaled(Vec3(2, 3, 4));
    for (int i = 0; i < 30; ++i) {
        const Vec3 p = emit(emitter)->position;
        EXPECT_TRUE(p == Vec3(0, 0, 0) || p == Vec3(2, 0, 0) || p == Vec3(0, 3, 0)) << p.x << " " << p.y;
    }
}

TEST_F(PUMeshSurfaceEmitterTest, CloneReadsItsOwnMeshAtItsPrepare) {
    auto* emitter = meshEmitter(2, PUMeshSurfaceEmitter::DistributionEdge);
    PUMeshSurfaceEmitter* copy = emitter->clone();
    EXPECT_EQ(copy->getMeshName(), emitter->getMeshName());
    // The copy has the mesh name and the distribution but no triangles, so it shares no list with
    // its source and must be prepared before it can place particles.
    EXPECT_EQ(copy->getTriangleList(), nullptr);
    technique->addEmitter(copy);
    copy->prepare();
    ASSERT_NE(copy->getTriangleList(), nullptr);
    EXPECT_EQ(copy->getTriangleList()->triangles.size(), 2u);
    EXPECT_EQ(copy->getTriangleList()->distribution, PUMeshSurfaceEmitter::DistributionEdge);
}

}  // namespace
}  // namespace bolt
