#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bolt/foundation/Ref.h"
#include "sim/WebView.h"

namespace bolt {

class BTEAGLView;

namespace experimental {
namespace ui {

// The native side of the web view widget: it owns the platform's web view, lays it over the
// game's device view on first use, forwards the widget's requests and is the web view's
// delegate, turning its questions and reports into four functions. Reference counted; the widget's
// implementation retains it. Main thread only.
//
// The page's bridge to the game (navigations to the JavaScript interface scheme) is answered only
// for pages shown from the bundle or from a host the game allows in the setting
// "bolt.webview.allowed_hosts" (host names separated by commas or blanks, any letter case); a page
// from anywhere else cannot call the game. loadUrl accepts only http and https URLs and file URLs
// inside the bundle.
class UIWebViewWrapper : public Ref, private sim::WebViewDelegate {
public:
    using ShouldStartLoading = std::function<bool(const std::string& url)>;
    using URLCallback = std::function<void(const std::string& url)>;

    static constexpr const char* kAllowedHostsSetting = "bolt.webview.allowed_hosts";

    // A new autoreleased wrapper.
    static UIWebViewWrapper* webViewWrapper();
    // Clears the delegate, takes the web view off the device view and forgets the scheme.
    ~UIWebViewWrapper() override;

    // The platform's web view, or null until first use.
    sim::WebView* uiWebView() const { return _uiWebView.get(); }
    const std::string& jsScheme() const { return _jsScheme; }

    ShouldStartLoading shouldStartLoading;
    URLCallback didFinishLoading;
    URLCallback didFailLoading;
    URLCallback onJsCallback;

    // Makes the web view when there is none (not opaque, clear background) and puts it on the
    // director's device view when it is on none.
    void setupWebView();
    void setVisible(bool visible);
    // Points of the device view; the frame is assigned only when it changes.
    void setFrame(float x, float y, float width, float height);
    void setJavascriptInterfaceScheme(const std::string& scheme);
    // A relative base URL is taken inside the bundle's resource folder (see fixBaseURL).
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void loadUrl(const std::string& url);
    void loadFile(const std::string& fullPath);
    void loadData(const std::string& bytes, const std::string& mimeType, const std::string& textEncodingName,
                  const std::string& baseURL);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    void evaluateJS(const std::string& script);
    void setScalesPageToFit(bool scales);

    // An absolute base path is kept, a relative one goes after the bundle's resource path and "/";
    // blanks become "%20" and the result ends with "/".
    static std::string fixBaseURL(const std::string& baseURL);
    // The bundle's resource folder, without a final "/".
    static std::string resourcePath();
    // Whether a page at this URL may call the game / loadUrl may show it.
    static bool mayCallGame(const std::optional<sim::URL>& page);
    static bool mayLoad(const sim::URL& url);

protected:
    UIWebViewWrapper() = default;

private:
    bool shouldStartLoad(sim::WebView& view, const sim::URL& request, sim::WebNavigationType type) override;
    void didFinishLoad(sim::WebView& view) override;
    void didFailLoad(sim::WebView& view, const sim::WebError& error) override;
    // Keeps this wrapper (and its web view) alive until the end of the frame: a callback may drop
    // the widget that holds it while the web view is still reporting.
    void holdDuringCallback();

    std::unique_ptr<sim::WebView> _uiWebView;
    BTEAGLView* _hostView = nullptr;  // retained while the web view is on it
    std::string _jsScheme;
};

}  // namespace ui
}  // namespace experimental
}  // namespace bolt
