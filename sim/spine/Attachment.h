// Attachments: what a slot shows. Regions are textured quads placed on a bone; meshes are textured
// triangle lists whose vertices follow one bone (mesh) or a weighted set of bones (skinned mesh).
#pragma once

#include <string>
#include <vector>

struct spAtlasRegion;
struct spBone;
struct spSlot;

enum spAttachmentType {
    SP_ATTACHMENT_REGION = 0,
    SP_ATTACHMENT_BOUNDING_BOX = 1,  // reserved: never drawn, not read by this runtime
    SP_ATTACHMENT_MESH = 2,
    SP_ATTACHMENT_SKINNED_MESH = 3,
};

struct spAttachment {
    std::string name;
    spAttachmentType type;
    explicit spAttachment(spAttachmentType t) : type(t) {}
    virtual ~spAttachment() = default;
};

// Corner order of a region's world vertices and uvs: bottom-left, top-left, top-right, bottom-right
// (x, y pairs); drawn as the triangles (0, 1, 2) and (2, 3, 0).
struct spRegionAttachment : spAttachment {
    std::string path;                                                                 // atlas region name
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;  // in the bone's space
    float r = 1, g = 1, b = 1, a = 1;
    float offset[8] = {};  // the corners in the bone's space
    float uvs[8] = {};
    void* rendererObject = nullptr;  // its spAtlasRegion
    spRegionAttachment() : spAttachment(SP_ATTACHMENT_REGION) {}
};
// Sets uvs from the atlas region and rendererObject to it.
void spRegionAttachment_setRegion(spRegionAttachment* attachment, const spAtlasRegion* region);
// Recomputes offset from x, y, rotation, scale and size.
void spRegionAttachment_updateOffset(spRegionAttachment* attachment);
// Writes the 4 corners (8 floats) in the skeleton's space through the bone's world transform.
void spRegionAttachment_computeWorldVertices(const spRegionAttachment* attachment, const spBone* bone,
                                             float* worldVertices);

struct spMeshAttachment : spAttachment {
    std::string path;
    int verticesCount = 0;         // floats: two per vertex
    std::vector<float> vertices;   // in the bone's space
    std::vector<float> regionUVs;  // 0..1 inside the region, parallel to vertices
    std::vector<float> uvs;        // page texture coordinates, parallel to vertices
    std::vector<unsigned short> triangles;
    int trianglesCount = 0;  // indices
    float r = 1, g = 1, b = 1, a = 1;
    void* rendererObject = nullptr;  // its spAtlasRegion
    spMeshAttachment() : spAttachment(SP_ATTACHMENT_MESH) {}
};
// Sets uvs from regionUVs and the atlas region, and rendererObject to the region.
void spMeshAttachment_setRegion(spMeshAttachment* attachment, const spAtlasRegion* region);
// Writes verticesCount floats through the slot's bone's world transform.
void spMeshAttachment_computeWorldVertices(const spMeshAttachment* attachment, const spSlot* slot,
                                           float* worldVertices);

struct spSkinnedMeshAttachment : spAttachment {
    std::string path;
    // Per vertex: how many bones, then that many bone indices (into the skeleton's bone list) in
    // bones, and for each bone a position in that bone's space and a weight in weights (x, y, weight).
    std::vector<int> bones;
    std::vector<float> weights;
    int uvsCount = 0;  // floats: two per vertex; the world vertex count as well
    std::vector<float> regionUVs;
    std::vector<float> uvs;
    std::vector<unsigned short> triangles;
    int trianglesCount = 0;
    float r = 1, g = 1, b = 1, a = 1;
    void* rendererObject = nullptr;
    spSkinnedMeshAttachment() : spAttachment(SP_ATTACHMENT_SKINNED_MESH) {}
};
void spSkinnedMeshAttachment_setRegion(spSkinnedMeshAttachment* attachment, const spAtlasRegion* region);
// Writes uvsCount floats: each vertex the weighted sum of its bones' world transforms.
void spSkinnedMeshAttachment_computeWorldVertices(const spSkinnedMeshAttachment* attachment,
                                                  const spSlot* slot, float* worldVertices);

// How many floats computeWorldVertices writes for the attachment (8, verticesCount, uvsCount), 0 for
// other types: the size a caller's buffer must have.
int spAttachment_worldVerticesLength(const spAttachment* attachment);
