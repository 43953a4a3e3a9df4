/*
 * Holds what EGL-backed surfaces share: the current surface of each thread, surface serials, use
 * counts of EGL displays, config selection, and the base class that owns a context. A surface is
 * built by acquiring a display, choosing a config on it, creating the context with initContext and
 * then binding it with makeCurrent; loadExtensions needs that binding because it queries GL.
 * destroyEGL undoes this in reverse and gives the display back last. Displays are counted because
 * several surfaces can share one handle, and terminating it would affect them all.
 * GLSurface::create checks the size and picks the window or headless kind.
 */
#include "sim/GLSurfaceEGL.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

namespace sim {
namespace egl_detail {

namespace surface_state {
// Per thread because EGL's current context is per thread as well. It has to follow eglMakeCurrent,
// so makeCurrent() and destroyEGL() update both.
thread_local GLSurface* currentSurface = nullptr;
std::atomic<uint64_t> nextSerial{0};

// Bookkeeping for one EGL display. EGL hands out the same handle for the same platform and native
// display, and eglTerminate does not count its callers, so the number of users is kept here.
struct DisplayUse {
    int users = 0;
    bool initialized = false;
    // Terminated when its last surface goes: it lives on a native display that is closed afterwards.
    bool terminateWhenUnused = true;
};
std::mutex& displayMutex() {
    static std::mutex mutex;
    return mutex;
}
// Read and changed with displayMutex() held. Being a local static, the map is built on first use
// and does not depend on initialization order between source files.
std::map<EGLDisplay, DisplayUse>& displayUses() {
    static std::map<EGLDisplay, DisplayUse> uses;
    return uses;
}
}  // namespace surface_state

// Only records the pointer and makes no EGL call; the context must already have been bound, as in
// makeCurrent().
void setCurrentSurface(GLSurface* surface) {
    surface_state::currentSurface = surface;
}

// Takes the code as an argument because eglGetError() clears the thread's error when read: callers
// fetch it once, right after the failing call. A code without a case here is printed in
// hexadecimal, so 0x3100 reads "EGL error 0x3100".
std::string eglErrorText(EGLint error) {
    switch (error) {
        case EGL_SUCCESS:
            return "EGL_SUCCESS";
        case EGL_NOT_INITIALIZED:
            return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS:
            return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC:
            return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE:
            return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG:
            return "EGL_BAD_CONFIG";
        case EGL_BAD_CONTEXT:
            return "EGL_BAD_CONTEXT";
        case EGL_BAD_CURRENT_SURFACE:
            return "EGL_BAD_CURRENT_SURFACE";
        case EGL_BAD_DISPLAY:
            return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH:
            return "EGL_BAD_MATCH";
        case EGL_BAD_NATIVE_PIXMAP:
            return "EGL_BAD_NATIVE_PIXMAP";
        case EGL_BAD_NATIVE_WINDOW:
            return "EGL_BAD_NATIVE_WINDOW";
        case EGL_BAD_PARAMETER:
            return "EGL_BAD_PARAMETER";
        case EGL_BAD_SURFACE:
            return "EGL_BAD_SURFACE";
        case EGL_CONTEXT_LOST:
            return "EGL_CONTEXT_LOST";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "EGL error 0x%04X", static_cast<unsigned>(error));
            return text;
        }
    }
}

// Looks for a whole word in a space-separated list. A bare strstr() would find "EGL_EXT_platform"
// inside "EGL_EXT_platform_base"; here the '_' after the match fails endsWord and the search goes
// on. A null list counts as having no extensions.
bool hasExtensionToken(const char* list, const char* name) {
    if (!list || !name || !*name) return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        // The test against the list's start comes first so that p[-1] is not read before the
        // string.
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == '\0' || p[length] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}

// Returns an initialized display and counts the caller as a user, or EGL_NO_DISPLAY with nothing
// counted. Each success must be paired with one releaseDisplay().
EGLDisplay acquireDisplay(EGLenum platform, void* nativeDisplay, std::string* error) {
    // Querying without a display gives the client extensions, or null where EGL cannot list them.
    // The list is checked before the entry point is fetched because eglGetProcAddress may return a
    // non-null pointer even for an unsupported function.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtensionToken(clientExtensions, "EGL_EXT_platform_base")) {
        if (error) *error = "EGL has no EGL_EXT_platform_base";
        return EGL_NO_DISPLAY;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        if (error) *error = "eglGetPlatformDisplayEXT is missing";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(platform, nativeDisplay, nullptr);
    if (display == EGL_NO_DISPLAY) {
        if (error) *error = "no EGL display for the platform: " + eglErrorText(eglGetError());
        return EGL_NO_DISPLAY;
    }
    // Held through initialization and counting, so a release on another thread cannot terminate
    // the display in between.
    std::lock_guard<std::mutex> lock(surface_state::displayMutex());
    // Creates an entry on first sight of the display, which is why a failed eglInitialize erases
    // it again. A surfaceless display that dropped to 0 users is still listed as initialized and
    // is reused without another eglInitialize.
    surface_state::DisplayUse& use = surface_state::displayUses()[display];
    if (!use.initialized) {
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor)) {
            surface_state::displayUses().erase(display);
            if (error) *error = "eglInitialize failed: " + eglErrorText(eglGetError());
            return EGL_NO_DISPLAY;
        }
        use.initialized = true;
        // The surfaceless display needs no native connection and stays up for the whole run:
        // tearing the software driver down and up again for every surface is slow, and its
        // unload leaves allocations behind.
        use.terminateWhenUnused = platform != EGL_PLATFORM_SURFACELESS_MESA;
    }
    ++use.users;
    return display;
}

// Tolerates EGL_NO_DISPLAY and displays that are not listed. With two surfaces on one window
// display, the first release takes the count from 2 to 1 and does nothing more, and the second
// reaches 0, erases the entry and terminates. A surfaceless display keeps its entry at 0.
void releaseDisplay(EGLDisplay display) {
    if (display == EGL_NO_DISPLAY) return;
    std::lock_guard<std::mutex> lock(surface_state::displayMutex());
    auto it = surface_state::displayUses().find(display);
    if (it == surface_state::displayUses().end()) return;
    if (--it->second.users == 0 && it->second.terminateWhenUnused) {
        surface_state::displayUses().erase(it);
        eglTerminate(display);
    }
}

// Takes one use of the surfaceless display that is not given back, so the display stays
// initialized. The local static runs the lambda once even with several threads calling; a failure
// is ignored and not tried again.
void pinSoftwareDriver() {
    static const bool pinned = [] {
        std::string ignored;
        return acquireDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, &ignored) != EGL_NO_DISPLAY;
    }();
    (void)pinned;
}

bool chooseConfig(EGLDisplay display, const GLSurfaceConfig& config, EGLint surfaceType, bool wantBuffers,
                  EGLConfig* chosen, std::string* error) {
    // Headless surfaces draw into their own framebuffer object, so the config needs no buffers.
    const int depth = wantBuffers ? config.depthBits : 0;
    const int stencil = wantBuffers ? config.stencilBits : 0;
    // EGL treats the buffer sizes as minimums, so the chosen config may have more bits than asked.
    // EGL_SURFACE_TYPE is always listed, since leaving it out would make EGL require window
    // support; a surfaceType of 0 becomes EGL_DONT_CARE.
    EGLint attributes[] = {EGL_RENDERABLE_TYPE,
                           EGL_OPENGL_ES2_BIT,
                           EGL_COLOR_BUFFER_TYPE,
                           EGL_RGB_BUFFER,
                           EGL_RED_SIZE,
                           config.redBits,
                           EGL_GREEN_SIZE,
                           config.greenBits,
                           EGL_BLUE_SIZE,
                           config.blueBits,
                           EGL_ALPHA_SIZE,
                           wantBuffers ? config.alphaBits : 0,
                           EGL_DEPTH_SIZE,
                           depth,
                           EGL_STENCIL_SIZE,
                           stencil,
                           EGL_SURFACE_TYPE,
                           surfaceType == 0 ? EGL_DONT_CARE : surfaceType,
                           EGL_NONE};
    EGLint count = 0;
    if (wantBuffers && config.samples > 1) {
        // Copies the list without its closing EGL_NONE, adds the sample requirements and closes it
        // again; anything after an EGL_NONE would be ignored.
        std::vector<EGLint> multisampled(std::begin(attributes), std::end(attributes) - 1);
        multisampled.insert(multisampled.end(),
                            {EGL_SAMPLE_BUFFERS, 1, EGL_SAMPLES, config.samples, EGL_NONE});
        // If no config offers at least that many samples, the plain list below is tried instead.
        // Missing multisampling is therefore not an error here, and samples() shows what was
        // obtained.
        if (eglChooseConfig(display, multisampled.data(), chosen, 1, &count) && count >= 1) return true;
        count = 0;
    }
    if (!eglChooseConfig(display, attributes, chosen, 1, &count) || count < 1) {
        if (error) *error = "no EGL config for OpenGL ES 2.0 with the requested buffers";
        return false;
    }
    return true;
}

// Requires a current context, because glGetString() answers for the one bound to this thread. A
// disabled or missing extension leaves its pointers null, so callers see both cases alike.
GLExtensionFunctions loadExtensions(const GLSurfaceConfig& config) {
    GLExtensionFunctions functions;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // GL's own types are these exact C types (GLsizei int, GLuint/GLenum unsigned, GLboolean unsigned char).
    if (!config.disableVertexArrayObjects && hasExtensionToken(extensions, "GL_OES_vertex_array_object")) {
        functions.genVertexArrays =
            reinterpret_cast<void (*)(int, unsigned*)>(eglGetProcAddress("glGenVertexArraysOES"));
        functions.bindVertexArray =
            reinterpret_cast<void (*)(unsigned)>(eglGetProcAddress("glBindVertexArrayOES"));
        functions.deleteVertexArrays =
            reinterpret_cast<void (*)(int, const unsigned*)>(eglGetProcAddress("glDeleteVertexArraysOES"));
        // All or nothing: if one of the three entry points is missing the others are cleared too,
        // so testing a single pointer cannot mislead.
        if (!functions.hasVertexArrayObjects()) {
            functions.genVertexArrays = nullptr;
            functions.bindVertexArray = nullptr;
            functions.deleteVertexArrays = nullptr;
        }
    }
    if (!config.disableMapBuffer && hasExtensionToken(extensions, "GL_OES_mapbuffer")) {
        functions.mapBuffer =
            reinterpret_cast<void* (*)(unsigned, unsigned)>(eglGetProcAddress("glMapBufferOES"));
        functions.unmapBuffer =
            reinterpret_cast<unsigned char (*)(unsigned)>(eglGetProcAddress("glUnmapBufferOES"));
        if (!functions.hasMapBuffer()) {
            functions.mapBuffer = nullptr;
            functions.unmapBuffer = nullptr;
        }
    }
    return functions;
}

// Turns an image upside down in place, since GL reads rows from the bottom up while readPixels()
// promises top to bottom. With 5 rows it swaps 0 with 4 and 1 with 3 and leaves row 2. A buffer
// shorter than width * height * 4 bytes is left unchanged.
void flipRows(std::vector<uint8_t>& rgba, int width, int height) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    if (rgba.size() < rowBytes * static_cast<std::size_t>(height)) return;
    std::vector<uint8_t> row(rowBytes);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = rgba.data() + static_cast<std::size_t>(top) * rowBytes;
        uint8_t* b = rgba.data() + static_cast<std::size_t>(bottom) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

// Does nothing to EGL if destroyEGL() has already run, because that resets the handles.
EGLSurfaceBase::~EGLSurfaceBase() {
    destroyEGL();
}

// Also cleans up after a partly failed setup: each handle is tested, and the display reference is
// returned even if no context was made. Resetting the handles makes a second call release nothing.
void EGLSurfaceBase::destroyEGL() {
    if (_display != EGL_NO_DISPLAY) {
        // Unbound first, because EGL postpones destroying a context that is still current.
        if (eglGetCurrentContext() == _context) {
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        if (_surface != EGL_NO_SURFACE) eglDestroySurface(_display, _surface);
        if (_context != EGL_NO_CONTEXT) eglDestroyContext(_display, _context);
        // Comes after the surface and context are destroyed, as it may terminate the display those
        // calls need.
        releaseDisplay(_display);
        _display = EGL_NO_DISPLAY;
        _context = EGL_NO_CONTEXT;
        _surface = EGL_NO_SURFACE;
    }
    // Outside the display test, and compared with `this`, so another surface that is current on
    // this thread stays so.
    if (surface_state::currentSurface == this) surface_state::currentSurface = nullptr;
}

// Reads the count from the chosen config, not from the request. A count of 4 is returned as 4; 0,
// 1, a failed query or a released display all give 0.
int EGLSurfaceBase::samples() const {
    EGLint samples = 0;
    if (_display == EGL_NO_DISPLAY || !_eglConfig ||
        !eglGetConfigAttrib(_display, _eglConfig, EGL_SAMPLES, &samples) || samples < 2)
        return 0;
    return samples;
}

std::string EGLSurfaceBase::multisampleUnavailableReason() const {
    // A request of 0 or 1 samples asked for no multisampling, so there is nothing to explain.
    if (_config.samples < 2 || samples() >= 2) return {};
    return "no EGL config with sample buffers for this surface";
}

// Takes over the caller's display reference. The handle is stored before anything can fail, so
// destroyEGL() releases it on the error paths as well.
bool EGLSurfaceBase::initContext(EGLDisplay display, EGLConfig eglConfig, std::string* error) {
    _display = display;
    _eglConfig = eglConfig;
    // The bound API is per-thread state that decides which kind of context eglCreateContext()
    // makes, so it has to be set first.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        if (error) *error = "eglBindAPI(EGL_OPENGL_ES_API) failed: " + eglErrorText(eglGetError());
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // No share context is passed, so textures, buffers and other GL objects of one surface are not
    // usable in another.
    _context = eglCreateContext(display, eglConfig, EGL_NO_CONTEXT, contextAttributes);
    if (_context == EGL_NO_CONTEXT) {
        if (error) *error = "eglCreateContext failed: " + eglErrorText(eglGetError());
        return false;
    }
    return true;
}

bool EGLSurfaceBase::makeCurrent() {
    // The recorded pointer changes only after EGL accepts the switch, so after a failure current()
    // still names the earlier surface. _surface may be EGL_NO_SURFACE, in which case the context
    // is bound without one.
    if (!eglMakeCurrent(_display, _surface, _surface, _context)) return false;
    setCurrentSurface(this);
    return true;
}

}  // namespace egl_detail

std::unique_ptr<GLSurface> GLSurface::create(const GLSurfaceConfig& config, std::string* error) {
    // Checked ahead of both kinds of surface, so neither is asked for a zero or negative size.
    if (config.width <= 0 || config.height <= 0) {
        if (error) *error = "GL surface size must be positive";
        return nullptr;
    }
    return config.window ? egl_detail::createWindowSurface(config, error)
                         : egl_detail::createHeadlessSurface(config, error);
}

// fetch_add returns the value before the addition, so the first surface gets 1 and 0 is not handed
// out. The atomic step keeps surfaces created on different threads from sharing a number.
GLSurface::GLSurface() : _serial(egl_detail::surface_state::nextSerial.fetch_add(1) + 1) {}

GLSurface* GLSurface::current() {
    return egl_detail::surface_state::currentSurface;
}

}  // namespace sim
