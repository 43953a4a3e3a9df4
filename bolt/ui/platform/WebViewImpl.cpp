#include "bolt/ui/platform/WebViewImpl.h"

#include "bolt/scene/nodes/Node.h"
#include "bolt/ui/platform/NativeViewFrame.h"
#include "bolt/ui/platform/WebView.h"
#include "bolt/ui/platform/WebViewWrapper.h"

namespace bolt {
namespace experimental {
namespace ui {

WebViewImpl::WebViewImpl(WebView* webView) : _webView(webView) {
    _uiWebViewWrapper = UIWebViewWrapper::webViewWrapper();
    _uiWebViewWrapper->retain();
    // Each function holds the widget while its callback runs, until the end of the frame: a
    // callback may take the widget off the scene while the native view goes on after the call.
    _uiWebViewWrapper->shouldStartLoading = [this](const std::string& url) {
        WebView* owner = _webView;
        const WebView::ShouldStartLoadingCallback callback = owner->_onShouldStartLoading;
        if (!callback) return true;
        const WebView::CallbackGuard guard(owner, WebView::CallbackGuard::Release::AT_FRAME_END);
        return callback(owner, url);
    };
    auto forward = [this](WebView::WebViewCallback WebView::*member) {
        return [this, member](const std::string& url) {
            WebView* owner = _webView;
            const WebView::WebViewCallback callback = owner->*member;
            if (!callback) return;
            const WebView::CallbackGuard guard(owner, WebView::CallbackGuard::Release::AT_FRAME_END);
            callback(owner, url);
        };
    };
    _uiWebViewWrapper->didFinishLoading = forward(&WebView::_onDidFinishLoading);
    _uiWebViewWrapper->didFailLoading = forward(&WebView::_onDidFailLoading);
    _uiWebViewWrapper->onJsCallback = forward(&WebView::_onJSCallback);
}

WebViewImpl::~WebViewImpl() {
    // The wrapper may outlive us in an autorelease pool: it must not call back into a dead widget.
    _uiWebViewWrapper->shouldStartLoading = nullptr;
    _uiWebViewWrapper->didFinishLoading = nullptr;
    _uiWebViewWrapper->didFailLoading = nullptr;
    _uiWebViewWrapper->onJsCallback = nullptr;
    _uiWebViewWrapper->release();
}

void WebViewImpl::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!(flags & Node::FLAGS_TRANSFORM_DIRTY)) return;
    bolt::ui::detail::NativeViewFrame frame;
    if (!bolt::ui::detail::nativeViewFrame(*_webView, &frame)) return;
    _uiWebViewWrapper->setFrame(frame.x, frame.y, frame.width, frame.height);
}

void WebViewImpl::setVisible(bool visible) {
    _uiWebViewWrapper->setVisible(visible);
}

}  // namespace ui
}  // namespace experimental
}  // namespace bolt
