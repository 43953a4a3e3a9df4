// Headless GL: Mesa's software rasteriser through EGL's surfaceless platform, drawing into a
// framebuffer object that stands in for the window's framebuffer. Needs no display server.

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>

#include "sim/GLSurfaceEGL.h"

namespace sim {
namespace egl_detail {

namespace headless_detail {
// The read and draw framebuffer targets; the same numbers in the APPLE, ANGLE and ES 3.0 forms.
constexpr GLenum kReadFramebuffer = 0x8CA8;
constexpr GLenum kDrawFramebuffer = 0x8CA9;
constexpr GLenum kMaxSamples = 0x8D57;

// One of the driver's forms of multisample render-buffer storage and resolve.
struct MultisampleFunctions {
    const char* source = nullptr;  // which extension or version they come from
    void (*renderbufferStorageMultisample)(GLenum target, GLsizei samples, GLenum format, GLsizei width,
                                           GLsizei height) = nullptr;
    // APPLE: resolves the bound read framebuffer into the bound draw framebuffer.
    void (*resolveMultisampleFramebuffer)() = nullptr;
    // ANGLE and ES 3.0: a blit of the bound read framebuffer into the bound draw framebuffer.
    void (*blitFramebuffer)(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,
                            GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter) = nullptr;
};

// Whether the context's GL_VERSION is "OpenGL ES 3.0" or later: its core has both entry points.
bool isES3OrLater() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    return version && std::sscanf(version, "OpenGL ES %d", &major) == 1 && major >= 3;
}

template <typename Function>
void lookUp(Function& function, const char* name) {
    function = reinterpret_cast<Function>(eglGetProcAddress(name));
}
}  // namespace headless_detail

class HeadlessGLSurface final : public EGLSurfaceBase {
public:
    explicit HeadlessGLSurface(const GLSurfaceConfig& config) : EGLSurfaceBase(config) {}
    ~HeadlessGLSurface() override;

    bool init(std::string* error);

    void present() override;
    // The engine draws into the multisample framebuffer when there is one.
    unsigned defaultFramebuffer() const override {
        return _msaaFramebuffer ? _msaaFramebuffer : _framebuffer;
    }
    int width() const override { return _width; }
    int height() const override { return _height; }
    bool resize(int width, int height) override;
    bool isWindow() const override { return false; }
    std::vector<uint8_t> readPixels() override;
    int samples() const override { return _msaaFramebuffer ? _samples : 0; }
    std::string multisampleUnavailableReason() const override { return _multisampleReason; }

private:
    bool createFramebuffer(std::string* error);
    bool allocateStorage(int width, int height, std::string* error);
    // Finds the driver's multisample entry points and the sample count to use; false (with the
    // reason kept) when there are none.
    bool probeMultisampling();
    void storage(GLenum format, int width, int height, bool multisampled);
    // Copies the multisample framebuffer's colour into the plain one.
    void resolve();

    int _width = 0;
    int _height = 0;
    GLuint _framebuffer = 0;
    GLuint _colorBuffer = 0;
    GLuint _depthBuffer = 0;    // the packed depth-stencil buffer when the driver has one
    GLuint _stencilBuffer = 0;  // only when depth and stencil are separate
    bool _packedDepthStencil = false;
    GLenum _colorFormat = GL_RGBA4;
    GLenum _depthFormat = GL_DEPTH_COMPONENT16;

    // Multisampling: the engine draws into _msaaFramebuffer, whose colour is resolved into
    // _framebuffer; depth and stencil then live only in the multisample framebuffer.
    int _samples = 0;
    GLuint _msaaFramebuffer = 0;
    GLuint _msaaColorBuffer = 0;
    std::string _multisampleReason;
    headless_detail::MultisampleFunctions _multisample;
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

    if (_config.samples > 1 && probeMultisampling()) {
        glGenFramebuffers(1, &_msaaFramebuffer);
        glGenRenderbuffers(1, &_msaaColorBuffer);
    }
    glGenFramebuffers(1, &_framebuffer);
    glGenRenderbuffers(1, &_colorBuffer);
    const bool wantDepth = _config.depthBits > 0;
    const bool wantStencil = _config.stencilBits > 0;
    if (wantDepth || wantStencil) {
        glGenRenderbuffers(1, &_depthBuffer);
        if (!_packedDepthStencil && wantDepth && wantStencil) glGenRenderbuffers(1, &_stencilBuffer);
    }
    if (_msaaFramebuffer && !allocateStorage(_config.width, _config.height, nullptr)) {
        // A driver that names the entry points but cannot complete the framebuffer: draw plainly.
        glDeleteFramebuffers(1, &_msaaFramebuffer);
        glDeleteRenderbuffers(1, &_msaaColorBuffer);
        _msaaFramebuffer = 0;
        _msaaColorBuffer = 0;
        _multisampleReason = "the multisample framebuffer is incomplete";
    }
    if (!_msaaFramebuffer && !allocateStorage(_config.width, _config.height, error)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer());
    glViewport(0, 0, _width, _height);
    return true;
}

bool HeadlessGLSurface::probeMultisampling() {
    namespace detail = headless_detail;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    detail::MultisampleFunctions functions;
    if (hasExtensionToken(extensions, "GL_APPLE_framebuffer_multisample")) {
        functions.source = "GL_APPLE_framebuffer_multisample";
        detail::lookUp(functions.renderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
        detail::lookUp(functions.resolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE");
    } else if (hasExtensionToken(extensions, "GL_ANGLE_framebuffer_multisample") &&
               hasExtensionToken(extensions, "GL_ANGLE_framebuffer_blit")) {
        functions.source = "GL_ANGLE_framebuffer_multisample";
        detail::lookUp(functions.renderbufferStorageMultisample, "glRenderbufferStorageMultisampleANGLE");
        detail::lookUp(functions.blitFramebuffer, "glBlitFramebufferANGLE");
    } else if (detail::isES3OrLater()) {
        // Mesa hands out its newest ES context for an ES 2.0 request; the ES 3.0 core has
        // multisample storage and a resolving blit without any extension.
        functions.source = "OpenGL ES 3.0";
        detail::lookUp(functions.renderbufferStorageMultisample, "glRenderbufferStorageMultisample");
        detail::lookUp(functions.blitFramebuffer, "glBlitFramebuffer");
    } else {
        _multisampleReason =
            "the driver has neither GL_APPLE_framebuffer_multisample, GL_ANGLE_framebuffer_multisample "
            "with GL_ANGLE_framebuffer_blit, nor OpenGL ES 3.0";
        return false;
    }
    if (!functions.renderbufferStorageMultisample ||
        (!functions.resolveMultisampleFramebuffer && !functions.blitFramebuffer)) {
        _multisampleReason = std::string("the entry points of ") + functions.source + " are missing";
        return false;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint maxSamples = 0;
    glGetIntegerv(detail::kMaxSamples, &maxSamples);
    if (glGetError() != GL_NO_ERROR || maxSamples < 2) {
        _multisampleReason = "the driver offers no more than one sample per pixel";
        return false;
    }
    _multisample = functions;
    _samples = _config.samples < maxSamples ? _config.samples : maxSamples;
    return true;
}

void HeadlessGLSurface::storage(GLenum format, int width, int height, bool multisampled) {
    if (multisampled) {
        _multisample.renderbufferStorageMultisample(GL_RENDERBUFFER, _samples, format, width, height);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    }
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
    const bool multisampled = _msaaFramebuffer != 0;

    glBindRenderbuffer(GL_RENDERBUFFER, _colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, _colorFormat, width, height);
    if (multisampled) {
        // The resolve copies between equal formats only.
        glBindRenderbuffer(GL_RENDERBUFFER, _msaaColorBuffer);
        storage(_colorFormat, width, height, true);
    }
    if (_depthBuffer) {
        GLenum format = _depthFormat;
        if (wantDepth && wantStencil && _packedDepthStencil) {
            format = GL_DEPTH24_STENCIL8_OES;
        } else if (!wantDepth) {
            format = GL_STENCIL_INDEX8;
        }
        glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
        storage(format, width, height, multisampled);
    }
    if (_stencilBuffer) {
        glBindRenderbuffer(GL_RENDERBUFFER, _stencilBuffer);
        storage(GL_STENCIL_INDEX8, width, height, multisampled);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorBuffer);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Depth and stencil go with the framebuffer the engine draws into.
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer());
    if (multisampled) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msaaColorBuffer);
    }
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
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    const GLenum glError = glGetError();
    if (!complete || glError != GL_NO_ERROR) {
        if (error) *error = "the headless framebuffer is incomplete";
        return false;
    }
    _width = width;
    _height = height;
    return true;
}

void HeadlessGLSurface::resolve() {
    if (!_msaaFramebuffer) return;
    headless_detail::BindingRestorer restore;
    // The resolve honours the scissor box; the engine may have left one set.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(headless_detail::kReadFramebuffer, _msaaFramebuffer);
    glBindFramebuffer(headless_detail::kDrawFramebuffer, _framebuffer);
    if (_multisample.resolveMultisampleFramebuffer) {
        _multisample.resolveMultisampleFramebuffer();
    } else {
        _multisample.blitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT,
                                     GL_NEAREST);
    }
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void HeadlessGLSurface::present() {
    resolve();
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
    resolve();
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
