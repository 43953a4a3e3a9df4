/*
 * Forwards loading, navigation and script calls to the native wrapper, which is reached through
 * WebViewImpl, and holds the page callbacks. Events travel the other way: functions that
 * WebViewImpl installs on the wrapper look up the matching callback field when an event arrives.
 * Drawing and visibility go to both the Widget base and WebViewImpl, which passes them on to the
 * native view.
 */
#include "bolt/ui/platform/WebView.h"

#include <new>

#include "bolt/foundation/FileUtils.h"
#include "bolt/ui/platform/WebViewImpl.h"
#include "bolt/ui/platform/WebViewWrapper.h"

namespace bolt {
namespace experimental {
namespace ui {

WebView* WebView::create() {
    auto* webView = new (std::nothrow) WebView();
    if (webView && webView->init()) {
        webView->autorelease();
        return webView;
    }
    delete webView;
    return nullptr;
}

// WebViewImpl keeps this pointer without retaining the widget, which avoids an ownership cycle
// since the widget owns it.
WebView::WebView() : _impl(std::make_unique<WebViewImpl>(this)) {}

// WebViewImpl is incomplete in the header, so its deletion has to be compiled here. Its destructor
// clears the wrapper's functions, as the wrapper can outlive the widget.
WebView::~WebView() = default;

UIWebViewWrapper* WebView::nativeWrapper() const {
    return _impl->wrapper();
}

void WebView::setJavascriptInterfaceScheme(const std::string& scheme) {
    _impl->wrapper()->setJavascriptInterfaceScheme(scheme);
}

void WebView::loadHTMLString(const std::string& string, const std::string& baseURL) {
    _impl->wrapper()->loadHTMLString(string, baseURL);
}

void WebView::loadURL(const std::string& url) {
    _impl->wrapper()->loadUrl(url);
}

void WebView::loadFile(const std::string& fileName) {
    // The name is resolved to a full path here, while loadURL hands its text on unchanged.
    _impl->wrapper()->loadFile(FileUtils::getInstance()->fullPathForFilename(fileName));
}

void WebView::stopLoading() {
    _impl->wrapper()->stopLoading();
}

void WebView::reload() {
    _impl->wrapper()->reload();
}

bool WebView::canGoBack() {
    return _impl->wrapper()->canGoBack();
}

bool WebView::canGoForward() {
    return _impl->wrapper()->canGoForward();
}

void WebView::goBack() {
    _impl->wrapper()->goBack();
}

void WebView::goForward() {
    _impl->wrapper()->goForward();
}

void WebView::evaluateJS(const std::string& js) {
    _impl->wrapper()->evaluateJS(js);
}

void WebView::setScalesPageToFit(bool scalesPageToFit) {
    _impl->wrapper()->setScalesPageToFit(scalesPageToFit);
}

void WebView::setOnShouldStartLoading(const ShouldStartLoadingCallback& callback) {
    // Replacing a callback from inside itself is allowed for, because WebViewImpl runs a copy of
    // the field.
    _onShouldStartLoading = callback;
}

void WebView::setOnDidFinishLoading(const WebViewCallback& callback) {
    _onDidFinishLoading = callback;
}

void WebView::setOnDidFailLoading(const WebViewCallback& callback) {
    _onDidFailLoading = callback;
}

void WebView::setOnJSCallback(const WebViewCallback& callback) {
    _onJSCallback = callback;
}

void WebView::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Widget::draw(renderer, transform, flags);
    // Moves the native view only when flags mark the transform as changed. Unlike the video
    // player, it passes the frame on in fractions of a point.
    _impl->draw(renderer, transform, flags);
}

void WebView::setVisible(bool visible) {
    Widget::setVisible(visible);
    _impl->setVisible(visible);
}

bolt::ui::Widget* WebView::createCloneInstance() {
    return WebView::create();
}

// Copies the callbacks only: the page, the interface scheme and the scaling choice stay behind, so
// a clone needs its own load call. The copied callbacks receive the clone as sender.
void WebView::copyOwnProperties(bolt::ui::Widget* model) {
    auto* webView = dynamic_cast<WebView*>(model);
    if (!webView) return;
    _onShouldStartLoading = webView->_onShouldStartLoading;
    _onDidFinishLoading = webView->_onDidFinishLoading;
    _onDidFailLoading = webView->_onDidFailLoading;
    _onJSCallback = webView->_onJSCallback;
}

}  // namespace ui
}  // namespace experimental
}  // namespace bolt
