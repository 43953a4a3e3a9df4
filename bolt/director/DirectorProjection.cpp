/*
 * Prepares the state the director draws with (blending, depth test, viewport, projection) and
 * keeps the three matrix stacks. GL and the view are reached only through the installed hook
 * tables, so a step whose object or entry is null is skipped. setProjection writes the projection
 * and model-view stacks from the window size in points; convertToGL and convertToUI then read the
 * tops of both to map points between screen and world. Push, pop, load and multiply act on the top
 * entry, and popMatrix leaves the bottom one in place.
 */
#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/Log.h"

namespace bolt {

namespace director_projection_detail {
// GL blend factors, kept as numbers: this library includes no GL header.
constexpr uint32_t kGLZero = 0;
constexpr uint32_t kGLOne = 1;
constexpr uint32_t kGLOneMinusSrcAlpha = 0x0303;

// The eye distance at which a 60 degree field of view shows the whole window height.
constexpr float kZEyeDivisor = 1.1566f;
}  // namespace director_projection_detail

// ---- GL set-up ----

void Director::setGLDefaultValues() {
    setAlphaBlending(true);
    setDepthTest(false);
    // Applies the current mode again, which also sets the viewport and sends the projection event.
    setProjection(_projection);
}

// Blending on suits colours already multiplied by their alpha: a half-transparent red stored as
// 0.5 over a red of 1.0 gives 0.5 + 1.0 * (1 - 0.5) = 1.0. Off does not disable blending; the
// factors one and zero make the source overwrite the destination.
void Director::setAlphaBlending(bool on) {
    auto setBlendFunc = rendererHooks().setBlendFunc;
    if (!setBlendFunc) return;
    if (on) {
        setBlendFunc(director_projection_detail::kGLOne, director_projection_detail::kGLOneMinusSrcAlpha);
    } else {
        setBlendFunc(director_projection_detail::kGLOne, director_projection_detail::kGLZero);
    }
}

// Without a renderer the request is dropped, not remembered, so it has to be made again once one
// exists.
void Director::setDepthTest(bool on) {
    if (_renderer && rendererHooks().setDepthTest) rendererHooks().setDepthTest(_renderer, on);
}

void Director::setClearColor(const Color4F& clearColor) {
    if (_renderer && rendererHooks().setClearColor) rendererHooks().setClearColor(_renderer, clearColor);
}

void Director::setViewport() {
    if (_openGLView && glViewHooks().setViewPortInPoints) {
        glViewHooks().setViewPortInPoints(_openGLView, 0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
    }
}

// The mode is stored and the event sent in every case, even when the window is empty or the mode
// is neither _2D nor _3D. Such other modes leave the stacks alone, so whoever uses one must load
// its matrices.
void Director::setProjection(Projection projection) {
    const Size size = _winSizeInPoints;
    setViewport();

    const bool hasArea = size.width > 0 && size.height > 0;
    if (!hasArea && (projection == Projection::_2D || projection == Projection::_3D)) {
        // An empty window has no projection; the stacks keep what they hold.
        printLog("Director::setProjection: the window size is empty");
    } else if (projection == Projection::_2D) {
        Mat4 orthographic;
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthographic);
        // Identity first, because multiplyMatrix would otherwise build on the previous projection.
        // Only the top entries change; anything pushed below them stays.
        loadIdentityMatrix(MatrixStackType::PROJECTION);
        multiplyMatrix(MatrixStackType::PROJECTION, orthographic);
        loadIdentityMatrix(MatrixStackType::MODELVIEW);
    } else if (projection == Projection::_3D) {
        const float zEye = getZEye();
        Mat4 perspective;
        Mat4 lookAt;
        // The far plane lies half a window height behind the z = 0 plane. For a height of 640 the
        // eye is at about 553.4 and the far plane about 873.4 from it, so content may go back to z
        // = -320 before it is clipped.
        Mat4::createPerspective(60, size.width / size.height, 10, zEye + size.height / 2, &perspective);
        Vec3 eye(size.width / 2, size.height / 2, zEye);
        Vec3 center(size.width / 2, size.height / 2, 0.0f);
        Vec3 up(0.0f, 1.0f, 0.0f);
        Mat4::createLookAt(eye, center, up, &lookAt);
        loadIdentityMatrix(MatrixStackType::PROJECTION);
        multiplyMatrix(MatrixStackType::PROJECTION, perspective);
        // The camera goes into the projection stack, after the perspective, so the model-view
        // stack can start from identity and hold node transforms alone.
        multiplyMatrix(MatrixStackType::PROJECTION, lookAt);
        loadIdentityMatrix(MatrixStackType::MODELVIEW);
    }

    _projection = projection;
    dispatchDirectorEvent(_eventProjectionChanged);
}

// ---- geometry ----

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const {
    if (_openGLView && glViewHooks().getVisibleSize) return glViewHooks().getVisibleSize(_openGLView);
    return Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const {
    if (_openGLView && glViewHooks().getVisibleOrigin) return glViewHooks().getVisibleOrigin(_openGLView);
    return Vec2::ZERO;
}

float Director::getZEye() const {
    return _winSizeInPoints.height / director_projection_detail::kZEyeDivisor;
}

// The model-view matrix stands on the right, so it acts on a point first and the projection
// second.
Mat4 Director::computeClipTransform() const {
    return getMatrix(MatrixStackType::PROJECTION) * getMatrix(MatrixStackType::MODELVIEW);
}

// Undoes the current transform for a point whose y runs downwards from the top. With a 960 x 640
// design size, (480, 160) becomes clip (0, 0.5), and under a 2D projection of the same size with
// an identity model-view that gives (480, 480).
Vec2 Director::convertToGL(const Vec2& uiPoint) const {
    Size design;
    if (_openGLView && glViewHooks().getDesignResolutionSize) {
        design = glViewHooks().getDesignResolutionSize(_openGLView);
    }
    // Without a view there is no screen to convert from.
    if (!(design.width > 0 && design.height > 0)) return uiPoint;

    Mat4 transform = computeClipTransform();
    Mat4 inverse = transform.getInversed();
    // This is the clip depth of the point (0, 0, 0). Using it puts the result back on the z = 0
    // plane as long as the camera looks straight at that plane, as setProjection arranges; another
    // depth would shift x and y under perspective.
    const float zClip = transform.m[14] / transform.m[15];

    Vec4 clip(2.0f * uiPoint.x / design.width - 1.0f, 1.0f - 2.0f * uiPoint.y / design.height, zClip, 1.0f);
    Vec4 gl = inverse * clip;
    // The inverse of a perspective matrix leaves w different from 1, so x and y must be divided by
    // it.
    return Vec2(gl.x / gl.w, gl.y / gl.w);
}

// The reverse of convertToGL for a point on the z = 0 plane: in the same 960 x 640 example, (480,
// 480) has clip y 0.5 and comes out at 640 * (0.5 - 0.25) = 160. Without a design size the point
// returns unchanged.
Vec2 Director::convertToUI(const Vec2& glPoint) const {
    Size design;
    if (_openGLView && glViewHooks().getDesignResolutionSize) {
        design = glViewHooks().getDesignResolutionSize(_openGLView);
    }
    if (!(design.width > 0 && design.height > 0)) return glPoint;

    Mat4 transform = computeClipTransform();
    Vec4 clip = transform * Vec4(glPoint.x, glPoint.y, 0.0f, 1.0f);
    clip.x /= clip.w;
    clip.y /= clip.w;
    clip.z /= clip.w;
    return Vec2(design.width * (clip.x * 0.5f + 0.5f), design.height * (0.5f - clip.y * 0.5f));
}

void Director::setContentScaleFactor(float scaleFactor) {
    // Every off-screen picture is its size in points times this factor on each side, so a factor
    // taken as given (a script's 15, 1e300 or NaN) makes window-sized pictures of gigabytes.
    if (!isUsableContentScaleFactor(scaleFactor)) {
        printLog("Director::setContentScaleFactor: %g is no scale from 0 to %g pixels per point; %g kept",
                 static_cast<double>(scaleFactor), static_cast<double>(kMaxContentScaleFactor),
                 static_cast<double>(_contentScaleFactor));
        return;
    }
    if (scaleFactor == _contentScaleFactor) return;
    _contentScaleFactor = scaleFactor;
    // The labels are made for one scale factor and spaced by it, so a new factor means making them
    // again.
    buildStatsLabels();
}

// ---- matrix stacks ----

std::vector<Mat4>* Director::stackFor(MatrixStackType type) {
    switch (type) {
        case MatrixStackType::MODELVIEW:
            return &_modelViewMatrixStack;
        case MatrixStackType::PROJECTION:
            return &_projectionMatrixStack;
        case MatrixStackType::TEXTURE:
            return &_textureMatrixStack;
    }
    // Reached only by a value outside the three cases. The writing methods then do nothing, while
    // getMatrix falls back to the model-view stack.
    return nullptr;
}

const std::vector<Mat4>* Director::stackFor(MatrixStackType type) const {
    // Dropping const is sound here because the other overload only picks a member's address and
    // changes nothing.
    return const_cast<Director*>(this)->stackFor(type);
}

// Duplicates the top, so that later multiplications build on the parent's transform and popMatrix
// brings the parent's back.
void Director::pushMatrix(MatrixStackType type) {
    std::vector<Mat4>* stack = stackFor(type);
    if (!stack) return;
    Mat4 top = stack->empty() ? Mat4::IDENTITY : stack->back();
    stack->push_back(top);
}

void Director::popMatrix(MatrixStackType type) {
    std::vector<Mat4>* stack = stackFor(type);
    if (!stack) return;
    // The bottom entry stays: every reader expects a top.
    if (stack->size() <= 1) {
        printLog("Director::popMatrix: stack %d has only its bottom entry", static_cast<int>(type));
        return;
    }
    stack->pop_back();
}

void Director::loadIdentityMatrix(MatrixStackType type) {
    loadMatrix(type, Mat4::IDENTITY);
}

void Director::loadMatrix(MatrixStackType type, const Mat4& mat) {
    std::vector<Mat4>* stack = stackFor(type);
    if (!stack) return;
    if (stack->empty()) {
        stack->push_back(mat);
    } else {
        stack->back() = mat;
    }
}

void Director::multiplyMatrix(MatrixStackType type, const Mat4& mat) {
    std::vector<Mat4>* stack = stackFor(type);
    if (!stack) return;
    if (stack->empty()) stack->push_back(Mat4::IDENTITY);
    // The new matrix goes on the right, so it acts on points before the transforms already there.
    stack->back() = stack->back() * mat;
}

Mat4 Director::getMatrix(MatrixStackType type) const {
    const std::vector<Mat4>* stack = stackFor(type);
    if (!stack) stack = &_modelViewMatrixStack;
    return stack->empty() ? Mat4::IDENTITY : stack->back();
}

// Leaves one identity entry in each stack. The projection is lost too, so setProjection has to run
// again before drawing or converting points.
void Director::resetMatrixStack() {
    _modelViewMatrixStack.clear();
    _projectionMatrixStack.clear();
    _textureMatrixStack.clear();
    _modelViewMatrixStack.push_back(Mat4::IDENTITY);
    _projectionMatrixStack.push_back(Mat4::IDENTITY);
    _textureMatrixStack.push_back(Mat4::IDENTITY);
}

}  // namespace bolt
