/*
 * Loads an atlas and a skeleton through the runtime, then turns the skeleton's slots into batched,
 * coloured triangles when the renderer runs the node's queued command. The constructor sets up the
 * drawing state before it touches any file, so a failed load still leaves an object that can be
 * destroyed. Drawing and the bounding box both go through computeWorldVertices, which fills one
 * shared buffer that holds a single attachment at a time. Its contents must therefore be used
 * before the next slot is computed. The skeleton, its data and the atlas point into one another,
 * which fixes the order of their disposal.
 */
#include "bolt/editor-support/spine/SkeletonRenderer.h"

#include <algorithm>
#include <cfloat>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/editor-support/spine/PolygonBatch.h"
#include "bolt/editor-support/spine/RuntimeHooks.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/text-and-drawing/drawing/DrawPrimitives.h"
#include "sim/spine/Runtime.h"

namespace spine {

namespace {

constexpr int kBatchCapacity = 2000;
// Room for 500 x,y pairs to start with; reserveWorldVertices replaces the buffer when an
// attachment needs more.
constexpr int kInitialWorldVertexFloats = 1000;
// Splits the four corners of a region into two triangles that share the edge between corners 0 and
// 2.
const unsigned short kQuadTriangles[6] = {0, 1, 2, 2, 3, 0};

// Follows an attachment's renderer object to its atlas region, then to the page and the texture
// stored there. The casts are unchecked, so the object has to be an atlas region. A null at the
// region or page gives a null texture, and renderSkeleton then skips the slot.
bolt::Texture2D* pageTexture(void* regionObject) {
    const auto* region = static_cast<const spAtlasRegion*>(regionObject);
    if (!region || !region->page) return nullptr;
    return static_cast<bolt::Texture2D*>(region->page->rendererObject);
}

// What the batch needs of an attachment besides its world vertices.
struct DrawnParts {
    // The pointers are borrowed from the attachment or from kQuadTriangles, so the struct is only
    // good while that attachment lives.
    const float* uvs = nullptr;
    int uvCount = 0;  // floats
    const unsigned short* triangles = nullptr;
    int triangleCount = 0;
    float r = 1, g = 1, b = 1, a = 1;
};

// Meshes on one bone and skinned meshes keep these alike.
template <class Mesh>
DrawnParts meshParts(const Mesh& mesh) {
    // The triangle count is capped by the size of the index array, so a larger declared count
    // cannot make the batch read past its end.
    return {mesh.uvs.data(),
            static_cast<int>(mesh.uvs.size()),
            mesh.triangles.data(),
            std::min(mesh.trianglesCount, static_cast<int>(mesh.triangles.size())),
            mesh.r,
            mesh.g,
            mesh.b,
            mesh.a};
}

// Drops the fraction instead of rounding: 127.5 gives 127, 300 gives 255 and -3 gives 0.
uint8_t colourByte(float value) {
    // The product of factors in 0..1 stays in a byte; colours that left that range are clamped
    // rather than wrapped.
    const int truncated = static_cast<int>(value);
    return static_cast<uint8_t>(std::clamp(truncated, 0, 255));
}

}  // namespace

bool SkeletonRenderer::filesFound(const std::string& skeletonDataFile, const std::string& atlasFile) {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    return !files->fullPathOrWarn("Spine", atlasFile).empty() &&
           !files->fullPathOrWarn("Spine", skeletonDataFile).empty();
}

SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile,
                                                   const std::string& atlasFile, float scale) {
    // Checked before the node is built, so a missing file gets this one warning and the
    // constructor does not add another.
    if (!filesFound(skeletonDataFile, atlasFile)) return nullptr;
    // A failed allocation yields null here, which autoreleasedIfRead passes on.
    return autoreleasedIfRead(new (std::nothrow) SkeletonRenderer(skeletonDataFile, atlasFile, scale));
}

SkeletonRenderer::SkeletonRenderer(const std::string& skeletonDataFile, const std::string& atlasFile,
                                   float scale) {
    // Comes before the early returns below, so a node whose files cannot be read still has its
    // buffer, batch and shader state.
    initRendering();

    std::string error;
    _atlas = spAtlas_createFromFile(atlasFile.c_str(), nullptr, &error);
    if (!_atlas) {
        BOLT_LOG_WARN("Spine: cannot read the atlas \"%s\": %s", atlasFile.c_str(), error.c_str());
        return;
    }
    // The reader is given the atlas because the attachments it builds refer to atlas regions; the
    // atlas therefore has to stay alive as long as the data.
    spSkeletonJson* json = spSkeletonJson_create(_atlas);
    // Has to be set before the file is read, since it is an input of the reading.
    json->scale = scale;
    spSkeletonData* data = spSkeletonJson_readSkeletonDataFile(json, skeletonDataFile.c_str());
    if (!data) {
        BOLT_LOG_WARN("Spine: cannot read the skeleton \"%s\": %s", skeletonDataFile.c_str(),
                      json->error.c_str());
    }
    // The error text belongs to the reader, so it is disposed only after the warning has been
    // written.
    spSkeletonJson_dispose(json);
    // Without data there is no skeleton: the node stays empty and draws nothing.
    if (!data) return;
    _skeleton = spSkeleton_create(data);
    _ownsSkeletonData = true;
    // The destructor reaches the data only through the skeleton, so without a skeleton the data
    // has to be freed here.
    if (!_skeleton) spSkeletonData_dispose(data);
}

// The data pointer is taken out of the skeleton before the skeleton is disposed, as it could not
// be read afterwards. Data the node does not own is left alone.
SkeletonRenderer::~SkeletonRenderer() {
    // The skeleton goes before the data it points into, the data before the atlas regions its
    // attachments point into.
    spSkeletonData* data = _ownsSkeletonData && _skeleton ? _skeleton->data : nullptr;
    if (_skeleton) spSkeleton_dispose(_skeleton);
    if (data) spSkeletonData_dispose(data);
    if (_atlas) spAtlas_dispose(_atlas);
    if (_batch) _batch->release();
    spFree(_worldVertices);
}

void SkeletonRenderer::initRendering() {
    // Installed ahead of the first runtime allocation below and of the file loading that follows
    // in the constructor.
    installRuntimeHooks();
    _atlas = nullptr;
    _debugSlots = false;
    _debugBones = false;
    _timeScale = 1;
    // The result may be ignored: after a failure the capacity stays 0 and computeWorldVertices
    // asks again for what it needs.
    reserveWorldVertices(kInitialWorldVertexFloats);
    _batch = PolygonBatch::create(kBatchCapacity);
    // Balanced by the release in the destructor.
    if (_batch) _batch->retain();
    _blendFunc = bolt::BlendFunc::ALPHA_PREMULTIPLIED;
    // Called during construction, so this class's version runs even when a derived class overrides
    // it.
    setOpacityModifyRGB(true);
    setGLProgramState(
        bolt::GLProgramState::getOrCreateWithGLProgramName(bolt::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    scheduleUpdate();
}

// Grows to exactly the requested size and never shrinks: with room for 1000 floats, a request for
// 1200 reallocates and a later one for 800 reuses that buffer. The old contents are not carried
// over, because each computation rewrites them. If the allocation fails, the old buffer and
// capacity remain valid.
bool SkeletonRenderer::reserveWorldVertices(int floatCount) const {
    if (floatCount <= _worldVerticesCapacity) return true;
    float* grown = SP_MALLOC(float, floatCount);
    if (!grown) return false;
    spFree(_worldVertices);
    _worldVertices = grown;
    _worldVerticesCapacity = floatCount;
    return true;
}

// Callers must read _worldVertices after this call, not before, since growing replaces the
// pointer. A result of 0 covers an empty slot, an attachment type without a case here, an empty
// attachment and a failed allocation.
int SkeletonRenderer::computeWorldVertices(spSlot* slot) const {
    spAttachment* attachment = slot->attachment;
    if (!attachment) return 0;
    const int count = spAttachment_worldVerticesLength(attachment);
    if (count <= 0 || !reserveWorldVertices(count)) return 0;
    switch (attachment->type) {
        case SP_ATTACHMENT_REGION:
            spRegionAttachment_computeWorldVertices(static_cast<spRegionAttachment*>(attachment), slot->bone,
                                                    _worldVertices);
            return count;
        case SP_ATTACHMENT_MESH:
            spMeshAttachment_computeWorldVertices(static_cast<spMeshAttachment*>(attachment), slot, _worldVertices);
            return count;
        case SP_ATTACHMENT_SKINNED_MESH:
            spSkinnedMeshAttachment_computeWorldVertices(static_cast<spSkinnedMeshAttachment*>(attachment), slot,
                                                         _worldVertices);
            return count;
        default:
            return 0;
    }
}

void SkeletonRenderer::update(float delta) {
    // The time scale multiplies the delta: at 0.5 a tick of 0.016 s passes on 0.008 s, and at 0
    // the skeleton's time stands still.
    if (_skeleton) spSkeleton_update(_skeleton, delta * _timeScale);
}

void SkeletonRenderer::draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) {
    _drawCommand.init(_globalZOrder);
    // The transform and flags are captured by value because the command runs after this call has
    // returned. It also captures the node and is itself a member of it, so the node must still
    // exist when the renderer executes the queue.
    _drawCommand.func = [this, transform, flags] { renderSkeleton(transform, flags); };
    renderer->queueCommand(&_drawCommand);
}

void SkeletonRenderer::renderSkeleton(const bolt::Mat4& transform, uint32_t) {
    if (!_skeleton || !_batch) return;
    // The vertices are in node space, so the transform has to reach the shader before the first
    // flush.
    if (bolt::GLProgramState* state = getGLProgramState()) state->apply(transform);

    const bolt::Color3B& colour = getColor();
    // The node's colour and displayed opacity overwrite the skeleton's own on each render, so a
    // tint written directly to the skeleton does not last.
    _skeleton->r = colour.r / 255.0f;
    _skeleton->g = colour.g / 255.0f;
    _skeleton->b = colour.b / 255.0f;
    _skeleton->a = getDisplayedOpacity() / 255.0f;

    // Stays false until the first drawn slot, which forces a blend function to be set even when
    // that slot is not additive.
    bool haveBlend = false;
    bool additive = false;
    // The draw order decides which attachment covers which, so slots may be batched but not
    // regrouped by texture or blend mode.
    for (spSlot* slot : _skeleton->drawOrder) {
        spAttachment* attachment = slot->attachment;
        if (!attachment) continue;
        bolt::Texture2D* texture = nullptr;
        DrawnParts parts;
        switch (attachment->type) {
            case SP_ATTACHMENT_REGION: {
                auto* region = static_cast<spRegionAttachment*>(attachment);
                texture = textureForRegion(region);
                // Eight floats are the u,v pairs of the four corners, and six indices make the two
                // triangles.
                parts = {region->uvs, 8, kQuadTriangles, 6, region->r, region->g, region->b, region->a};
                break;
            }
            case SP_ATTACHMENT_MESH: {
                auto* mesh = static_cast<spMeshAttachment*>(attachment);
                texture = textureForMesh(mesh);
                parts = meshParts(*mesh);
                break;
            }
            case SP_ATTACHMENT_SKINNED_MESH: {
                auto* mesh = static_cast<spSkinnedMeshAttachment*>(attachment);
                texture = textureForSkinnedMesh(mesh);
                parts = meshParts(*mesh);
                break;
            }
            default:
                continue;
        }
        if (!texture) continue;
        const int coordinateCount = computeWorldVertices(slot);
        // Texture coordinates run parallel to the vertices: an attachment short of them is not drawn.
        if (coordinateCount == 0 || parts.uvCount < coordinateCount) continue;

        const bool slotAdditive = slot->data && slot->data->additiveBlending;
        if (!haveBlend || slotAdditive != additive) {
            // Triangles already collected belong to the previous blend mode and must be drawn
            // before it changes. An additive slot keeps the source factor and replaces only the
            // destination factor.
            _batch->flush();
            bolt::glstate::applyBlendFunc(_blendFunc.src, slotAdditive ? GL_ONE : _blendFunc.dst);
            additive = slotAdditive;
            haveBlend = true;
        }

        // With a slot alpha of 0.5 and the other factors 1, alpha is 127. Premultiplied colours
        // are then scaled by 127, so full red becomes 127; otherwise the multiplier is 255 and red
        // stays 255.
        const int alpha = static_cast<int>(_skeleton->a * slot->a * parts.a * 255);
        const float multiplier = _premultipliedAlpha ? static_cast<float>(alpha) : 255.0f;
        const bolt::Color4B bytes(colourByte(multiplier * parts.r * _skeleton->r * slot->r),
                                  colourByte(multiplier * parts.g * _skeleton->g * slot->g),
                                  colourByte(multiplier * parts.b * _skeleton->b * slot->b),
                                  colourByte(static_cast<float>(alpha)));
        // The vertices lie in the shared buffer, which the next slot overwrites, so the batch must
        // not rely on that pointer after this call.
        _batch->addTriangles(texture, _worldVertices, parts.uvs, coordinateCount, parts.triangles,
                             parts.triangleCount, bytes);
    }
    // Draws the last run, which no blend change has flushed, and does so before the debug shapes
    // so that they end up on top.
    _batch->flush();

    if (_debugSlots || _debugBones) drawDebug(transform);
}

// Relies on renderSkeleton having checked that there is a skeleton. The matrix pushed here is
// popped at the end, so an early return added in between would leave the stack unbalanced.
void SkeletonRenderer::drawDebug(const bolt::Mat4& transform) {
    bolt::Director* director = bolt::Director::getInstance();
    if (!director) return;
    director->pushMatrix(bolt::Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(bolt::Director::MatrixStackType::MODELVIEW, transform);

    if (_debugSlots) {
        bolt::DrawPrimitives::drawColor4B(0, 0, 255, 255);
        glLineWidth(1);
        for (spSlot* slot : _skeleton->drawOrder) {
            // Only regions are outlined, as they have exactly four corners; this also guarantees
            // that the eight floats below suffice.
            if (!slot->attachment || slot->attachment->type != SP_ATTACHMENT_REGION) continue;
            float corners[8];
            spRegionAttachment_computeWorldVertices(static_cast<spRegionAttachment*>(slot->attachment), slot->bone,
                                                    corners);
            const bolt::Vec2 points[4] = {{corners[0], corners[1]},
                                          {corners[2], corners[3]},
                                          {corners[4], corners[5]},
                                          {corners[6], corners[7]}};
            bolt::DrawPrimitives::drawPoly(points, 4, true);
        }
    }
    if (_debugBones) {
        glLineWidth(2);
        bolt::DrawPrimitives::drawColor4B(255, 0, 0, 255);
        for (spBone* bone : _skeleton->bones) {
            const float length = bone->data ? bone->data->length : 0;
            // The bone's tip is the point (length, 0) on its own x axis taken to node space. With
            // length 10, a = 0, c = 1 and origin (5, 5), the line ends at (5, 15). A bone without
            // data has length 0 and shrinks to its origin.
            bolt::DrawPrimitives::drawLine(bolt::Vec2(bone->worldX, bone->worldY),
                                           bolt::Vec2(length * bone->a + bone->worldX, length * bone->c + bone->worldY));
        }
        bolt::DrawPrimitives::setPointSize(4);
        // The root blue, every other bone green.
        bolt::DrawPrimitives::drawColor4B(0, 0, 255, 255);
        bool first = true;
        // A second pass, so that the joints are painted over all the bone lines. The colour
        // changes after the first point, which relies on the root leading the list.
        for (spBone* bone : _skeleton->bones) {
            bolt::DrawPrimitives::drawPoint(bolt::Vec2(bone->worldX, bone->worldY));
            if (first) bolt::DrawPrimitives::drawColor4B(0, 255, 0, 255);
            first = false;
        }
    }
    director->popMatrix(bolt::Director::MatrixStackType::MODELVIEW);
}

// This and the two methods below are the points where a derived class can supply another texture;
// returning null leaves the attachment undrawn.
bolt::Texture2D* SkeletonRenderer::textureForRegion(spRegionAttachment* attachment) {
    return attachment ? pageTexture(attachment->rendererObject) : nullptr;
}

bolt::Texture2D* SkeletonRenderer::textureForMesh(spMeshAttachment* attachment) {
    return attachment ? pageTexture(attachment->rendererObject) : nullptr;
}

bolt::Texture2D* SkeletonRenderer::textureForSkinnedMesh(spSkinnedMeshAttachment* attachment) {
    return attachment ? pageTexture(attachment->rendererObject) : nullptr;
}

// Joins the vertices of all slots, then applies the node's scale and position. For x from -10 to
// 30, a scale of 2 and a position of 100, the box starts at 80 and is 80 wide. Slots whose texture
// is missing count too, although renderSkeleton skips them.
bolt::Rect SkeletonRenderer::getBoundingBox() const {
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    bool any = false;
    if (_skeleton) {
        const float scaleX = getScaleX();
        const float scaleY = getScaleY();
        for (spSlot* slot : _skeleton->slots) {
            const int count = computeWorldVertices(slot);
            for (int i = 0; i + 1 < count; i += 2) {
                // Scaling comes before the comparison, so a negative scale, which swaps the
                // extremes, still gives a positive width and height.
                const float x = _worldVertices[i] * scaleX;
                const float y = _worldVertices[i + 1] * scaleY;
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
                any = true;
            }
        }
    }
    // Nothing drawn: an empty box at the node's position rather than the untouched extremes.
    if (!any) return bolt::Rect(getPositionX(), getPositionY(), 0, 0);
    return bolt::Rect(getPositionX() + minX, getPositionY() + minY, maxX - minX, maxY - minY);
}

void SkeletonRenderer::setToSetupPose() {
    if (_skeleton) spSkeleton_setToSetupPose(_skeleton);
}

void SkeletonRenderer::setBonesToSetupPose() {
    if (_skeleton) spSkeleton_setBonesToSetupPose(_skeleton);
}

void SkeletonRenderer::setSlotsToSetupPose() {
    if (_skeleton) spSkeleton_setSlotsToSetupPose(_skeleton);
}

bool SkeletonRenderer::setSkin(const std::string& skinName) {
    // Also false when no skeleton was loaded.
    return _skeleton && spSkeleton_setSkinByName(_skeleton, skinName.c_str()) != 0;
}

void SkeletonRenderer::setBlendFunc(const bolt::BlendFunc& blendFunc) {
    // Takes effect at the next render; additive slots use only its source factor.
    _blendFunc = blendFunc;
}

const bolt::BlendFunc& SkeletonRenderer::getBlendFunc() const {
    return _blendFunc;
}

void SkeletonRenderer::setOpacityModifyRGB(bool value) {
    // Changes only how renderSkeleton multiplies colours. The blend function is not adjusted, so a
    // caller switching this has to set one that matches.
    _premultipliedAlpha = value;
}

bool SkeletonRenderer::isOpacityModifyRGB() const {
    return _premultipliedAlpha;
}

}  // namespace spine
