#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// What an application asks of its GL surface: size in pixels and the bits of each buffer.
struct GLSurfaceConfig {
    int width = 960;
    int height = 640;
    bool window = false;  // a real X11 window; otherwise headless (no display needed)
    std::string title = "Mirbolt";
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8;
    int depthBits = 24, stencilBits = 8;
    // Samples per pixel for multisampled (anti-aliased) drawing; 0 or 1 draws without. Clamped to
    // what the driver offers; see GLSurface::samples for what was granted.
    int samples = 0;
    // Tests turn the GL ES extensions off to exercise the engine's fallbacks.
    bool disableVertexArrayObjects = false;
    bool disableMapBuffer = false;
};

// The OES extension entry points the engine uses; null where the driver (or the config) lacks them.
struct GLExtensionFunctions {
    void (*genVertexArrays)(int n, unsigned* arrays) = nullptr;
    void (*bindVertexArray)(unsigned array) = nullptr;
    void (*deleteVertexArrays)(int n, const unsigned* arrays) = nullptr;
    void* (*mapBuffer)(unsigned target, unsigned access) = nullptr;
    unsigned char (*unmapBuffer)(unsigned target) = nullptr;
    bool hasVertexArrayObjects() const { return genVertexArrays && bindVertexArray && deleteVertexArrays; }
    bool hasMapBuffer() const { return mapBuffer && unmapBuffer; }
};

// An OpenGL ES 2.0 context with somewhere to draw: headless through Mesa's surfaceless platform
// and a framebuffer object, or an X11 window. The device's CAEAGLLayer + EAGLContext stand-in.
class GLSurface {
public:
    // The new surface is current on the calling thread. Null, with `error` set, when no context
    // can be made.
    static std::unique_ptr<GLSurface> create(const GLSurfaceConfig& config, std::string* error = nullptr);
    virtual ~GLSurface() = default;

    virtual bool makeCurrent() = 0;
    // Window: swap buffers. Headless: finish, the frame stays readable.
    virtual void present() = 0;
    // The framebuffer the engine draws into by default (0 for a window).
    virtual unsigned defaultFramebuffer() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Resizes the drawable (headless: reallocates the framebuffer's storage).
    virtual bool resize(int width, int height) = 0;
    virtual bool isWindow() const = 0;
    // The X11 window id of a window surface, for input read on another connection; 0 when headless.
    virtual unsigned long nativeWindowHandle() const { return 0; }
    virtual const GLExtensionFunctions& extensions() const = 0;

    // Samples per pixel of the drawable: 0 when it is not multisampled. A multisampled headless
    // drawable is a multisample framebuffer resolved into a plain one by present() and readPixels().
    // A multisampled window is one of the driver's multisampled configs: the window shows the
    // resolved frame, but Mesa's read-back of it gives one sample per pixel.
    virtual int samples() const { return 0; }
    // Why multisampling was asked for and not granted; empty otherwise.
    virtual std::string multisampleUnavailableReason() const { return {}; }

    // The current contents of the default framebuffer as RGBA8, rows from top to bottom (resolved
    // first when multisampled).
    virtual std::vector<uint8_t> readPixels() = 0;

    // The current surface of this thread, or null.
    static GLSurface* current();

    // This surface's number, never given to another surface of the process: what is kept per GL
    // context is kept under it (a later surface may reuse this one's address).
    uint64_t serial() const { return _serial; }

protected:
    GLSurface();

private:
    const uint64_t _serial;
};

// One pixel of a readPixels() result, for tests.
struct RGBA {
    uint8_t r, g, b, a;
};
inline RGBA pixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

}  // namespace sim
