/*
 * Turns a model file into a list of triangles and starts particles on them. prepare() has build()
 * read the file, or reuse the triangles already read for that name, into the list that emission
 * works from; while there is no list, nothing is emitted. For each particle,
 * assignParticlePosition() picks a triangle, then a point and a normal on it, and may set the
 * direction too. It records that in _directionSet, which assignParticleDirection() reads, so the
 * position has to be assigned first. The translator at the end fills in the same settings from
 * script properties.
 */
#include "bolt/particle3d/emitters/PUMeshSurfaceEmitter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "bolt/3d/model/ModelData.h"
#include "bolt/3d/sprite/Sprite3D.h"
#include "bolt/particle3d/core/PUDirections.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/emitters/PUEmitterPropertyValues.h"
#include "bolt/particle3d/emitters/PUEmitterRandom.h"
#include "bolt/renderer/programs/GLProgram.h"

namespace bolt {

namespace pu_mesh_surface_detail {

Vec3 crossOf(const Vec3& a, const Vec3& b) {
    Vec3 result;
    Vec3::crossStatic(a, b, &result);
    return result;
}

// Where the position and normal of a vertex sit within one vertex of a mesh, in floats; -1 when the
// mesh has no such attribute of three components.
struct VertexLayout {
    int stride = 0;
    int position = -1;
    int normal = -1;
};

// An attribute starts where the sizes before it end, so its offset is the running stride before
// its own size is added. Position (12 bytes), normal (12) and a pair of texture coordinates (8)
// give position 0, normal 3 and stride 8.
VertexLayout layoutOf(const MeshData& mesh) {
    VertexLayout layout;
    for (const MeshVertexAttrib& attribute : mesh.attributes) {
        // The first match wins, as later ones find the offset already set. An attribute that is
        // passed over still adds to the stride, or the offsets after it would be wrong.
        if (attribute.size >= 3 && attribute.vertexAttrib == GLProgram::VERTEX_ATTRIB_POSITION && layout.position < 0) {
            layout.position = layout.stride;
        } else if (attribute.size >= 3 && attribute.vertexAttrib == GLProgram::VERTEX_ATTRIB_NORMAL && layout.normal < 0) {
            layout.normal = layout.stride;
        }
        layout.stride += attribute.attribSizeBytes / 4;
    }
    return layout;
}

// Index 2 with stride 8 and offset 3 reads floats 19 to 21. There is no bounds check here; the
// caller must have compared the index with the vertex count.
Vec3 vec3At(const std::vector<float>& vertices, size_t index, int stride, int offset) {
    const float* v = &vertices[index * static_cast<size_t>(stride) + static_cast<size_t>(offset)];
    return Vec3(v[0], v[1], v[2]);
}

// The Gaussian pick: the magnitude of a polar Box-Muller sample, capped at 4 and spread over the
// list, so the first triangles are the likeliest.
unsigned int gaussianIndex(size_t count) {
    using pu_emitter_detail::randomFraction;
    float x = 0.0f;
    float w = 0.0f;
    // Draws again until the point lies inside the unit circle and off its centre: the formula
    // below divides by w and takes its logarithm, and needs w below 1 for a real square root.
    do {
        x = randomFraction();
        const float y = randomFraction();
        w = x * x + y * y;
    } while (w >= 1.0f || w == 0.0f);
    const float g = std::min(std::fabs(x * std::sqrt(-2.0f * std::log(w) / w)), 4.0f);
    // A quarter of g, which runs from 0 to 4, is the fraction of the way through the list: with
    // 101 triangles g = 1 gives index 25 and the cap of 4 gives index 100. The count must not be
    // 0, since count - 1 would wrap around.
    return static_cast<unsigned int>(g * static_cast<float>(count - 1) * 0.25f);
}

}  // namespace pu_mesh_surface_detail

using namespace pu_mesh_surface_detail;

PUMeshTriangle PUMeshTriangle::fromCorners(const Vec3& v1, const Vec3& v2, const Vec3& v3) {
    PUMeshTriangle triangle;
    triangle.vertex1 = v1;
    triangle.vertex2 = v2;
    triangle.vertex3 = v3;
    // The cross product is twice the triangle's area long and follows the winding: corners
    // (0,0,0), (2,0,0), (0,2,0) give (0,0,4), so area 2 and normal (0,0,1). Swapping two corners
    // flips the normal.
    const Vec3 cross = crossOf(v2 - v1, v3 - v1);
    triangle.area = 0.5f * cross.length();
    triangle.faceNormal = cross.getNormalized();
    triangle.setVertexNormals(triangle.faceNormal, triangle.faceNormal, triangle.faceNormal);
    return triangle;
}

void PUMeshTriangle::setVertexNormals(const Vec3& n1, const Vec3& n2, const Vec3& n3) {
    vertexNormal1 = n1;
    vertexNormal2 = n2;
    vertexNormal3 = n3;
    // Normalized again because the mean of two unit vectors that differ is shorter than 1: (1,0,0)
    // and (0,1,0) average to (0.5,0.5,0), about 0.707 long.
    edgeNormal1 = ((n2 + n1) * 0.5f).getNormalized();
    edgeNormal2 = ((n3 + n2) * 0.5f).getNormalized();
    edgeNormal3 = ((n1 + n3) * 0.5f).getNormalized();
}

std::vector<PUMeshTriangle> PUMeshSurfaceEmitter::readMeshTriangles(const std::string& modelPath) {
    std::vector<PUMeshTriangle> triangles;
    NodeDatas nodeDatas;
    MeshDatas meshDatas;
    MaterialDatas materialDatas;
    if (modelPath.empty() || !Sprite3D::readModelFile(modelPath, nodeDatas, meshDatas, materialDatas)) {
        return triangles;
    }
    for (const auto& mesh : meshDatas.meshDatas) {
        const VertexLayout layout = layoutOf(*mesh);
        // A mesh without a usable position is skipped and the others still count. The stride test
        // also protects the division below.
        if (layout.position < 0 || layout.stride <= 0) {
            continue;
        }
        // Whole vertices only: 50 floats at stride 8 make 6 vertices, and the 2 left over are
        // ignored.
        const size_t vertexCount = mesh->vertices.size() / static_cast<size_t>(layout.stride);
        for (const MeshData::IndexArray& indices : mesh->partIndices) {
            // Every three indices form a triangle; one or two left at the end of a part are
            // dropped, so 7 indices give 2 triangles.
            for (size_t i = 0; i + 2 < indices.size(); i += 3) {
                // The limit covers all meshes together; reaching it returns what has been gathered
                // so far.
                if (triangles.size() >= MAX_TRIANGLES) {
                    return triangles;
                }
                const size_t a = indices[i];
                const size_t b = indices[i + 1];
                const size_t c = indices[i + 2];
                // An index past the vertices read is the file's fault: that triangle is left out.
                if (a >= vertexCount || b >= vertexCount || c >= vertexCount) {
                    continue;
                }
                PUMeshTriangle triangle = PUMeshTriangle::fromCorners(vec3At(mesh->vertices, a, layout.stride, layout.position),
                                                                      vec3At(mesh->vertices, b, layout.stride, layout.position),
                                                                      vec3At(mesh->vertices, c, layout.stride, layout.position));
                if (layout.normal >= 0) {
                    // Replaces the corner and edge normals that fromCorners() derived from the
                    // face. The face normal itself still comes from the winding.
                    triangle.setVertexNormals(vec3At(mesh->vertices, a, layout.stride, layout.normal).getNormalized(),
                                              vec3At(mesh->vertices, b, layout.stride, layout.normal).getNormalized(),
                                              vec3At(mesh->vertices, c, layout.stride, layout.normal).getNormalized());
                }
                triangles.push_back(triangle);
            }
        }
    }
    return triangles;
}

PUMeshSurfaceEmitter* PUMeshSurfaceEmitter::create() { return autoreleased(new (std::nothrow) PUMeshSurfaceEmitter()); }

PUMeshSurfaceEmitter::~PUMeshSurfaceEmitter() = default;

// Without rebuild, the current list keeps emitting from the old mesh until the next build().
void PUMeshSurfaceEmitter::setMeshName(const std::string& name, bool rebuild) {
    _meshName = name;
    if (rebuild) {
        build();
    }
}

void PUMeshSurfaceEmitter::build() {
    // Dropped first, so a failed allocation below leaves no list and emission stops instead of
    // going on with old triangles.
    _triangleList.reset();
    std::unique_ptr<PUMeshTriangleList> list(new (std::nothrow) PUMeshTriangleList());
    if (!list) {
        return;
    }
    list->distribution = _distribution;
    // The name is remembered whatever the read returned, so a file that gave no triangles is not
    // read again either until the name changes.
    if (_loadedMeshName != _meshName) {
        _loadedTriangles = readMeshTriangles(_meshName);
        _loadedMeshName = _meshName;
    }
    // A copy, so the triangles kept for the next build outlive this list.
    list->triangles = _loadedTriangles;
    _triangleList = std::move(list);
}

void PUMeshSurfaceEmitter::prepare() {
    PUEmitter::prepare();
    // Without a name, a list that already exists is left as it is.
    if (!_meshName.empty()) {
        build();
    }
}

void PUMeshSurfaceEmitter::unprepare() { PUEmitter::unprepare(); }

unsigned int PUMeshSurfaceEmitter::countParticlesToEmit(float deltaTime) {
    // Without a list the base count (and so its timers) does not run.
    return _triangleList ? PUEmitter::countParticlesToEmit(deltaTime) : 0;
}

// The list must exist and hold at least one triangle, because count - 1 is unsigned;
// assignParticlePosition() checks both before calling.
unsigned int PUMeshSurfaceEmitter::pickTriangleIndex() const {
    const size_t count = _triangleList->triangles.size();
    if (_triangleList->distribution <= DistributionHeterogeneous1) {
        return gaussianIndex(count);
    }
    // Scaled by count - 1, so the last triangle of two or more is never picked.
    return static_cast<unsigned int>(pu_emitter_detail::randomFraction() * static_cast<float>(count - 1));
}

void PUMeshSurfaceEmitter::assignParticlePosition(PUParticle3D* particle) {
    using pu_emitter_detail::randomFraction;
    // Cleared for each particle, or one that gets no direction here would be taken as aimed
    // because an earlier one was.
    _directionSet = false;
    if (!_triangleList || _triangleList->triangles.empty()) {
        return;
    }
    const Vec3& derived = getDerivedPosition();
    const size_t count = _triangleList->triangles.size();
    _triangleIndex = std::min(pickTriangleIndex(), static_cast<unsigned int>(count - 1));
    const PUMeshTriangle triangle = _triangleList->triangles[_triangleIndex];

    Vec3 point;
    Vec3 normal;
    const uint32_t distribution = _triangleList->distribution;
    // The three distributions below DistributionVertex share this branch: a point inside the
    // triangle, with the face normal.
    if (distribution < DistributionVertex) {
        float a = randomFraction();
        float b = randomFraction();
        // Folds the half of the unit square beyond the diagonal back, so that no weight is
        // negative. With a = 0.8 and b = 0.6 the third weight would be -0.4, outside the triangle;
        // folded, the weights are 0.2, 0.4 and 0.4.
        if (a + b > 1.0f) {
            a = 1.0f - a;
            b = 1.0f - b;
        }
        point = triangle.vertex1 * a + triangle.vertex2 * b + triangle.vertex3 * (1.0f - a - b);
        normal = triangle.faceNormal;
    } else if (distribution == DistributionVertex) {
        // Each corner gets a third of the range: k = 1.5 picks vertex2. The last branch also takes
        // k = 3, should the fraction reach 1.
        const float k = randomFraction() * 3.0f;
        if (k < 1.0f) {
            point = triangle.vertex1;
            normal = triangle.vertexNormal1;
        } else if (k < 2.0f) {
            point = triangle.vertex2;
            normal = triangle.vertexNormal2;
        } else {
            point = triangle.vertex3;
            normal = triangle.vertexNormal3;
        }
    } else if (distribution == DistributionEdge) {
        // t places the point along the edge and k chooses the edge. On the first edge, t = 0 is
        // vertex2 and t = 1 is vertex1; the normal is the same along the whole edge.
        const float t = randomFraction();
        const float k = randomFraction() * 3.0f;
        if (k < 1.0f) {
            point = triangle.vertex2 + (triangle.vertex1 - triangle.vertex2) * t;
            normal = triangle.edgeNormal1;
        } else if (k < 2.0f) {
            point = triangle.vertex3 + (triangle.vertex2 - triangle.vertex3) * t;
            normal = triangle.edgeNormal2;
        } else {
            point = triangle.vertex1 + (triangle.vertex3 - triangle.vertex1) * t;
            normal = triangle.edgeNormal3;
        }
    }

    // Scaled first, while the point is still in the mesh's own axes, then turned with the
    // technique and moved to the emitter. Scaling after the turn would stretch the shape along
    // other axes.
    const Vec3 placed =
        derived + pu_emitter_detail::rotateDirection(techniqueOrientation(), pu_emitter_detail::multiplyComponents(point, _emitterScale));
    if (_autoDirection) {
        // A zero normal gives nothing to aim along: the particle keeps the position it came with,
        // and _directionSet stays false so that the base emitter chooses the direction.
        if (normal != Vec3(0.0f, 0.0f, 0.0f)) {
            particle->position = placed;
            // The angle attribute is used as radians here, without the spread's random share.
            const float angle = dynamicValueOrDefault(_angle, elapsedTime(), 0.0f);
            particle->motion = angle != 0.0f ? randomDeviantDirection(normal, angle, _upVector) : normal;
            particle->emissionDirection = particle->motion;
            _directionSet = true;
        }
    } else {
        particle->position = placed;
    }
    particle->emissionPosition = particle->position;
}

void PUMeshSurfaceEmitter::assignParticleDirection(PUParticle3D* particle) {
    if (!_directionSet) {
        PUEmitter::assignParticleDirection(particle);
    }
}

PUMeshSurfaceEmitter* PUMeshSurfaceEmitter::clone() { return cloneInto(create()); }

// The triangle list and the triangles already read are not copied; the copy reads its own at its
// first build. Writing _meshName directly avoids the file read that setMeshName() would start.
void PUMeshSurfaceEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* mesh = dynamic_cast<PUMeshSurfaceEmitter*>(emitter);
    if (!mesh) {
        return;
    }
    mesh->_meshName = _meshName;
    mesh->_distribution = _distribution;
    mesh->_meshOrientation = _meshOrientation;
    mesh->_meshScale = _meshScale;
}

bool PUMeshSurfaceEmitterTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    using namespace pu_emitter_values;
    auto* mesh = emitterOfProperty<PUMeshSurfaceEmitter>(node);
    if (!mesh) {
        return false;
    }
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    if (isEitherKeyword(property, KW_MESH_NAME, KW_MESH_SURFACE_MESH_NAME)) {
        // The cast picks the overload with one argument, which rebuilds at once, so the model is
        // read while the script is translated. A distribution given after the name takes effect at
        // the next build, such as the one in prepare().
        return applyString(mesh, property, static_cast<void (PUMeshSurfaceEmitter::*)(const std::string&)>(
                                               &PUMeshSurfaceEmitter::setMeshName));
    }
    if (isKeyword(property, KW_MESH_SURFACE_DISTRIBUTION)) {
        std::string word;
        if (!propertyString(property, word)) {
            return false;
        }
        static const struct {
            unsigned keyword;
            uint32_t distribution;
        } kWords[] = {
            {KW_EDGE, PUMeshSurfaceEmitter::DistributionEdge},
            {KW_HETEROGENEOUS_1, PUMeshSurfaceEmitter::DistributionHeterogeneous1},
            {KW_HETEROGENEOUS_2, PUMeshSurfaceEmitter::DistributionHeterogeneous2},
            {KW_HOMOGENEOUS, PUMeshSurfaceEmitter::DistributionHomogeneous},
        };
        for (const auto& entry : kWords) {
            if (PUScriptKeywordTable::matches(word, entry.keyword)) {
                mesh->setDistribution(entry.distribution);
                return true;
            }
        }
        // An unknown word leaves the distribution as it was and reports the property as not
        // handled.
        return false;
    }
    if (isKeyword(property, KW_MESH_SURFACE_SCALE)) {
        return applyVec3(mesh, property, &PUMeshSurfaceEmitter::setMeshScale);
    }
    return false;
}

}  // namespace bolt
