#include "sim/spine/Attachment.h"

void spRegionAttachment_setRegion(spRegionAttachment*, const spAtlasRegion*) {}
void spRegionAttachment_updateOffset(spRegionAttachment*) {}
void spRegionAttachment_computeWorldVertices(const spRegionAttachment*, const spBone*, float*) {}
void spMeshAttachment_setRegion(spMeshAttachment*, const spAtlasRegion*) {}
void spMeshAttachment_computeWorldVertices(const spMeshAttachment*, const spSlot*, float*) {}
void spSkinnedMeshAttachment_setRegion(spSkinnedMeshAttachment*, const spAtlasRegion*) {}
void spSkinnedMeshAttachment_computeWorldVertices(const spSkinnedMeshAttachment*, const spSlot*, float*) {}
int spAttachment_worldVerticesLength(const spAttachment*) { return 0; }
