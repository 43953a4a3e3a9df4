// Headless GL: Mesa's software rasteriser through EGL's surfaceless platform, drawing into a
// framebuffer object that stands in for the window's framebuffer. Needs no display server.

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

#include "sim/GLSurfaceEGL.h"

namespace sim {
namespace egl_detail {

class HeadlessGLSurface final : public EGLSurfaceBase {
public:
    explicit HeadlessGLSurface(const GLSurfaceConfig& config) : EGLSurfaceBase(config) {}
    ~HeadlessGLSurface() override;

    bool init(std::string* error);

    void present() override;
    unsigned defaultFramebuffer() const override { return _framebuffer; }
    int width() const override { return _width; }
    int height() const override { return _height; }
    bool resize(int width, int height) override;
    bool isWindow() const override { return false; }
    std::vector<uint8_t> readPixels() override;

private:
    bool createFramebuffer(std::string* error);
    bool allocateStorage(int width, int height, std::string* error);

    int _width = 0;
    int _height = 0;
    GLuint _framebuffer = 0;
    GLuint _colorBuffer = 0;
    GLuint _depthBuffer = 0;    // the packed depth-stencil buffer when the driver has one
    GLuint _stencilBuffer = 0;  // only when depth and stencil are separate
    bool _packedDepthStencil = false;
    GLenum _colorFormat = GL_RGBA4;
    GLenum _depthFormat = GL_DEPTH_COMPONENT16;
};

namespace headless_detail {
// Restores the caller's framebuffer and renderbuffer bindings: the surface works behind the engine's back.
struct BindingRestorer {
    GLint framebuffer = 0;
    GLint renderbuffer = 0;
    BindingRestorer() {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    }
    ~BindingRestorer() {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    }
};
}  // namespace headless_detail

// The framebuffer and its buffers belong to the context alone, so destroying the context frees them.
HeadlessGLSurface::~HeadlessGLSurface() = default;

bool HeadlessGLSurface::init(std::string* error) {
    EGLDisplay display = acquireDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, error);
    if (display == EGL_NO_DISPLAY) return false;
    _display = display;

    const bool surfaceless =
        hasExtensionToken(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    EGLConfig eglConfig = nullptr;
    if (!chooseConfig(display, _config, surfaceless ? 0 : EGL_PBUFFER_BIT, false, &eglConfig, error))
        return false;
    if (!initContext(display, eglConfig, error)) return false;
    if (!surfaceless) {
        // Without surfaceless contexts a tiny pbuffer makes the context current; drawing goes to our
        // framebuffer.
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        _surface = eglCreatePbufferSurface(display, eglConfig, pbufferAttributes);
        if (_surface == EGL_NO_SURFACE) {
            if (error) *error = "eglCreatePbufferSurface failed: " + eglErrorText(eglGetError());
            return false;
        }
    }
    if (!makeCurrent()) {
        if (error) *error = "eglMakeCurrent failed: " + eglErrorText(eglGetError());
        return false;
    }
    loadExtensionFunctions();
    return createFramebuffer(error);
}

bool HeadlessGLSurface::createFramebuffer(std::string* error) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    _colorFormat = hasExtensionToken(extensions, "GL_OES_rgb8_rgba8") ? GL_RGBA8_OES : GL_RGBA4;
    _packedDepthStencil = hasExtensionToken(extensions, "GL_OES_packed_depth_stencil");
    _depthFormat =
        hasExtensionToken(extensions, "GL_OES_depth24") ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16;

    glGenFramebuffers(1, &_framebuffer);
    glGenRenderbuffers(1, &_colorBuffer);
    const bool wantDepth = _config.depthBits > 0;
    const bool wantStencil = _config.stencilBits > 0;
    if (wantDepth || wantStencil) {
        glGenRenderbuffers(1, &_depthBuffer);
        if (!_packedDepthStencil && wantDepth && wantStencil) glGenRenderbuffers(1, &_stencilBuffer);
    }
    if (!allocateStorage(_config.width, _config.height, error)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glViewport(0, 0, _width, _height);
    return true;
}

bool HeadlessGLSurface::allocateStorage(int width, int height, std::string* error) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
        if (error) *error = "GL surface size out of range";
        return false;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    headless_detail::BindingRestorer restore;
    const bool wantDepth = _config.depthBits > 0;
    const bool wantStencil = _config.stencilBits > 0;

    glBindRenderbuffer(GL_RENDERBUFFER, _colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, _colorFormat, width, height);
    if (_depthBuffer) {
        GLenum format = _depthFormat;
        if (wantDepth && wantStencil && _packedDepthStencil) {
            format = GL_DEPTH24_STENCIL8_OES;
        } else if (!wantDepth) {
            format = GL_STENCIL_INDEX8;
        }
        glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    }
    if (_stencilBuffer) {
        glBindRenderbuffer(GL_RENDERBUFFER, _stencilBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorBuffer);
    if (_depthBuffer) {
        if (wantDepth)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        if (wantStencil && (_packedDepthStencil || !wantDepth)) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        }
    }
    if (_stencilBuffer) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _stencilBuffer);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    const GLenum glError = glGetError();
    if (status != GL_FRAMEBUFFER_COMPLETE || glError != GL_NO_ERROR) {
        if (error) *error = "the headless framebuffer is incomplete";
        return false;
    }
    _width = width;
    _height = height;
    return true;
}

void HeadlessGLSurface::present() {
    glFinish();
}

bool HeadlessGLSurface::resize(int width, int height) {
    if (width == _width && height == _height) return true;
    if (width <= 0 || height <= 0 || !makeCurrent()) return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) return false;  // refused before the frame is touched
    const int oldWidth = _width, oldHeight = _height;
    if (allocateStorage(width, height, nullptr)) return true;
    // Keep a usable drawable at the old size rather than an incomplete one.
    allocateStorage(oldWidth, oldHeight, nullptr);
    return false;
}

std::vector<uint8_t> HeadlessGLSurface::readPixels() {
    if (!makeCurrent()) return {};
    std::vector<uint8_t> pixels(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) * 4);
    {
        headless_detail::BindingRestorer restore;
        GLint packAlignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    }
    flipRows(pixels, _width, _height);
    return pixels;
}

std::unique_ptr<GLSurface> createHeadlessSurface(const GLSurfaceConfig& config, std::string* error) {
    auto surface = std::make_unique<HeadlessGLSurface>(config);
    if (!surface->init(error)) return nullptr;
    return surface;
}

}  // namespace egl_detail
}  // namespace sim
