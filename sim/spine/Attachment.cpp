/*
 * Turns attachments into the two arrays a renderer needs: page texture coordinates, set once when
 * an atlas region is assigned, and world vertices, recomputed from the current bone transforms.
 * Both kinds of coordinates are x, y pairs in matching vertex order. The bones' world transforms
 * must be up to date before any world vertices are computed, since they are only read here.
 * Callers size the output buffer with the length function at the end.
 */
#include "sim/spine/Attachment.h"

#include <cmath>

#include "sim/spine/Atlas.h"
#include "sim/spine/Skeleton.h"

namespace {

// Page texture coordinates of a point given 0..1 inside the region's own image (s right, t down).
void regionToPage(const spAtlasRegion* region, float s, float t, float* u, float* v) {
    // For a rotated region these are the sides of the packed rectangle, so the image's own width
    // runs along v. The image's top-left corner (s = 0, t = 0) then lands on the rectangle's
    // top-right, (u2, v).
    float width = region->u2 - region->u, height = region->v2 - region->v;
    if (region->rotate) {
        // Packed turned clockwise: the image's left edge lies along the rectangle's top.
        *u = region->u + (1 - t) * width;
        *v = region->v + s * height;
    } else {
        *u = region->u + s * width;
        *v = region->v + t * height;
    }
}

void setMeshUVs(const std::vector<float>& regionUVs, const spAtlasRegion* region, std::vector<float>* uvs) {
    uvs->resize(regionUVs.size());
    for (std::size_t i = 0; i + 1 < regionUVs.size(); i += 2)
        regionToPage(region, regionUVs[i], regionUVs[i + 1], &(*uvs)[i], &(*uvs)[i + 1]);
}

}  // namespace

// The region must not be null and must outlive the attachment's use of it, because rendererObject
// keeps the bare pointer. The const_cast is there only to store it as void*.
void spRegionAttachment_setRegion(spRegionAttachment* attachment, const spAtlasRegion* region) {
    attachment->rendererObject = const_cast<spAtlasRegion*>(region);
    // Corners bottom-left, top-left, top-right, bottom-right of the image (t = 1 at its bottom).
    static const float corners[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 8; i += 2)
        regionToPage(region, corners[i], corners[i + 1], &attachment->uvs[i], &attachment->uvs[i + 1]);
}

// Must run again after any change to position, rotation, scale or size, since the world vertices
// are built from offset alone. The corners are scaled about the centre, then turned, then moved.
// With width 10, height 4, scale 1, rotation 90 and no shift, the bottom-left corner (-5, -2)
// becomes (2, -5).
void spRegionAttachment_updateOffset(spRegionAttachment* attachment) {
    float halfWidth = attachment->width / 2 * attachment->scaleX;
    float halfHeight = attachment->height / 2 * attachment->scaleY;
    float radians = attachment->rotation * 3.14159265358979323846f / 180.0f;
    float cosine = std::cos(radians), sine = std::sin(radians);
    const float local[8] = {-halfWidth, -halfHeight, -halfWidth, halfHeight,
                            halfWidth,  halfHeight,  halfWidth,  -halfHeight};
    for (int i = 0; i < 8; i += 2) {
        attachment->offset[i] = local[i] * cosine - local[i + 1] * sine + attachment->x;
        attachment->offset[i + 1] = local[i] * sine + local[i + 1] * cosine + attachment->y;
    }
}

void spRegionAttachment_computeWorldVertices(const spRegionAttachment* attachment, const spBone* bone,
                                             float* worldVertices) {
    for (int i = 0; i < 8; i += 2)
        spBone_localToWorld(bone, attachment->offset[i], attachment->offset[i + 1], &worldVertices[i],
                            &worldVertices[i + 1]);
}

void spMeshAttachment_setRegion(spMeshAttachment* attachment, const spAtlasRegion* region) {
    attachment->rendererObject = const_cast<spAtlasRegion*>(region);
    setMeshUVs(attachment->regionUVs, region, &attachment->uvs);
}

// verticesCount must not exceed the size of vertices, and worldVertices needs room for as many
// floats.
void spMeshAttachment_computeWorldVertices(const spMeshAttachment* attachment, const spSlot* slot,
                                           float* worldVertices) {
    const float* vertices = attachment->vertices.data();
    for (int i = 0; i + 1 < attachment->verticesCount; i += 2)
        spBone_localToWorld(slot->bone, vertices[i], vertices[i + 1], &worldVertices[i],
                            &worldVertices[i + 1]);
}

void spSkinnedMeshAttachment_setRegion(spSkinnedMeshAttachment* attachment, const spAtlasRegion* region) {
    attachment->rendererObject = const_cast<spAtlasRegion*>(region);
    setMeshUVs(attachment->regionUVs, region, &attachment->uvs);
}

void spSkinnedMeshAttachment_computeWorldVertices(const spSkinnedMeshAttachment* attachment,
                                                  const spSlot* slot, float* worldVertices) {
    const std::vector<spBone*>& skeletonBones = slot->skeleton->bones;
    const std::vector<int>& bones = attachment->bones;
    const std::vector<float>& weights = attachment->weights;
    // Two cursors run through the lists across all vertices: b over counts and bone indices, w
    // over x, y, weight triples. For bones {2, 0, 3} the first vertex reads count 2, blends bones
    // 0 and 3 with the first two triples, and leaves b at 3 and w at 6.
    std::size_t b = 0, w = 0;
    // The reader checked that the lists describe uvsCount / 2 vertices and that every bone index
    // is one of the skeleton's bones.
    for (int i = 0; i + 1 < attachment->uvsCount; i += 2) {
        float x = 0, y = 0;
        int count = b < bones.size() ? bones[b++] : 0;
        for (int k = 0; k < count && b < bones.size() && w + 2 < weights.size(); ++k, w += 3) {
            const spBone* bone = skeletonBones[static_cast<std::size_t>(bones[b++])];
            float boneX, boneY;
            spBone_localToWorld(bone, weights[w], weights[w + 1], &boneX, &boneY);
            // The sum is not divided by the total weight, so weights that do not add up to 1 pull
            // the vertex towards or away from the world origin. A vertex with no bones ends at (0,
            // 0).
            x += boneX * weights[w + 2];
            y += boneY * weights[w + 2];
        }
        worldVertices[i] = x;
        worldVertices[i + 1] = y;
    }
}

int spAttachment_worldVerticesLength(const spAttachment* attachment) {
    if (!attachment) return 0;
    switch (attachment->type) {
        case SP_ATTACHMENT_REGION:
            return 8;
        case SP_ATTACHMENT_MESH:
            return static_cast<const spMeshAttachment*>(attachment)->verticesCount;
        case SP_ATTACHMENT_SKINNED_MESH:
            return static_cast<const spSkinnedMeshAttachment*>(attachment)->uvsCount;
        // Bounding boxes land here as well: nothing is drawn for them, so no buffer is needed.
        default:
            return 0;
    }
}
