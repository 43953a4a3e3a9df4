// An on-screen GL surface: an X11 window with an EGL window surface, for running the game by hand.

#include <GLES2/gl2.h>

#include <cstring>

#include "sim/GLSurfaceEGL.h"
#include "sim/WindowInput.h"

// Xlib last: it defines macros (None, Bool, Status) that other headers do not expect.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace sim {
namespace egl_detail {

namespace x11_detail {
// Xlib reports errors asynchronously and its default handler ends the process; while the window
// is being made, errors are recorded instead so that create() can fail cleanly.
thread_local int recordedErrorCode = 0;
// Runs inside whichever Xlib call reads the error, and a later error overwrites an earlier one.
// Xlib ignores the return value.
int recordError(Display*, XErrorEvent* event) {
    recordedErrorCode = event->error_code;
    return 0;
}
// The handler is process-wide but the recorded code is per thread, so the requests, failed() and
// the destructor belong on one thread.
class ScopedErrorTrap {
public:
    explicit ScopedErrorTrap(Display* display) : _display(display) {
        recordedErrorCode = 0;
        _previous = XSetErrorHandler(recordError);
    }
    ~ScopedErrorTrap() {
        // Errors of requests still in flight must arrive while recordError is installed; after the
        // swap they would go to the previous handler, which by default exits.
        XSync(_display, False);
        XSetErrorHandler(_previous);
    }
    // Waits for the server to answer everything sent so far. The code is not cleared, so a second
    // call also reports errors seen by the first.
    bool failed() {
        XSync(_display, False);
        return recordedErrorCode != 0;
    }

private:
    Display* _display;
    int (*_previous)(Display*, XErrorEvent*) = nullptr;
};
}  // namespace x11_detail

// Opens its own X connection, picks an EGL config, then builds a window whose visual matches it.
// Each present() swaps and then drains the event queue, which is how outside size changes reach
// width() and height().
class X11GLSurface final : public EGLSurfaceBase {
public:
    explicit X11GLSurface(const GLSurfaceConfig& config) : EGLSurfaceBase(config) {}
    ~X11GLSurface() override;

    bool init(std::string* error);

    void present() override;
    // Framebuffer 0 is the EGL window surface itself, so no framebuffer object or resolve is
    // involved.
    unsigned defaultFramebuffer() const override { return 0; }
    int width() const override { return _width; }
    int height() const override { return _height; }
    bool resize(int width, int height) override;
    bool isWindow() const override { return true; }
    unsigned long nativeWindowHandle() const override { return _window; }
    std::vector<uint8_t> readPixels() override;

private:
    bool createWindow(EGLConfig eglConfig, std::string* error);
    void processEvents();

    Display* _xDisplay = nullptr;
    Window _window = 0;
    Colormap _colormap = 0;
    Atom _wmDeleteWindow = 0;
    // The last known window size: first the configured one, then whatever resize() or a
    // ConfigureNotify stores.
    int _width = 0;
    int _height = 0;
};

X11GLSurface::~X11GLSurface() {
    // EGL lets go of the window and the connection before they are destroyed.
    destroyEGL();
    // A handle that is still zero means init() stopped before reaching that step. The connection
    // goes last because the other calls need it.
    if (_xDisplay) {
        if (_window) XDestroyWindow(_xDisplay, _window);
        if (_colormap) XFreeColormap(_xDisplay, _colormap);
        XCloseDisplay(_xDisplay);
    }
}

bool X11GLSurface::init(std::string* error) {
    _xDisplay = XOpenDisplay(nullptr);
    if (!_xDisplay) {
        if (error) *error = "cannot open the X display (is DISPLAY set?)";
        return false;
    }
    pinSoftwareDriver();
    EGLDisplay display = acquireDisplay(EGL_PLATFORM_X11_EXT, _xDisplay, error);
    if (display == EGL_NO_DISPLAY) return false;
    // Stored at once so that destroyEGL() can release the display if a later step fails.
    _display = display;

    EGLConfig eglConfig = nullptr;
    if (!chooseConfig(display, _config, EGL_WINDOW_BIT, true, &eglConfig, error)) return false;
    if (!initContext(display, eglConfig, error)) return false;
    // The config must come first, since it dictates the window's visual.
    if (!createWindow(eglConfig, error)) return false;
    if (!makeCurrent()) {
        if (error) *error = "eglMakeCurrent failed: " + eglErrorText(eglGetError());
        return false;
    }
    loadExtensionFunctions();
    glViewport(0, 0, _width, _height);
    return true;
}

bool X11GLSurface::createWindow(EGLConfig eglConfig, std::string* error) {
    EGLint visualId = 0;
    eglGetConfigAttrib(_display, eglConfig, EGL_NATIVE_VISUAL_ID, &visualId);
    XVisualInfo wanted;
    std::memset(&wanted, 0, sizeof wanted);
    wanted.visualid = static_cast<VisualID>(visualId);
    int count = 0;
    // Matches on the visual ID alone; the first match also tells which screen, and so which root
    // window, to use.
    XVisualInfo* visual = XGetVisualInfo(_xDisplay, VisualIDMask, &wanted, &count);
    if (!visual || count < 1) {
        if (visual) XFree(visual);
        if (error) *error = "no X visual for the EGL config";
        return false;
    }

    x11_detail::ScopedErrorTrap trap(_xDisplay);
    const Window root = RootWindow(_xDisplay, visual->screen);
    _colormap = XCreateColormap(_xDisplay, root, visual->visual, AllocNone);
    XSetWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    attributes.colormap = _colormap;
    attributes.background_pixel = 0;
    // Needed with the colormap when the visual differs from the root's: the defaults copy from the
    // parent and the server would answer BadMatch.
    attributes.border_pixel = 0;
    // StructureNotifyMask is what delivers the ConfigureNotify events processEvents() relies on.
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    _window =
        XCreateWindow(_xDisplay, root, 0, 0, static_cast<unsigned>(_config.width),
                      static_cast<unsigned>(_config.height), 0, visual->depth, InputOutput, visual->visual,
                      CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    XFree(visual);
    // Xlib picks the window ID on the client side, so it is non-zero even if the server refuses
    // the window; only the round trip in failed() tells.
    if (trap.failed() || !_window) {
        if (error) *error = "cannot create the X window";
        return false;
    }
    XStoreName(_xDisplay, _window, _config.title.c_str());
    // Without this the window manager's close button kills the connection and the process with it;
    // with it the close comes as a message and the run ends normally.
    _wmDeleteWindow = XInternAtom(_xDisplay, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(_xDisplay, _window, &_wmDeleteWindow, 1);
    XMapWindow(_xDisplay, _window);
    if (trap.failed()) {
        if (error) *error = "cannot map the X window";
        return false;
    }

    auto createPlatformWindowSurface = reinterpret_cast<PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC>(
        eglGetProcAddress("eglCreatePlatformWindowSurfaceEXT"));
    if (createPlatformWindowSurface) {
        // The X11 platform takes a pointer to the Window.
        _surface = createPlatformWindowSurface(_display, eglConfig, &_window, nullptr);
    } else {
        // The older entry point takes the Window by value, not by pointer.
        _surface =
            eglCreateWindowSurface(_display, eglConfig, static_cast<EGLNativeWindowType>(_window), nullptr);
    }
    if (_surface == EGL_NO_SURFACE) {
        if (error) *error = "cannot create the EGL window surface: " + eglErrorText(eglGetError());
        return false;
    }
    _width = _config.width;
    _height = _config.height;
    return true;
}

void X11GLSurface::processEvents() {
    // Drained every frame so the queue does not grow; a window manager's resize and close are
    // taken up here.
    while (XPending(_xDisplay) > 0) {
        XEvent event;
        XNextEvent(_xDisplay, &event);
        // Only the size is recorded, not the GL viewport. With several resizes queued, the last
        // one wins.
        if (event.type == ConfigureNotify && event.xconfigure.window == _window) {
            _width = event.xconfigure.width;
            _height = event.xconfigure.height;
        } else if (event.type == ClientMessage && event.xclient.window == _window &&
                   event.xclient.format == 32 &&
                   static_cast<Atom>(event.xclient.data.l[0]) == _wmDeleteWindow) {
            // The window stays open here; it is destroyed only with the surface.
            WindowInput::requestClose();
        }
    }
}

void X11GLSurface::present() {
    eglSwapBuffers(_display, _surface);
    processEvents();
}

// The requested size is stored straight away; if the window manager grants another, its
// ConfigureNotify corrects it in a later present().
bool X11GLSurface::resize(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    x11_detail::ScopedErrorTrap trap(_xDisplay);
    XResizeWindow(_xDisplay, _window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (trap.failed()) return false;
    _width = width;
    _height = height;
    return true;
}

// Call it before present(): EGL does not guarantee the back buffer's contents after a swap unless
// the surface preserves them.
std::vector<uint8_t> X11GLSurface::readPixels() {
    if (!makeCurrent()) return {};
    std::vector<uint8_t> pixels(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) * 4);
    GLint framebuffer = 0, packAlignment = 4;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Rows must be tightly packed to fit the vector. With an alignment of 8, a 3-pixel row of 12
    // bytes would be padded to 16 and the read would run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    flipRows(pixels, _width, _height);
    return pixels;
}

std::unique_ptr<GLSurface> createWindowSurface(const GLSurfaceConfig& config, std::string* error) {
    auto surface = std::make_unique<X11GLSurface>(config);
    // On failure the unique_ptr destroys the half-built surface, so init() needs no cleanup of its
    // own.
    if (!surface->init(error)) return nullptr;
    return surface;
}

}  // namespace egl_detail
}  // namespace sim
