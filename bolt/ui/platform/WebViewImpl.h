#pragma once

#include <cstdint>

#include "bolt/foundation/math/Mat4.h"

namespace bolt {

class Renderer;

namespace experimental {
namespace ui {

class UIWebViewWrapper;
class WebView;

// The engine side of a web view widget: it retains the native wrapper, turns the wrapper's four
// functions into the widget's callbacks and keeps the native view over the widget.
class WebViewImpl {
public:
    explicit WebViewImpl(WebView* webView);
    virtual ~WebViewImpl();
    WebViewImpl(const WebViewImpl&) = delete;
    WebViewImpl& operator=(const WebViewImpl&) = delete;

    // Places the native view over the widget when the transform changed.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void setVisible(bool visible);

    UIWebViewWrapper* wrapper() const { return _uiWebViewWrapper; }

private:
    UIWebViewWrapper* _uiWebViewWrapper = nullptr;  // retained
    WebView* _webView = nullptr;                    // the owner, not retained
};

}  // namespace ui
}  // namespace experimental
}  // namespace bolt
