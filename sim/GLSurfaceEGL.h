#pragma once

// What the headless and the window surfaces share: one EGL display, an ES 2.0 context on it and
// the extension entry points. Private to sim; the engine sees only GLSurface.

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/GLSurface.h"

namespace sim {
namespace egl_detail {

// Text for an EGL error code, for error messages.
std::string eglErrorText(EGLint error);

// Whether `name` appears as a whole word in a space-separated extension list.
bool hasExtensionToken(const char* list, const char* name);

// The EGL display for a platform, initialised. Displays are shared process-wide (EGL hands out one
// handle per platform and native display), so they are counted; a display on a native connection
// is terminated by its last user, the surfaceless one stays up for the run.
EGLDisplay acquireDisplay(EGLenum platform, void* nativeDisplay, std::string* error);
void releaseDisplay(EGLDisplay display);
// Keeps the GL driver loaded for the run by bringing up the surfaceless display once, so that
// terminating a window's display does not unload it.
void pinSoftwareDriver();

// An RGBA config with an ES 2.0 renderable type; `surfaceType` 0 accepts any surface type. With
// buffers and more than one sample asked for, a multisampled config is preferred and a plain one
// taken when there is none.
bool chooseConfig(EGLDisplay display, const GLSurfaceConfig& config, EGLint surfaceType, bool wantBuffers,
                  EGLConfig* chosen, std::string* error);

// The engine's extension entry points of the current context, minus what the config turns off.
GLExtensionFunctions loadExtensions(const GLSurfaceConfig& config);

// The EGL part of a surface: display, context and (for windows and pbuffers) the EGL surface.
class EGLSurfaceBase : public GLSurface {
public:
    ~EGLSurfaceBase() override;
    bool makeCurrent() override;
    const GLExtensionFunctions& extensions() const override { return _extensions; }
    // The samples of the EGL config (a window's own multisampling).
    int samples() const override;
    std::string multisampleUnavailableReason() const override;

protected:
    explicit EGLSurfaceBase(const GLSurfaceConfig& config) : _config(config) {}
    // Takes over a display acquired with acquireDisplay.
    bool initContext(EGLDisplay display, EGLConfig eglConfig, std::string* error);
    // Releases the context, the EGL surface and the display; idempotent. Subclasses whose native
    // resources must outlive EGL's call it first in their destructor.
    void destroyEGL();
    // Run after the context is current for the first time.
    void loadExtensionFunctions() { _extensions = loadExtensions(_config); }

    GLSurfaceConfig _config;
    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLContext _context = EGL_NO_CONTEXT;
    EGLSurface _surface = EGL_NO_SURFACE;
    EGLConfig _eglConfig = nullptr;
    GLExtensionFunctions _extensions;
};

// GL reads rows bottom-up; callers of readPixels want them from the top.
void flipRows(std::vector<uint8_t>& rgba, int width, int height);

// Records which surface is current on this thread.
void setCurrentSurface(GLSurface* surface);

std::unique_ptr<GLSurface> createHeadlessSurface(const GLSurfaceConfig& config, std::string* error);
std::unique_ptr<GLSurface> createWindowSurface(const GLSurfaceConfig& config, std::string* error);

}  // namespace egl_detail
}  // namespace sim
