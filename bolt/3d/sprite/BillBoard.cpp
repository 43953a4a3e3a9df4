/*
 * Builds sprites that are turned towards the camera just before they and their children are drawn.
 * The factories share one finishing step that settles ownership and mode. At each visit the
 * inherited model-view transform is computed first, then rebuilt from its anchor position, its
 * scales and the camera's axes, and only then passed to the children and to the quad's draw
 * command. Drawing therefore relies on the matrix that the visit left behind.
 */
#include "bolt/3d/sprite/BillBoard.h"

#include <new>

#include "bolt/foundation/math/Vec3.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/scene/nodes/Camera.h"

namespace bolt {
namespace billboard_detail {

// A billboard whose initialiser failed is deleted; one that succeeded goes to the autorelease pool.
BillBoard* finish(BillBoard* billboard, bool initialised, BillBoard::Mode mode) {
    // The factories evaluate "billboard && init", so a failed allocation arrives here as null with
    // initialised false.
    if (!billboard) return nullptr;
    if (!initialised) {
        delete billboard;
        return nullptr;
    }
    billboard->setMode(mode);
    billboard->autorelease();
    return billboard;
}

// Elements are stored column by column: index 0 to 2 gives an axis, and index 3 reads m[12], m[13]
// and m[14], the translation.
Vec3 column(const Mat4& m, int index) {
    return Vec3(m.m[index * 4], m.m[index * 4 + 1], m.m[index * 4 + 2]);
}

// Directions below this length have no usable orientation.
constexpr float kBillBoardTinyLength = 2e-37f;

}  // namespace billboard_detail

BillBoard::BillBoard() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

BillBoard::~BillBoard() = default;

BillBoard* BillBoard::createWithTexture(Texture2D* texture, Mode mode) {
    auto* billboard = new (std::nothrow) BillBoard();
    return billboard_detail::finish(billboard, billboard && billboard->initWithTexture(texture), mode);
}

BillBoard* BillBoard::create(const std::string& filename, Mode mode) {
    auto* billboard = new (std::nothrow) BillBoard();
    return billboard_detail::finish(billboard, billboard && billboard->initWithFile(filename), mode);
}

BillBoard* BillBoard::create(const std::string& filename, const Rect& rect, Mode mode) {
    auto* billboard = new (std::nothrow) BillBoard();
    return billboard_detail::finish(billboard, billboard && billboard->initWithFile(filename, rect), mode);
}

BillBoard* BillBoard::create(Mode mode) {
    auto* billboard = new (std::nothrow) BillBoard();
    return billboard_detail::finish(billboard, billboard && billboard->init(), mode);
}

void BillBoard::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    const bool visibleByCamera = passesCameraMask();
    // A billboard this camera does not draw still goes on when it has children, since they may
    // pass the camera's mask and need the turned transform.
    if (!visibleByCamera && _children.empty()) return;
    uint32_t flags = computeVisitFlags(parentTransform, parentFlags);
    // parentTransform enters only through computeVisitFlags(), so the turn has to follow it.
    // Turning an already turned matrix again does no harm: only its anchor position and axis
    // lengths are read.
    updateBillboardTransform();
    // The children follow the turned transform, which is new at every visit.
    flags |= FLAGS_TRANSFORM_DIRTY | FLAGS_RENDER_AS_3D;
    visitChildrenAndDraw(renderer, flags, visibleByCamera);
}

void BillBoard::updateBillboardTransform() {
    using billboard_detail::column;
    // Outside a camera's pass the billboard faces a camera at the origin looking down -z.
    const Camera* camera = Camera::getVisitingCamera();
    const Mat4 cameraWorld = camera ? camera->getNodeToWorldTransform() : Mat4::IDENTITY;

    const Vec2& anchor = getAnchorPointInPoints();
    Mat4 local = _modelViewTransform;
    // Moves the origin to the anchor, so that column 3 is the anchor's position and the turn
    // pivots there.
    local.translate(anchor.x, anchor.y, 0.0f);

    Vec3 direction;
    if (_mode == Mode::FACE_CAMERA_POSITION) {
        direction = column(local, 3) - column(cameraWorld, 3);
    } else if (_mode == Mode::FACE_CAMERA_PLANE) {
        cameraWorld.transformVector(0.0f, 0.0f, -1.0f, 0.0f, &direction);
    }
    // A camera standing on the anchor gives a zero direction, which cannot be normalised, so a
    // camera axis is used.
    if (direction.length() < billboard_detail::kBillBoardTinyLength) direction = column(cameraWorld, 2);
    direction.normalize();

    Vec3 up;
    cameraWorld.transformVector(0.0f, 1.0f, 0.0f, 0.0f, &up);
    Vec3 x;
    // The order of the factors keeps the axes right-handed. With direction (0, 0, -1) and up (0,
    // 1, 0), x is (1, 0, 0), y is (0, 1, 0) and the third axis, -direction, is (0, 0, 1).
    Vec3::crossStatic(direction, up, &x);
    x.normalize();
    Vec3 y;
    Vec3::crossStatic(x, direction, &y);
    y.normalize();

    // An axis's length is its scale with the rotation stripped: a column (0, 2, 0) gives 2.
    const float scaleX = column(local, 0).length();
    const float scaleY = column(local, 1).length();
    const float scaleZ = column(local, 2).length();
    const Vec3 axes[3] = {x * scaleX, y * scaleY, -direction * scaleZ};
    Mat4 turned;
    for (int c = 0; c < 3; ++c) {
        turned.m[c * 4] = axes[c].x;
        turned.m[c * 4 + 1] = axes[c].y;
        turned.m[c * 4 + 2] = axes[c].z;
    }
    turned.m[12] = local.m[12];
    turned.m[13] = local.m[13];
    turned.m[14] = local.m[14];
    // Undoes the earlier shift, so the quad's corners can again be given from the node's own
    // origin.
    turned.translate(-anchor.x, -anchor.y, 0.0f);
    _modelViewTransform = turned;
}

void BillBoard::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || !_texture) return;
    flags |= FLAGS_RENDER_AS_3D;
    fillLocalVertices(_quad);
    fillQuadLooks(_quad);
    // The command takes the member matrix that the visit turned, not the transform argument.
    _quadCommand.init(0.0f, _texture->getName(), getGLProgramState(), _blendFunc, &_quad, 1, _modelViewTransform,
                      flags);
    // Drawn among the transparent 3D commands, far to near.
    _quadCommand.setTransparent(true);
    _quadCommand.set3D(true);
    renderer->queueCommand(&_quadCommand);
}

}  // namespace bolt
