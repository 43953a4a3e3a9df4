#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bolt/ui/widgets/Widget.h"

namespace bolt {
namespace experimental {
namespace ui {

class UIWebViewWrapper;
class WebViewImpl;

// Web content shown over the game: a widget that draws nothing itself and keeps a native web view
// over its rectangle. It loads pages from URLs, HTML text and files, navigates, runs scripts in the
// page and reports page loading to its callbacks. A page calls the game by navigating to a URL of
// the JavaScript interface scheme (which only pages from the bundle or from hosts the game allows
// may do; see UIWebViewWrapper); the game answers through evaluateJS. Main thread only.
class WebView : public bolt::ui::Widget {
public:
    using ShouldStartLoadingCallback = std::function<bool(WebView* sender, const std::string& url)>;
    using WebViewCallback = std::function<void(WebView* sender, const std::string& url)>;

    static WebView* create();
    ~WebView() override;

    void setJavascriptInterfaceScheme(const std::string& scheme);
    void loadHTMLString(const std::string& string, const std::string& baseURL);
    // Only http and https URLs and file URLs inside the bundle are loaded.
    void loadURL(const std::string& url);
    // The file is looked up through the search paths.
    void loadFile(const std::string& fileName);
    void stopLoading();
    void reload();
    bool canGoBack();
    bool canGoForward();
    void goBack();
    void goForward();
    void evaluateJS(const std::string& js);
    void setScalesPageToFit(bool scalesPageToFit);

    // Asked before each navigation; without it every navigation proceeds.
    void setOnShouldStartLoading(const ShouldStartLoadingCallback& callback);
    void setOnDidFinishLoading(const WebViewCallback& callback);
    void setOnDidFailLoading(const WebViewCallback& callback);
    // Receives the whole URL of each navigation to the JavaScript interface scheme.
    void setOnJSCallback(const WebViewCallback& callback);
    ShouldStartLoadingCallback getOnShouldStartLoading() const { return _onShouldStartLoading; }
    WebViewCallback getOnDidFinishLoading() const { return _onDidFinishLoading; }
    WebViewCallback getOnDidFailLoading() const { return _onDidFailLoading; }
    WebViewCallback getOnJSCallback() const { return _onJSCallback; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using bolt::ui::Widget::draw;
    void setVisible(bool visible) override;

    // The native side, for the platform layer and tests.
    UIWebViewWrapper* nativeWrapper() const;

protected:
    WebView();
    bolt::ui::Widget* createCloneInstance() override;
    void copyOwnProperties(bolt::ui::Widget* model) override;

private:
    friend class WebViewImpl;

    ShouldStartLoadingCallback _onShouldStartLoading;
    WebViewCallback _onDidFinishLoading;
    WebViewCallback _onDidFailLoading;
    WebViewCallback _onJSCallback;
    std::unique_ptr<WebViewImpl> _impl;
};

}  // namespace ui
}  // namespace experimental
}  // namespace bolt
