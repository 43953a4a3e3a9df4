/*
 * Shows web pages over the game's device view and decides which of them may talk back to the game.
 * Load calls first run setupWebView, which makes the web view on demand and tries again to attach
 * it if no device view existed earlier. Navigation then comes back through the delegate methods:
 * shouldStartLoad diverts requests carrying the bridge scheme to onJsCallback after mayCallGame
 * has approved the current page, and passes other requests to shouldStartLoading. The path and
 * host checks rest on the helpers in web_view_wrapper_detail, which answer no when anything cannot
 * be resolved.
 */
#include "bolt/ui/platform/WebViewWrapper.h"

#include <cctype>
#include <filesystem>
#include <iterator>
#include <new>
#include <system_error>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/UserDefault.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/ui/platform/NativeViewFrame.h"
#include "sim/Paths.h"

namespace bolt {
namespace experimental {
namespace ui {

// Named rather than anonymous: unity builds put several files into one unit.
namespace web_view_wrapper_detail {

std::string lowercase(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 127 become where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// True when the path, with its links and "." and ".." resolved (the part that does not exist yet
// is resolved by its text), lies inside the bundle folder or is that folder.
bool isInsideBundle(const std::string& path) {
    // A relative path is refused, since resolving it could depend on the working directory.
    if (path.empty() || path[0] != '/') return false;
    std::error_code failed;
    const std::filesystem::path bundle =
        std::filesystem::weakly_canonical(UIWebViewWrapper::resourcePath(), failed);
    // An empty bundle path has no segments, so the loop below would compare nothing and accept
    // every path.
    if (failed || bundle.empty()) return false;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, failed);
    if (failed) return false;
    // Compared segment by segment, so that "/bundle-other" is not taken for inside "/bundle".
    auto inside = resolved.begin();
    // With the bundle at "/a/App", the path "/a/App/../x" has become "/a/x" by now, so the third
    // segments "App" and "x" differ and the answer is false.
    for (auto part = bundle.begin(); part != bundle.end(); ++part, ++inside) {
        if (part->empty() && std::next(part) == bundle.end()) break;  // a trailing separator
        if (inside == resolved.end() || *inside != *part) return false;
    }
    return true;
}

// A local page: a file URL, or (what a base URL without a scheme makes) an absolute path.
bool isLocalPage(const sim::URL& url) {
    if (url.isFileURL()) return url.host().empty() || lowercase(url.host()) == "localhost";
    return url.scheme().empty() && url.absoluteString()[0] == '/';
}

bool isWebScheme(const sim::URL& url) {
    const std::string scheme = lowercase(url.scheme());
    return (scheme == "http" || scheme == "https") && !url.host().empty();
}

// Entries are compared as whole names: "a.com" in the setting does not admit "m.a.com". Without
// settings or a host the answer is no.
bool isAllowedHost(const std::string& host) {
    UserDefault* defaults = UserDefault::getInstance();
    if (!defaults || host.empty()) return false;
    const std::string allowed =
        lowercase(defaults->getStringForKey(UIWebViewWrapper::kAllowedHostsSetting, ""));
    const std::string wanted = lowercase(host);
    size_t start = 0;
    while (start < allowed.size()) {
        // For "a.com, b.org" the comma at 5 ends "a.com"; the blank at 6 then gives an empty
        // entry, which is skipped; from 7 no separator is left, so "b.org" runs to the end.
        const size_t end = allowed.find_first_of(", \t", start);
        const std::string entry =
            allowed.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!entry.empty() && entry == wanted) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace web_view_wrapper_detail

UIWebViewWrapper* UIWebViewWrapper::webViewWrapper() {
    auto* wrapper = new (std::nothrow) UIWebViewWrapper();
    if (wrapper) wrapper->autorelease();
    return wrapper;
}

UIWebViewWrapper::~UIWebViewWrapper() {
    if (_uiWebView) {
        // The delegate goes first, so that taking the view down cannot call into a wrapper being
        // destroyed. The device view is released only after the web view has left it.
        _uiWebView->setDelegate(nullptr);
        _uiWebView->removeFromSuperview();
    }
    if (_hostView) _hostView->release();
    _jsScheme.clear();
}

void UIWebViewWrapper::setupWebView() {
    if (!_uiWebView) {
        _uiWebView = std::make_unique<sim::WebView>();
        _uiWebView->setDelegate(this);
        _uiWebView->setOpaque(false);
        _uiWebView->setBackgroundColor(sim::OverlayView::kClearColor);
    }
    if (_uiWebView->superview()) return;
    BTEAGLView* device = bolt::ui::detail::deviceView();
    // The web view is kept unattached here; the next setupWebView call gets past the superview
    // test and tries again.
    if (!device) return;
    // Retained before the old one is released: both may be the same object, and the other order
    // could free it.
    device->retain();
    if (_hostView) _hostView->release();
    _hostView = device;
    _uiWebView->addToSurfaceView(device->surfaceView());
}

void UIWebViewWrapper::setVisible(bool visible) {
    if (_uiWebView) _uiWebView->setHidden(!visible);
}

void UIWebViewWrapper::setFrame(float x, float y, float width, float height) {
    if (!_uiWebView) setupWebView();
    // The comparison is exact, so even the smallest change is passed on, while repeated placement
    // at the same spot costs nothing.
    const sim::ViewRect& current = _uiWebView->frame();
    const sim::ViewRect wanted{x, y, width, height};
    if (current.x == wanted.x && current.y == wanted.y && current.width == wanted.width &&
        current.height == wanted.height)
        return;
    _uiWebView->setFrame(wanted);
}

void UIWebViewWrapper::setJavascriptInterfaceScheme(const std::string& scheme) {
    _jsScheme = scheme;
}

std::string UIWebViewWrapper::resourcePath() {
    std::string path = sim::Paths::bundle();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string UIWebViewWrapper::fixBaseURL(const std::string& baseURL) {
    // With the bundle at "/App", "my pages" gives "/App/my%20pages/", and an empty base gives
    // "/App/" because the final slash is added only where it is missing.
    std::string fixed = !baseURL.empty() && baseURL[0] == '/' ? baseURL : resourcePath() + "/" + baseURL;
    std::string escaped;
    for (char c : fixed) {
        if (c == ' ') {
            escaped += "%20";
        } else {
            escaped += c;
        }
    }
    if (escaped.empty() || escaped.back() != '/') escaped += '/';
    return escaped;
}

void UIWebViewWrapper::loadHTMLString(const std::string& html, const std::string& baseURL) {
    // Made here too, so that a page given before the first placement is shown.
    setupWebView();
    // The fixed base has no scheme, which is why isLocalPage also accepts absolute paths: pages
    // given as text can then pass mayCallGame.
    _uiWebView->loadHTMLString(html, sim::URL::fromString(fixBaseURL(baseURL)));
}

void UIWebViewWrapper::loadData(const std::string& bytes, const std::string& mimeType,
                                const std::string& textEncodingName, const std::string& baseURL) {
    setupWebView();
    _uiWebView->loadData(bytes, mimeType, textEncodingName, sim::URL::fromString(fixBaseURL(baseURL)));
}

void UIWebViewWrapper::loadUrl(const std::string& url) {
    setupWebView();
    const std::optional<sim::URL> parsed = sim::URL::fromString(url);
    if (!parsed || !mayLoad(*parsed)) {
        // The address itself is not logged: it may carry a token.
        BOLT_LOG_WARN("WebView: loadURL accepts only http and https URLs and file URLs inside the bundle");
        return;
    }
    _uiWebView->loadRequest(*parsed);
}

void UIWebViewWrapper::loadFile(const std::string& fullPath) {
    setupWebView();
    const std::optional<sim::URL> url = sim::URL::fileURLWithPath(fullPath);
    if (!url) {
        BOLT_LOG_WARN("WebView: loadFile found no file to load");
        return;
    }
    _uiWebView->loadRequest(*url);
}

void UIWebViewWrapper::stopLoading() {
    if (_uiWebView) _uiWebView->stopLoading();
}

void UIWebViewWrapper::reload() {
    if (_uiWebView) _uiWebView->reload();
}

void UIWebViewWrapper::goBack() {
    if (_uiWebView) _uiWebView->goBack();
}

void UIWebViewWrapper::goForward() {
    if (_uiWebView) _uiWebView->goForward();
}

bool UIWebViewWrapper::canGoBack() const {
    return _uiWebView && _uiWebView->canGoBack();
}

bool UIWebViewWrapper::canGoForward() const {
    return _uiWebView && _uiWebView->canGoForward();
}

void UIWebViewWrapper::evaluateJS(const std::string& script) {
    setupWebView();
    _uiWebView->stringByEvaluatingJavaScriptFromString(script);
}

void UIWebViewWrapper::setScalesPageToFit(bool scales) {
    if (_uiWebView) _uiWebView->setScalesPageToFit(scales);
}

bool UIWebViewWrapper::mayLoad(const sim::URL& url) {
    if (web_view_wrapper_detail::isWebScheme(url)) return true;
    // The file test is needed beside isLocalPage, which would also let an address without a scheme
    // through.
    return url.isFileURL() && web_view_wrapper_detail::isLocalPage(url) &&
           web_view_wrapper_detail::isInsideBundle(url.path());
}

// Judges the page being shown, not the address it asks for. A local page is decided by its folder
// alone and never falls back to the host list; a file URL naming another host fails both branches.
bool UIWebViewWrapper::mayCallGame(const std::optional<sim::URL>& page) {
    if (!page) return false;
    if (web_view_wrapper_detail::isLocalPage(*page))
        return web_view_wrapper_detail::isInsideBundle(page->path());
    return web_view_wrapper_detail::isWebScheme(*page) &&
           web_view_wrapper_detail::isAllowedHost(page->host());
}

void UIWebViewWrapper::holdDuringCallback() {
    // The pair leaves the count unchanged once the pool drains, so every delegate method can call
    // this first without a matching release.
    retain();
    autorelease();
}

bool UIWebViewWrapper::shouldStartLoad(sim::WebView& view, const sim::URL& request,
                                       sim::WebNavigationType type) {
    holdDuringCallback();
    // The empty test keeps the bridge off until a scheme is set; otherwise a request without a
    // scheme would equal the empty string and be swallowed.
    if (!_jsScheme.empty() && request.scheme() == _jsScheme) {
        // The page stays where it is either way; only a page we trust reaches the game.
        if (!mayCallGame(view.request())) {
            BOLT_LOG_WARN(
                "WebView: a page that is neither in the bundle nor on an allowed host tried to call "
                "the game");
            return false;
        }
        // Called through a copy, because the callback may replace or clear the member while it
        // runs. The other delegate methods do the same.
        if (URLCallback callback = onJsCallback) callback(request.absoluteString());
        return false;
    }
    // The game's answer decides the navigation; with no callback set, the page loads.
    if (ShouldStartLoading callback = shouldStartLoading) return callback(request.absoluteString());
    return true;
}

void UIWebViewWrapper::didFinishLoad(sim::WebView& view) {
    holdDuringCallback();
    if (URLCallback callback = didFinishLoading) {
        // A view without a request still reports the finish, with an empty address.
        callback(view.request() ? view.request()->absoluteString() : std::string());
    }
}

void UIWebViewWrapper::didFailLoad(sim::WebView& view, const sim::WebError& error) {
    holdDuringCallback();
    // The callback takes only an address, so a failure that names none is not reported.
    if (!error.failingURLString) return;
    if (URLCallback callback = didFailLoading) callback(*error.failingURLString);
}

}  // namespace ui
}  // namespace experimental
}  // namespace bolt
