/*
 * Provides the GL context and drawable a view draws through, and keeps the drawable fitted to the
 * view's layer. create borrows a shared surface or makes its own, makes the context current and
 * settles how much multisampling there really is; resizeFromLayer then adjusts the drawable and
 * records the backing size the view reads. One context pointer serves both cases, and whether the
 * surface is owned decides if it may be resized. Both calls leave the drawable's framebuffer bound
 * when they succeed.
 */
#include "bolt/platform/ios/BTES2Renderer.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/GL.h"
#include "sim/GLSurface.h"
#include "sim/SurfaceView.h"

namespace bolt {

namespace es2_renderer_detail {
// The layer's drawable size: whole points times the content scale, truncated (a size no int holds
// is clamped; the view refuses such sizes before it gets here).
int pixels(double points, double scale) {
    // For 375.5 points at scale 3 this is 375 * 3 = 1125.
    return clampToInteger<int>(std::trunc(points) * scale);
}
}  // namespace es2_renderer_detail

void printPendingGLError(const char* where, int line) {
    // Reading the error also clears it, so an old error is not blamed on a later call. The line is
    // a label from the caller and is printed as given.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) printLog("OpenGL error 0x%04X in %s %d\n", error, where, line);
}

std::unique_ptr<BTES2Renderer> BTES2Renderer::create(unsigned depthFormat, unsigned pixelFormat,
                                                     sim::GLSurface* sharegroup, bool multiSampling,
                                                     unsigned numberOfSamples,
                                                     const sim::SurfaceView& layer) {
    // Held by a smart pointer from the start, so each early return below frees the half-built
    // renderer.
    std::unique_ptr<BTES2Renderer> renderer(new BTES2Renderer());
    if (sharegroup) {
        // A shared surface keeps its own size and buffers: the configuration below is not applied
        // to it. The pointer is borrowed, so the owner must keep the surface alive.
        renderer->_context = sharegroup;
    } else {
        sim::GLSurfaceConfig config;
        const double scale = layer.contentScaleFactor();
        // A layer with no size yet still gets a drawable of 1 x 1, which a later resize can grow.
        config.width = std::max(1, es2_renderer_detail::pixels(layer.bounds().width, scale));
        config.height = std::max(1, es2_renderer_detail::pixels(layer.bounds().height, scale));
        config.window = sim::SurfaceView::isWindowed();
        // For any other format the configuration's default colour bits stay.
        if (pixelFormat == kRendererFormatRGB565) {
            config.redBits = 5;
            config.greenBits = 6;
            config.blueBits = 5;
            config.alphaBits = 0;
        }
        // An unknown depth format counts as none, with 0 bits for depth and stencil.
        config.depthBits = depthFormat == kDepthFormat24Stencil8 ? 24
                           : depthFormat == kDepthFormat16       ? 16
                                                                 : 0;
        config.stencilBits = depthFormat == kDepthFormat24Stencil8 ? 8 : 0;
        // The drawable clamps the count to the driver's maximum.
        config.samples = multiSampling ? static_cast<int>(std::min(numberOfSamples, 64u)) : 0;
        std::string error;
        renderer->_ownedSurface = sim::GLSurface::create(config, &error);
        if (!renderer->_ownedSurface) {
            printLog("BTES2Renderer: no GL context: %s", error.c_str());
            return nullptr;
        }
        renderer->_context = renderer->_ownedSurface.get();
    }
    // The GL calls below act on the current context, so this has to succeed first.
    if (!renderer->_context->makeCurrent()) {
        printLog("BTES2Renderer: the GL context cannot be made current");
        return nullptr;
    }

    renderer->_depthFormat = depthFormat;
    renderer->_pixelFormat = pixelFormat;
    // Multisampling is the drawable's: a multisample framebuffer resolved when it is presented.
    const int samples = renderer->_context->samples();
    // Both the request and the drawable must agree: 4 samples asked for and 4 given count as
    // multisampling, while 1 or 0 given records false and 0 samples. A multisampled shared
    // drawable also records false when none was asked for.
    renderer->_multiSampling = multiSampling && samples > 1;
    renderer->_samplesToUse = renderer->_multiSampling ? static_cast<unsigned>(samples) : 0;
    if (multiSampling && !renderer->_multiSampling) {
        // The surface's own reason comes first; the fallbacks apply only when it names none. Going
        // without multisampling is not an error.
        std::string reason = renderer->_context->multisampleUnavailableReason();
        if (reason.empty())
            reason = numberOfSamples < 2 ? "fewer than two samples asked for" : "shared drawable";
        printLog("BTES2Renderer: multisampling (%u samples) is not available here (%s); drawing without it",
                 numberOfSamples, reason.c_str());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, renderer->_context->defaultFramebuffer());
    printPendingGLError(
        "-[BTES2Renderer "
        "initWithDepthFormat:withPixelFormat:withSharegroup:withMultiSampling:withNumberOfSamples:]",
        96);
    return renderer;
}

BTES2Renderer::~BTES2Renderer() = default;

unsigned BTES2Renderer::defaultFrameBuffer() const {
    return _context ? _context->defaultFramebuffer() : 0;
}

// Returns whether the framebuffer is complete, not whether the size changed.
bool BTES2Renderer::resizeFromLayer(const sim::SurfaceView& layer) {
    if (!_context || !_context->makeCurrent()) return false;
    const double scale = layer.contentScaleFactor();
    // An empty layer leaves the drawable at its last size, and an unchanged size skips the resize,
    // so repeated layouts cost little.
    const int width = es2_renderer_detail::pixels(layer.bounds().width, scale);
    const int height = es2_renderer_detail::pixels(layer.bounds().height, scale);
    // A shared surface belongs to its owner: it is drawn into as it is.
    if (_ownedSurface && width > 0 && height > 0 &&
        (width != _context->width() || height != _context->height())) {
        if (!_context->resize(width, height)) {
            printLog("BTES2Renderer: cannot size the drawable to %d x %d", width, height);
        }
    }
    // Read back from the surface and not taken from the request, so a failed resize or a shared
    // surface still reports its true size.
    _backingWidth = _context->width();
    _backingHeight = _context->height();
    printPendingGLError("-[BTES2Renderer resizeFromLayer:]", 146);

    // The status check looks at the bound framebuffer, so the drawable's own is bound first.
    glBindFramebuffer(GL_FRAMEBUFFER, _context->defaultFramebuffer());
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    printPendingGLError("-[BTES2Renderer resizeFromLayer:]", 172);
    return complete;
}

std::string BTES2Renderer::description() const {
    char text[128];
    // The output is cut to fit the buffer, and the address is padded to at least eight hex digits.
    std::snprintf(text, sizeof text, "<BTES2Renderer = %08" PRIxPTR " | size = %dx%d>",
                  reinterpret_cast<uintptr_t>(this), _backingWidth, _backingHeight);
    return text;
}

std::vector<unsigned> BTES2Renderer::attachmentsToDiscard() const {
    // With no depth format there is nothing to discard, and swapBuffers skips the step on an empty
    // list.
    if (!_depthFormat) return {};
    // A window's own framebuffer (name 0) names its buffers differently from a framebuffer object.
    return {defaultFrameBuffer() == 0 ? static_cast<unsigned>(GL_DEPTH_EXT)
                                      : static_cast<unsigned>(GL_DEPTH_ATTACHMENT)};
}

}  // namespace bolt
