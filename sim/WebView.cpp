/*
 * Navigation is simulated here without a browser engine: load calls, reloads, history moves and
 * followed links all go through one gate, which asks the delegate and then updates the current
 * page, the loading flag and the history. The page's outcome arrives separately through the finish
 * and fail calls, which act only while the loading flag is set.
 */
#include "sim/WebView.h"

namespace sim {

WebView::WebView() : OverlayView("UIWebView") {}

bool WebView::navigate(const std::optional<URL>& url, WebNavigationType type, bool addToHistory) {
    // A load without a URL (HTML without a base) shows a blank page and asks no one.
    if (url && _delegate && !_delegate->shouldStartLoad(*this, *url, type)) return false;
    _request = url;
    _loading = true;
    // A new entry drops everything ahead of the current position: with A, B, C and index 1,
    // loading D leaves A, B, D and index 2. The initial index of -1 makes the first entry index 0.
    if (addToHistory && url) {
        _history.resize(static_cast<size_t>(_historyIndex + 1));
        _history.push_back(*url);
        _historyIndex = static_cast<int>(_history.size()) - 1;
    }
    if (_delegate) _delegate->didStartLoad(*this);
    return true;
}

void WebView::loadRequest(const URL& url) {
    // Recorded before the delegate is asked, so a refused load is in the list too.
    _loads.push_back({Load::Kind::Request, url.absoluteString(), {}, {}, {}});
    navigate(url, WebNavigationType::Other, true);
}

void WebView::loadHTMLString(const std::string& html, const std::optional<URL>& baseURL) {
    _loads.push_back({Load::Kind::HTMLString, baseURL ? baseURL->absoluteString() : std::string(), html,
                      "text/html", "utf-8"});
    navigate(baseURL, WebNavigationType::Other, false);
}

void WebView::loadData(const std::string& bytes, const std::string& mimeType,
                       const std::string& textEncodingName, const std::optional<URL>& baseURL) {
    _loads.push_back({Load::Kind::Data, baseURL ? baseURL->absoluteString() : std::string(), bytes, mimeType,
                      textEncodingName});
    navigate(baseURL, WebNavigationType::Other, false);
}

void WebView::reload() {
    // After a page without a URL there is no request to repeat, so nothing happens.
    if (_request) navigate(_request, WebNavigationType::Reload, false);
}

void WebView::goBack() {
    if (!canGoBack()) return;
    // The index moves only once the delegate has agreed; a refusal keeps the position. The entry
    // left behind stays available to goForward().
    if (navigate(_history[static_cast<size_t>(_historyIndex - 1)], WebNavigationType::BackForward, false))
        --_historyIndex;
}

void WebView::goForward() {
    if (!canGoForward()) return;
    if (navigate(_history[static_cast<size_t>(_historyIndex + 1)], WebNavigationType::BackForward, false))
        ++_historyIndex;
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    _scripts.push_back(script);
    return std::string();
}

bool WebView::followLink(const std::string& url, WebNavigationType type) {
    const std::optional<URL> parsed = URL::fromString(url);
    if (!parsed) return false;
    return navigate(parsed, type, true);
}

void WebView::finishLoading() {
    if (!_loading) return;
    // Cleared before the delegate is told, so a load it starts from the callback keeps its own
    // loading flag.
    _loading = false;
    if (_delegate) _delegate->didFinishLoad(*this);
}

void WebView::failLoading(const WebError& error) {
    if (!_loading) return;
    _loading = false;
    if (_delegate) _delegate->didFailLoad(*this, error);
}

}  // namespace sim
