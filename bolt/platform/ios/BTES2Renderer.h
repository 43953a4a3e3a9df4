#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/math/Geometry.h"

namespace sim {
class GLSurface;
class SurfaceView;
}  // namespace sim

namespace bolt {

// Colour formats of a view's drawable, by name.
inline constexpr const char* kEAGLColorFormatRGB565 = "EAGLColorFormat565";
inline constexpr const char* kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
// Renderer colour formats (GL_RGB565, GL_RGBA8_OES) and depth formats (GL_DEPTH_COMPONENT16,
// GL_DEPTH24_STENCIL8_OES).
inline constexpr unsigned kRendererFormatRGB565 = 0x8D62;
inline constexpr unsigned kRendererFormatRGBA8 = 0x8058;
inline constexpr unsigned kDepthFormat16 = 0x81A5;
inline constexpr unsigned kDepthFormat24Stencil8 = 0x88F0;

// The GL context and drawable of a surface view. The drawable is the device's GL surface: a
// headless framebuffer, or a window in a window session, sized from the view's layer in pixels.
// Main thread only.
class BTES2Renderer {
public:
    // With a share group the renderer draws through that surface's context, so GL objects made
    // there are usable here; otherwise it makes a surface of the layer's size with the requested
    // colour and depth bits. Null, with a log line, when no context can be made current.
    // With multisampling the drawable is asked for that many samples (clamped to the driver's
    // maximum); where the driver has no multisampling, the renderer logs why and draws without.
    static std::unique_ptr<BTES2Renderer> create(unsigned depthFormat, unsigned pixelFormat,
                                                 sim::GLSurface* sharegroup, bool multiSampling,
                                                 unsigned numberOfSamples, const sim::SurfaceView& layer);
    ~BTES2Renderer();
    BTES2Renderer(const BTES2Renderer&) = delete;
    BTES2Renderer& operator=(const BTES2Renderer&) = delete;

    // Sizes the drawable to the layer (bounds times content scale; a shared surface keeps its size);
    // answers whether the framebuffer is complete afterwards.
    bool resizeFromLayer(const sim::SurfaceView& layer);
    Size backingSize() const {
        return Size(static_cast<float>(_backingWidth), static_cast<float>(_backingHeight));
    }
    std::string description() const;

    sim::GLSurface* context() const { return _context; }
    // Whether the context is this renderer's own (made by it, ended with it), not a share group's.
    bool ownsContext() const { return _ownedSurface != nullptr; }
    // The framebuffer the engine draws into: the drawable's multisample framebuffer when
    // multisampling, which presenting resolves. The render buffers belong to the drawable itself,
    // so their names are 0.
    unsigned defaultFrameBuffer() const;
    unsigned colorRenderBuffer() const { return 0; }
    unsigned msaaFrameBuffer() const { return _multiSampling ? defaultFrameBuffer() : 0; }
    unsigned msaaColorBuffer() const { return 0; }

    unsigned pixelFormat() const { return _pixelFormat; }
    unsigned depthFormat() const { return _depthFormat; }
    bool multiSampling() const { return _multiSampling; }
    unsigned samplesToUse() const { return _samplesToUse; }

    // What a finished frame no longer needs before it is presented: the depth buffer, when there
    // is one, named as the drawable's framebuffer expects.
    std::vector<unsigned> attachmentsToDiscard() const;

private:
    BTES2Renderer() = default;

    std::unique_ptr<sim::GLSurface> _ownedSurface;
    sim::GLSurface* _context = nullptr;
    int _backingWidth = 0;
    int _backingHeight = 0;
    unsigned _samplesToUse = 0;
    unsigned _pixelFormat = kRendererFormatRGB565;
    unsigned _depthFormat = 0;
    bool _multiSampling = false;
};

// Logs a pending GL error as "OpenGL error 0x%04X in %s %d".
void printPendingGLError(const char* where, int line);

}  // namespace bolt
