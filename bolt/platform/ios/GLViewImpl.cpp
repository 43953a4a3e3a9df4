#include "bolt/platform/ios/GLViewImpl.h"

#include <new>

#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/BTDirectorCaller.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "sim/Device.h"
#include "sim/GLSurface.h"

namespace bolt {

namespace glview_impl_detail {
// Process-wide; once raised by the context attributes a format stays raised.
std::string pixelFormat = kEAGLColorFormatRGB565;
unsigned depthFormat = kDepthFormat16;
}  // namespace glview_impl_detail

void GLViewImpl::convertAttrs() {
    const GLContextAttrs attrs = getGLContextAttrs();
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8) {
        glview_impl_detail::pixelFormat = kEAGLColorFormatRGBA8;
    }
    if (attrs.depthBits == 24 && attrs.stencilBits == 8)
        glview_impl_detail::depthFormat = kDepthFormat24Stencil8;
}

const std::string& GLViewImpl::getPixelFormat() {
    return glview_impl_detail::pixelFormat;
}

unsigned GLViewImpl::getDepthFormat() {
    return glview_impl_detail::depthFormat;
}

GLViewImpl* GLViewImpl::createWithEAGLView(BTEAGLView* eaglView) {
    auto* view = new (std::nothrow) GLViewImpl();
    if (view && view->initWithEAGLView(eaglView)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

GLViewImpl* GLViewImpl::create(const std::string& viewName) {
    auto* view = new (std::nothrow) GLViewImpl();
    if (view && view->initWithFullScreen(viewName)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName) {
    return create(viewName);
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor) {
    auto* view = new (std::nothrow) GLViewImpl();
    if (view && view->initWithRect(viewName, rect, frameZoomFactor)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

GLViewImpl::~GLViewImpl() {
    if (_eaglview) _eaglview->release();
    _eaglview = nullptr;
}

// A view keeps the native view it was made with: taking another would leave the first (and its GL
// surface) to nobody, while the director may still draw in its context.
bool GLViewImpl::refusesSecondInit() const {
    if (!_eaglview) return false;
    printLog("GLViewImpl: the view is already initialised");
    return true;
}

bool GLViewImpl::initWithEAGLView(BTEAGLView* eaglView) {
    if (!eaglView) {
        printLog("GLViewImpl: no native view given");
        return false;
    }
    if (refusesSecondInit()) return false;
    installDirectorHooks();
    eaglView->retain();
    _eaglview = eaglView;
    _screenSize = Size(static_cast<float>(eaglView->getWidth()), static_cast<float>(eaglView->getHeight()));
    _designResolutionSize = _screenSize;
    return true;
}

bool GLViewImpl::initWithFullScreen(const std::string& viewName) {
    const sim::DeviceConfig& device = sim::Device::config();
    return initWithRect(viewName, Rect(0, 0, device.screenWidth, device.screenHeight), 1.0f);
}

bool GLViewImpl::initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor) {
    if (refusesSecondInit()) return false;
    // No GL driver makes a drawable past this many pixels a side; a script's NaN or huge size would
    // otherwise reach the drawable's pixel count and an allocation of that size.
    constexpr float kLargestSide = 16384;
    if (!(rect.size.width >= 0 && rect.size.width <= kLargestSide && rect.size.height >= 0 &&
          rect.size.height <= kLargestSide)) {
        printLog("GLViewImpl: a %g x %g view cannot be made", rect.size.width, rect.size.height);
        return false;
    }
    convertAttrs();
    // Making the view's context makes it current. A view made while another draws (a script's,
    // mid-frame) must not take the frame's drawing away from it: the current context is restored.
    sim::GLSurface* current = sim::GLSurface::current();
    BTEAGLView* eaglView = BTEAGLView::viewWithFrame(
        rect, glview_impl_detail::pixelFormat, glview_impl_detail::depthFormat, false, nullptr, false, 0);
    if (current && sim::GLSurface::current() != current) current->makeCurrent();
    if (!eaglView) return false;
    eaglView->setMultipleTouchEnabled(true);
    return initWithEAGLView(eaglView);
}

void GLViewImpl::end() {
    // The director's last step, which hands its view over first: a view the director still draws
    // with is not ended (nor freed) under it.
    Director* director = Director::peekInstance();
    if (director && director->getOpenGLView() == this) {
        printLog("GLView::end: the director still draws with this view; Director::end ends both");
        return;
    }
    // The fingers on this view will never lift here.
    cancelTouchesInProgress();
    BTDirectorCaller::destroy();
    if (_eaglview) _eaglview->removeFromSuperview();
    release();
}

void GLViewImpl::swapBuffers() {
    if (_eaglview) _eaglview->swapBuffers();
}

void GLViewImpl::setIMEKeyboardState(bool open) {
    if (!_eaglview) return;
    if (open) {
        _eaglview->becomeFirstResponder();
    } else {
        _eaglview->resignFirstResponder();
    }
}

void GLViewImpl::pollEvents() {
    if (_eaglview) _eaglview->surfaceView().pollEvents();
}

bool GLViewImpl::setContentScaleFactor(float contentScaleFactor) {
    // The same range the director takes: an infinite or huge factor scales every size and pixel
    // box of the view out of any number a pixel count can hold.
    if (!isUsableContentScaleFactor(contentScaleFactor)) {
        printLog("GLViewImpl::setContentScaleFactor: %g is no scale from 0 to %g pixels per point",
                 static_cast<double>(contentScaleFactor), static_cast<double>(kMaxContentScaleFactor));
        return false;
    }
    _scaleX = _scaleY = contentScaleFactor;
    if (_eaglview) _eaglview->setNeedsLayout();
    return true;
}

float GLViewImpl::getContentScaleFactor() const {
    return _eaglview ? _eaglview->contentScaleFactor() : 1.0f;
}

}  // namespace bolt
