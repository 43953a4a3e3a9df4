/*
 * Lets scene content be drawn into a texture, shows that texture through a sprite, and reads its
 * pixels back into an image or file. Drawing is deferred: begin() and end() open and close a
 * render group and queue commands, while the GL work happens in the on... methods once the
 * renderer runs them. Matrices captured by begin() are loaded by onBegin(), and the state
 * onBegin() saves is restored by onEnd(), so the calls must come in pairs. Clear values and
 * pending saves are kept in members until their commands run.
 */
#include "bolt/text-and-drawing/effects/RenderTexture.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "bolt/director/Configuration.h"
#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/textures/OffscreenTarget.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/scene/sprites/Sprite.h"

namespace bolt {

namespace render_texture_detail {

// Gives the save command the format-specific writers, so the format asked for is the one written.
class SavableImage : public Image {
public:
    // An image without pixel data is refused before a writer is chosen. The RGB flag matters to
    // PNG alone; any other format goes to the JPEG writer, so callers must filter formats first.
    bool saveAs(const std::string& path, Image::Format format, bool isToRGB) {
        if (!getData()) return false;
        return format == Image::Format::PNG ? savePng(path, isToRGB) : saveJpg(path);
    }
};

// Doubles from 1 until the value is reached: 600 gives 1024, 512 stays 512, and 0 gives 1. The cap
// at 2^31 keeps the shift from wrapping to 0, which would loop for ever; larger values therefore
// return 2^31.
unsigned nextPowerOfTwo(unsigned value) {
    unsigned result = 1;
    while (result < value && result < (1u << 31)) result <<= 1;
    return result;
}

bool hasQCOMExtension() {
    return Configuration::getInstance()->hasGLExtension("GL_QCOM");
}

// A name under the writable folder: relative, not empty, no ".." segment.
bool isSafeRelativeName(const std::string& name) {
    // Both slash kinds count as separators on every platform, so a leading backslash is refused
    // too.
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (FileUtils::getInstance()->isAbsolutePath(name)) return false;
    std::size_t start = 0;
    // Walks the name segment by segment. The <= lets the empty segment after a trailing slash pass
    // through, and setting start to one past the end finishes the loop. "a/../b" is refused
    // because its middle segment is exactly "..", while "a..b" is accepted.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

std::string lowerCase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char holding a non-ASCII byte can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Reads the texture behind the frame buffer into the image as RGBA8888 rows.
bool readPixelsInto(Image* image, GLuint frameBuffer, int width, int height, bool flip,
                    const std::function<void()>& prepare) {
    if (width <= 0 || height <= 0) return false;
    // Computed in 64 bits: 40000 x 40000 x 4 is 6.4 billion, which would wrap in 32 bits and slip
    // past the limit below.
    const uint64_t total = uint64_t(width) * uint64_t(height) * 4;
    if (total > offscreen_target::kMaxBytes) {
        printLog("RenderTexture: %d x %d is too large to read back", width, height);
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const std::size_t byteCount = static_cast<std::size_t>(total);
    // Both buffers are allocated before any GL state is touched, so running out of memory returns
    // without a binding to undo.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[byteCount]);
    std::unique_ptr<unsigned char[]> flipped(new (std::nothrow) unsigned char[byteCount]);
    if (!buffer || !flipped) {
        printLog("RenderTexture: no memory to read back %d x %d pixels", width, height);
        return false;
    }

    // The caller's framebuffer is put back after the read, so a read in the middle of a frame does
    // not redirect the drawing that follows.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    // Runs with the framebuffer already bound, so the callback can change its attachments; it must
    // leave the texture to be read attached.
    if (prepare) prepare();
    // Rows are packed without padding, which the rowBytes arithmetic below relies on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.get());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));

    const unsigned char* pixels = buffer.get();
    if (flip) {
        // GL rows run from the bottom up; image rows from the top down.
        for (int row = 0; row < height; ++row) {
            // With a height of 3, row 0 lands in row 2, row 1 stays, and row 2 lands in row 0.
            std::memcpy(flipped.get() + static_cast<std::size_t>(height - 1 - row) * rowBytes,
                        buffer.get() + static_cast<std::size_t>(row) * rowBytes, rowBytes);
        }
        pixels = flipped.get();
    }
    return image->initWithRawData(pixels, static_cast<ssize_t>(byteCount), width, height, 8);
}

}  // namespace render_texture_detail

RenderTexture::RenderTexture() = default;

// Gives up the link to the sprite and the GL objects made by the initialiser. Saves still pending
// here are dropped without their callbacks being called.
RenderTexture::~RenderTexture() {
    HoldLinks::replace(this, _sprite, static_cast<Sprite*>(nullptr), HoldLinks::Link::Contains);
    if (_textureCopy) _textureCopy->release();
    if (_FBO) glDeleteFramebuffers(1, &_FBO);
    if (_depthRenderBuffer) glDeleteRenderbuffers(1, &_depthRenderBuffer);
    _pendingSaves.clear();
}

RenderTexture* RenderTexture::create(int width, int height) {
    return create(width, height, PixelFormat::RGBA8888, 0);
}

RenderTexture* RenderTexture::create(int width, int height, PixelFormat format) {
    return create(width, height, format, 0);
}

// The other overloads end here. The result is autoreleased, so a caller that wants to keep it must
// retain it; a failed initialisation deletes the node and returns null.
RenderTexture* RenderTexture::create(int width, int height, PixelFormat format, GLuint depthStencilFormat) {
    RenderTexture* node = new (std::nothrow) RenderTexture();
    if (node && node->initWithWidthAndHeight(width, height, format, depthStencilFormat)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, PixelFormat format) {
    return initWithWidthAndHeight(width, height, format, 0);
}

// Builds the textures, the framebuffer and the sprite that shows the result. Width and height are
// in points and are scaled to pixels for storage and viewport. The framebuffer and renderbuffer
// bindings found on entry are restored once the new objects have been bound, on success and when
// the sprite cannot be made.
bool RenderTexture::initWithWidthAndHeight(int width, int height, PixelFormat format,
                                           GLuint depthStencilFormat) {
    if (width <= 0 || height <= 0) {
        printLog("RenderTexture: a %d x %d texture cannot be made", width, height);
        return false;
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    _rtTextureRect = Rect(0, 0, w, h);
    _fullRect = _rtTextureRect;

    const float scale = usableContentScaleFactor();
    const int pixelsWide = clampToInteger<int>(w * scale);
    const int pixelsHigh = clampToInteger<int>(h * scale);
    // Checked again after scaling, since a positive size in points can still come out as no
    // pixels.
    if (pixelsWide <= 0 || pixelsHigh <= 0) return false;
    _fullViewport = Rect(0, 0, static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);

    unsigned storageWide = static_cast<unsigned>(pixelsWide);
    unsigned storageHigh = static_cast<unsigned>(pixelsHigh);
    // Without support for arbitrary sizes only the storage grows: a 600 x 400 target gets 1024 x
    // 512 texels, while the content size stays 600 x 400, so the sprite and the read-back use the
    // requested part.
    if (!Configuration::getInstance()->hasNPOT()) {
        storageWide = render_texture_detail::nextPowerOfTwo(storageWide);
        storageHigh = render_texture_detail::nextPowerOfTwo(storageHigh);
    }

    // The textures get no pixels of ours: they are cleared through the frame buffer below, which
    // spares a zero-filled buffer as large as the texture.
    _pixelFormat = format;
    const Size contentSize(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    Texture2D* texture =
        offscreen_target::makeTexture(storageWide, storageHigh, format, contentSize, "RenderTexture");
    if (!texture) return false;

    GLint oldRenderBuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderBuffer);

    // The second texture exists just for drivers that report this extension;
    // attachTextureCopyAndClear() swaps it in briefly. Elsewhere the pointer stays null and that
    // method does nothing.
    if (render_texture_detail::hasQCOMExtension()) {
        _textureCopy =
            offscreen_target::makeTexture(storageWide, storageHigh, format, contentSize, "RenderTexture");
        if (!_textureCopy) {
            texture->release();
            return false;
        }
    }

    // Lets the initialiser replace a framebuffer left by an earlier call.
    if (_FBO) glDeleteFramebuffers(1, &_FBO);
    glGenFramebuffers(1, &_FBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    // The copy is cleared first and the main texture attached last, because the last attachment is
    // the one later drawing and reading use.
    if (_textureCopy) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(),
                               0);
        offscreen_target::clearToTransparent();
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    offscreen_target::clearToTransparent();

    if (depthStencilFormat != 0) {
        if (_depthRenderBuffer) glDeleteRenderbuffers(1, &_depthRenderBuffer);
        glGenRenderbuffers(1, &_depthRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderBuffer);
        // Uses the storage size, not the content size, so that the depth buffer matches the colour
        // texture it is attached beside.
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, static_cast<GLsizei>(storageWide),
                              static_cast<GLsizei>(storageHigh));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
        // Just the packed format carries stencil bits, so the same renderbuffer is attached a
        // second time for it. With other formats the framebuffer gets no stencil attachment.
        if (depthStencilFormat == 0x88F0) {  // GL_DEPTH24_STENCIL8
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      _depthRenderBuffer);
        }
    }

    texture->setAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(texture);
    // The framebuffer and renderbuffers already made stay in their members, and the destructor
    // deletes them.
    if (!sprite) {
        texture->release();
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderBuffer));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
        return false;
    }
    _texture = texture;
    setSprite(sprite);
    texture->release();  // held by this texture and its sprite now
    // GL stores the bottom row first, so the sprite is flipped to show the content upright.
    _sprite->setFlippedY(true);
    // The source colour is added unscaled: colours in the texture are taken as already multiplied
    // by their alpha, and multiplying again would darken translucent edges.
    _sprite->setBlendFunc(BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});

    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderBuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));

    _autoDraw = false;
    // setSprite() only records and holds the sprite; joining the child list is a separate step
    // done here for the initial one.
    addChild(_sprite);
    return true;
}

void RenderTexture::queueOwnCommand(Renderer* renderer, RenderCommand* command) {
    // The commands are members of this node: the renderer keeps the node until it has drawn them,
    // so a node released (or a save queued) before the frame is drawn is not gone when they run.
    renderer->retainUntilDrawn(this);
    renderer->queueCommand(command);
}

void RenderTexture::setSprite(Sprite* sprite) {
    if (sprite == _sprite) return;
    // The render texture draws its sprite: one that contains the render texture (an ancestor of
    // it, or through other links that draw) would draw itself for ever.
    HoldLinks::take(this, _sprite, sprite, HoldLinks::Link::Contains, "RenderTexture::setSprite");
}

// Describes this texture as a window onto a larger virtual area. Only onBegin() uses the values:
// with a full rectangle of 100 x 100 at the origin, a viewport of 200 x 200 and rtBegin (10, 20),
// the ratio is 2 and the GL viewport starts at (-20, -40).
void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport) {
    _rtTextureRect.origin = rtBegin;
    _fullRect = fullRect;
    _fullViewport = fullViewport;
}

// Adapts the window's projection to the texture's size. For a window 960 pixels wide and a texture
// of 480 the ratio is 2, the bounds become -0.5 to 0.5, and x is scaled by 2, so 480 pixels fill
// the whole target. Needs a texture, and changes the top of the projection stack, so callers save
// that first.
void RenderTexture::applyTextureProjection() {
    Director* director = Director::getInstance();
    director->setProjection(director->getProjection());
    const Size winPixels = director->getWinSizeInPixels();
    const Size texturePixels = _texture->getContentSizeInPixels();
    const float widthRatio = winPixels.width / texturePixels.width;
    const float heightRatio = winPixels.height / texturePixels.height;
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                      1.0f / heightRatio, -1, 1, &orthoMatrix);
    director->multiplyMatrix(Director::MatrixStackType::PROJECTION, orthoMatrix);
}

// Records the start of a pass; nothing reaches GL until the renderer runs onBegin(). Must be
// matched by end(), which pops the two matrices and the queue group pushed here.
void RenderTexture::begin() {
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    director->pushMatrix(Director::MatrixStackType::PROJECTION);
    // Captured before the texture projection is applied, because onBegin() applies that itself
    // when the command runs; capturing afterwards would hand it an already adapted matrix.
    _projectionMatrix = director->getMatrix(Director::MatrixStackType::PROJECTION);
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    _transformMatrix = director->getMatrix(Director::MatrixStackType::MODELVIEW);

    if (!_keepMatrix && _texture) applyTextureProjection();

    _groupCommand.init(_globalZOrder);
    if (renderer) {
        // The group command goes into the queue that is current now, and only then does its own
        // queue become current. Everything queued up to end() lands in the group.
        queueOwnCommand(renderer, &_groupCommand);
        renderer->pushQueueGroup(_groupCommand.getRenderQueueId());
    }

    _beginCommand.init(_globalZOrder);
    _beginCommand.func = [this] { onBegin(); };
    if (renderer) queueOwnCommand(renderer, &_beginCommand);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    // The zeros for depth and stencil are stored but not used by this clear, since the flags name
    // the colour buffer alone.
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   GLbitfield flags) {
    // The values are kept in members and read by onClear() when the command runs, so changing them
    // before the frame is drawn changes this clear. They also persist for the clear that draw()
    // queues.
    setClearColor(Color4F(r, g, b, a));
    setClearDepth(depthValue);
    setClearStencil(stencilValue);
    setClearFlags(flags);
    // Comes before the clear command is queued, so that onBegin() has bound the texture's
    // framebuffer by the time onClear() runs.
    begin();
    _beginWithClearCommand.init(_globalZOrder);
    _beginWithClearCommand.func = [this] { onClear(); };
    if (Renderer* renderer = Director::getInstance()->getRenderer())
        queueOwnCommand(renderer, &_beginWithClearCommand);
}

void RenderTexture::end() {
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    _endCommand.init(_globalZOrder);
    _endCommand.func = [this] { onEnd(); };
    if (renderer) {
        // Queued before the group is popped, so the state is restored inside the group, after the
        // drawing it closes.
        queueOwnCommand(renderer, &_endCommand);
        renderer->popQueueGroup();
    }
    director->popMatrix(Director::MatrixStackType::PROJECTION);
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

// An empty pass: the clear is the one thing recorded between begin and end, and it takes effect
// when the frame is drawn.
void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

// Queues its own command instead of using beginWithClear(), which leaves the stored colour,
// stencil and flags as they were.
void RenderTexture::clearDepth(float depthValue) {
    setClearDepth(depthValue);
    begin();
    _clearDepthCommand.init(_globalZOrder);
    _clearDepthCommand.func = [this] { onClearDepth(); };
    if (Renderer* renderer = Director::getInstance()->getRenderer())
        queueOwnCommand(renderer, &_clearDepthCommand);
    end();
}

// Issues its GL calls at once, on the framebuffer bound at the time of the call. The write mask is
// opened because glClear obeys it; mask and clear value are put back afterwards.
void RenderTexture::clearStencil(int stencilValue) {
    GLint oldStencil = 0;
    GLint oldMask = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &oldMask);
    glStencilMask(~0u);
    glClearStencil(stencilValue);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(oldStencil);
    glStencilMask(static_cast<GLuint>(oldMask));
}

// Swaps the copy in, clears, and swaps the main texture back, so the main texture's colours
// survive. The depth attachment is not swapped, so the clear applies to it as well. Expects this
// node's framebuffer to be bound.
void RenderTexture::attachTextureCopyAndClear() {
    if (!_textureCopy || !_texture) return;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(), 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
}

// Runs from the render queue, where the director's matrices may differ from those at begin(). It
// sets aside the current ones, loads the captured ones, and sets viewport and framebuffer for the
// texture.
void RenderTexture::onBegin() {
    Director* director = Director::getInstance();
    _oldProjMatrix = director->getMatrix(Director::MatrixStackType::PROJECTION);
    director->loadMatrix(Director::MatrixStackType::PROJECTION, _projectionMatrix);
    _oldTransMatrix = director->getMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, _transformMatrix);

    if (!_keepMatrix && _texture) applyTextureProjection();

    // An empty virtual rectangle gives a ratio of 0 instead of a division by zero, which puts the
    // viewport's origin at 0.
    const float widthRatio = _fullRect.size.width > 0 ? _fullViewport.size.width / _fullRect.size.width : 0;
    const float heightRatio =
        _fullRect.size.height > 0 ? _fullViewport.size.height / _fullRect.size.height : 0;
    const float x = (_fullRect.origin.x - _rtTextureRect.origin.x) * widthRatio;
    const float y = (_fullRect.origin.y - _rtTextureRect.origin.y) * heightRatio;
    glViewport(clampToInteger<GLint>(x), clampToInteger<GLint>(y),
               clampToInteger<GLsizei>(_fullViewport.size.width),
               clampToInteger<GLsizei>(_fullViewport.size.height));

    // Read before binding ours, because onEnd() goes back to this framebuffer; that is what lets a
    // pass run while another target is bound.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    if (render_texture_detail::hasQCOMExtension()) attachTextureCopyAndClear();
}

// Undoes onBegin(). The matrices are loaded rather than popped because onBegin() replaced the top
// of each stack without pushing.
void RenderTexture::onEnd() {
    Director* director = Director::getInstance();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    director->setViewport();
    director->loadMatrix(Director::MatrixStackType::PROJECTION, _oldProjMatrix);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, _oldTransMatrix);
}

// Clears the buffers named by the stored flags in whatever framebuffer is bound. For each of them
// the clear value and write mask are saved, overridden and restored; a buffer that is not named
// has its state left alone, and its placeholder values above are never used.
void RenderTexture::onClear() {
    GLfloat oldColor[4] = {0, 0, 0, 0};
    GLfloat oldDepth = 0;
    GLint oldStencil = 0;
    GLboolean oldDepthMask = GL_TRUE;
    GLint oldStencilMask = 0;
    GLboolean oldColorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    // The masks gate what glClear writes; the renderer leaves depth writes off between frames.
    if (_clearFlags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        glGetBooleanv(GL_COLOR_WRITEMASK, oldColorMask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    }
    if (_clearFlags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask);
        glDepthMask(GL_TRUE);
        glClearDepthf(_clearDepth);
    }
    if (_clearFlags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &oldStencilMask);
        glStencilMask(~0u);
        glClearStencil(_clearStencil);
    }
    if (_clearFlags) glClear(_clearFlags);
    if (_clearFlags & GL_COLOR_BUFFER_BIT) {
        glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
        glColorMask(oldColorMask[0], oldColorMask[1], oldColorMask[2], oldColorMask[3]);
    }
    if (_clearFlags & GL_DEPTH_BUFFER_BIT) {
        glClearDepthf(oldDepth);
        glDepthMask(oldDepthMask);
    }
    if (_clearFlags & GL_STENCIL_BUFFER_BIT) {
        glClearStencil(oldStencil);
        glStencilMask(static_cast<GLuint>(oldStencilMask));
    }
}

// The depth part of onClear() on its own, independent of the stored flags.
void RenderTexture::onClearDepth() {
    GLfloat oldDepth = 0;
    GLboolean oldDepthMask = GL_TRUE;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask);
    glDepthMask(GL_TRUE);
    glClearDepthf(_clearDepth);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(oldDepth);
    glDepthMask(oldDepthMask);
}

// Redraws the children into the texture on each visit, but only in auto-draw mode; otherwise the
// content changes just through explicit begin and end calls.
void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_autoDraw) return;
    begin();
    _clearCommand.init(_globalZOrder);
    // Uses the stored clear flags; when they are 0, nothing is cleared and the new frame is drawn
    // over the old content.
    _clearCommand.func = [this] { onClear(); };
    queueOwnCommand(renderer, &_clearCommand);
    sortAllChildren();
    for (std::size_t i = 0; i < _children.size(); ++i) {
        Node* child = _children[i];
        // The own sprite is skipped because it samples the texture being drawn to, and GL leaves
        // the result of such a feedback loop undefined.
        if (child && child != _sprite) child->visit(renderer, transform, flags);
    }
    end();
}

// Takes the place of the usual walk over children: the sprite is visited directly, and the other
// children are reached only through draw(). They therefore appear inside the texture, and not at
// all while auto-draw is off.
void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !passesCameraMask()) return;
    const uint32_t flags = computeVisitFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);
    if (_sprite) _sprite->visit(renderer, _modelViewTransform, flags);
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA, SaveCallback callback) {
    const std::string lower = render_texture_detail::lowerCase(fileName);
    // The extension is matched in any case and anywhere in the name, so "shot.PNG" is written as
    // PNG. Names without it become JPEG, with alpha turned off.
    if (lower.find(".png") != std::string::npos) {
        return saveToFile(fileName, Image::Format::PNG, isRGBA, std::move(callback));
    }
    return saveToFile(fileName, Image::Format::JPG, false, std::move(callback));
}

// Checks the request, then queues the work. True means that the save was queued, not that the file
// exists; the callback reports the outcome. When false is returned, the callback is not called.
bool RenderTexture::saveToFile(const std::string& fileName, Image::Format format, bool isRGBA,
                               SaveCallback callback) {
    if (format != Image::Format::PNG && format != Image::Format::JPG) {
        printLog("RenderTexture: only PNG and JPEG can be saved (\"%s\")", fileName.c_str());
        return false;
    }
    if (!render_texture_detail::isSafeRelativeName(fileName)) {
        printLog("RenderTexture: \"%s\" is not a name inside the writable folder", fileName.c_str());
        return false;
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    if (!renderer || !_texture) {
        printLog("RenderTexture: nothing can draw \"%s\"", fileName.c_str());
        return false;
    }
    PendingSave save;
    save.fullPath = FileUtils::getInstance()->getWritablePath() + fileName;
    // A file in a folder that does not exist cannot be written: refuse while the caller can hear it.
    const std::string folder = save.fullPath.substr(0, save.fullPath.find_last_of("/\\") + 1);
    // The folder keeps its trailing slash: "shots/a.png" under "/w/" gives "/w/shots/". A path
    // without any slash gives an empty folder, because npos + 1 wraps to 0, and skips the check.
    if (!folder.empty() && !FileUtils::getInstance()->isDirectoryExist(folder)) {
        printLog("RenderTexture: no folder \"%s\" to save \"%s\" in", folder.c_str(), fileName.c_str());
        return false;
    }
    save.format = format;
    // JPEG has no alpha channel, so the flag only holds for PNG.
    save.isRGBA = format == Image::Format::PNG && isRGBA;
    save.callback = std::move(callback);
    // Each call adds one entry and queues one command run, and each run takes one entry from the
    // front, so several saves in a frame keep their own names and callbacks and are served in
    // order.
    _pendingSaves.push_back(std::move(save));

    _saveToFileCommand.init(_globalZOrder);
    _saveToFileCommand.func = [this] { onSaveToFile(); };
    queueOwnCommand(renderer, &_saveToFileCommand);
    return true;
}

void RenderTexture::onSaveToFile() {
    if (_pendingSaves.empty()) return;
    PendingSave save = std::move(_pendingSaves.front());
    // The entry leaves the queue before the work starts, so a callback that asks for another save
    // does not meet its own request again.
    _pendingSaves.pop_front();

    bool written = false;
    if (_texture) {
        const Size size = _texture->getContentSizeInPixels();
        render_texture_detail::SavableImage* image = new (std::nothrow) render_texture_detail::SavableImage();
        if (image) {
            // Flipped, because image files start at the top row. The lambda runs the texture-copy
            // step while the framebuffer is bound for reading.
            if (render_texture_detail::readPixelsInto(image, _FBO, static_cast<int>(size.width),
                                                      static_cast<int>(size.height), true,
                                                      [this] { attachTextureCopyAndClear(); })) {
                written = image->saveAs(save.fullPath, save.format, !save.isRGBA);
            }
            image->release();
        }
    }
    if (!written) printLog("RenderTexture: could not save \"%s\"", save.fullPath.c_str());
    // Called after failures too, with false as the last argument, so a caller waiting for the save
    // always hears back once the command has run.
    if (save.callback) save.callback(this, save.fullPath, written);
}

// Reads the pixels at once instead of queueing, so drawing that is recorded but not yet run by the
// renderer is missing from the image. The caller owns the returned image and must release it.
Image* RenderTexture::newImage(bool flipImage) {
    if (!_texture) return nullptr;
    const Size size = _texture->getContentSizeInPixels();
    Image* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    render_texture_detail::readPixelsInto(image, _FBO, static_cast<int>(size.width),
                                          static_cast<int>(size.height), flipImage,
                                          [this] { attachTextureCopyAndClear(); });
    return image;
}

}  // namespace bolt
