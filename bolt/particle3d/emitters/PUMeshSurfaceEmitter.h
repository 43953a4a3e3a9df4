#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

// One triangle of a mesh surface, with what emission needs: its corners, the normals at the corners,
// one normal per edge and the face normal. Edge normal 1 belongs to the edge from vertex 2 to
// vertex 1, edge normal 2 to the edge from vertex 3 to vertex 2, edge normal 3 to the edge from
// vertex 1 to vertex 3.
struct PUMeshTriangle {
    float area = 0.0f;
    Vec3 faceNormal;
    Vec3 vertex1;
    Vec3 vertex2;
    Vec3 vertex3;
    Vec3 vertexNormal1;
    Vec3 vertexNormal2;
    Vec3 vertexNormal3;
    Vec3 edgeNormal1;
    Vec3 edgeNormal2;
    Vec3 edgeNormal3;

    // A triangle of three corners: face normal and area from the winding; corners without normals of
    // their own take the face normal; each edge normal is the mean of its two corners' normals.
    static PUMeshTriangle fromCorners(const Vec3& v1, const Vec3& v2, const Vec3& v3);
    void setVertexNormals(const Vec3& n1, const Vec3& n2, const Vec3& n3);
};

struct PUMeshTriangleList {
    std::vector<PUMeshTriangle> triangles;
    uint32_t distribution = 0;
};

// Emits particles from the surface of a model's meshes: a triangle chosen by the distribution, then
// a point inside it, on one of its edges or at a corner, optionally aimed along the surface normal
// there. The mesh name is a model file (".c3b", ".c3t" or ".obj") found through the search paths;
// its triangles are read when the list is built, at every prepare.
class PUMeshSurfaceEmitter : public PUEmitter {
public:
    enum Distribution : uint32_t {
        DistributionHomogeneous = 0,
        DistributionHeterogeneous1 = 1,
        DistributionHeterogeneous2 = 2,
        DistributionVertex = 3,
        DistributionEdge = 4,
    };

    // A model file from a hot update is read whole; triangles past this many are left out.
    static constexpr size_t MAX_TRIANGLES = 65536;

    static PUMeshSurfaceEmitter* create();

    ~PUMeshSurfaceEmitter() override;

    const std::string& getMeshName() const { return _meshName; }
    // With rebuild, the triangle list is made again at once.
    void setMeshName(const std::string& name, bool rebuild);
    void setMeshName(const std::string& name) { setMeshName(name, true); }
    uint32_t getDistribution() const { return _distribution; }
    void setDistribution(uint32_t distribution) { _distribution = distribution; }
    const Vec3& getMeshScale() const { return _meshScale; }
    void setMeshScale(const Vec3& scale) { _meshScale = scale; }
    const Quaternion& getMeshOrientation() const { return _meshOrientation; }
    void setMeshOrientation(const Quaternion& orientation) { _meshOrientation = orientation; }
    // The list emitted from (null before the first build); its distribution is the one of its build.
    PUMeshTriangleList* getTriangleList() const { return _triangleList.get(); }
    unsigned int getTriangleIndex() const { return _triangleIndex; }

    // Replaces the triangle list with the mesh's triangles (none when the file cannot be read) and
    // the current distribution.
    void build();

    void prepare() override;
    void unprepare() override;
    unsigned int countParticlesToEmit(float deltaTime) override;
    void assignParticlePosition(PUParticle3D* particle) override;
    void assignParticleDirection(PUParticle3D* particle) override;
    PUMeshSurfaceEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;

    // The triangles of every part of every mesh of a model file, at most MAX_TRIANGLES; empty when
    // the file cannot be read.
    static std::vector<PUMeshTriangle> readMeshTriangles(const std::string& modelPath);

protected:
    PUMeshSurfaceEmitter() = default;

    unsigned int pickTriangleIndex() const;

    std::string _meshName;
    Quaternion _meshOrientation;
    Vec3 _meshScale{1.0f, 1.0f, 1.0f};
    uint32_t _distribution = DistributionHomogeneous;
    std::unique_ptr<PUMeshTriangleList> _triangleList;
    unsigned int _triangleIndex = 0;
    bool _directionSet = false;
    // The triangles read for _loadedMeshName: a restart builds its list again without reading the
    // file again.
    std::string _loadedMeshName;
    std::vector<PUMeshTriangle> _loadedTriangles;
};

// "mesh_name" (or "mesh_surface_mesh_name"), "mesh_surface_distribution", "mesh_surface_scale".
class PUMeshSurfaceEmitterTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
