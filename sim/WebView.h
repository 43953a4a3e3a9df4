#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/OverlayView.h"
#include "sim/URL.h"

namespace sim {

class WebView;

// Why a page navigates, as the platform numbers it.
enum class WebNavigationType : int {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5
};

// A failed load: the error code and, when the platform knows it, the URL that failed (the
// "NSErrorFailingURLStringKey" of the error's user information).
struct WebError {
    int code = -1;
    std::optional<std::string> failingURLString;
};

// What a web view asks and tells its delegate; all on the main thread, synchronously.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool shouldStartLoad(WebView& view, const URL& request, WebNavigationType type) { return true; }
    virtual void didStartLoad(WebView& view) {}
    virtual void didFinishLoad(WebView& view) {}
    virtual void didFailLoad(WebView& view, const WebError& error) {}
};

// Our stand-in for the platform's web view, without a browser engine: it keeps the page it shows
// (the request of the last navigation its delegate let through), a back and forward history, and
// records every load, every script given to it and every frame, so that tests see what the game
// asked. Tests play the page's part: it follows a link, finishes or fails loading.
// Main thread only.
class WebView : public OverlayView {
public:
    // One thing the view was asked to show.
    struct Load {
        enum class Kind { Request, HTMLString, Data };
        Kind kind = Kind::Request;
        std::string url;      // the request's URL, or the base URL ("" when none)
        std::string content;  // the HTML or the bytes
        std::string mimeType;
        std::string textEncodingName;
    };

    WebView();

    void setDelegate(WebViewDelegate* delegate) { _delegate = delegate; }
    WebViewDelegate* delegate() const { return _delegate; }

    // Each asks the delegate first (navigation type Other); a load it refuses leaves the page as it was.
    void loadRequest(const URL& url);
    void loadHTMLString(const std::string& html, const std::optional<URL>& baseURL);
    void loadData(const std::string& bytes, const std::string& mimeType, const std::string& textEncodingName,
                  const std::optional<URL>& baseURL);

    // The page shown (or being loaded), or none before the first load.
    const std::optional<URL>& request() const { return _request; }
    bool isLoading() const { return _loading; }
    void stopLoading() { _loading = false; }
    void reload();
    bool canGoBack() const { return _historyIndex > 0; }
    bool canGoForward() const { return _historyIndex + 1 < static_cast<int>(_history.size()); }
    void goBack();
    void goForward();

    // Runs nothing: records the script and answers an empty string.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

    bool scalesPageToFit() const { return _scalesPageToFit; }
    void setScalesPageToFit(bool scales) { _scalesPageToFit = scales; }

    const std::vector<Load>& loads() const { return _loads; }
    const std::vector<std::string>& scripts() const { return _scripts; }

    // ---- the page's part, for tests and the client's console ----
    // The page navigates to a URL (a link, a script setting the location): the delegate decides;
    // false when it refused or the text is no URL.
    bool followLink(const std::string& url, WebNavigationType type = WebNavigationType::LinkClicked);
    // The page in progress finished loading / failed. Nothing happens while nothing loads.
    void finishLoading();
    void failLoading(const WebError& error);

private:
    // Asks the delegate; when allowed, the URL becomes the page being loaded.
    bool navigate(const std::optional<URL>& url, WebNavigationType type, bool addToHistory);

    WebViewDelegate* _delegate = nullptr;
    std::optional<URL> _request;
    bool _loading = false;
    std::vector<URL> _history;
    int _historyIndex = -1;
    bool _scalesPageToFit = false;
    std::vector<Load> _loads;
    std::vector<std::string> _scripts;
};

}  // namespace sim
