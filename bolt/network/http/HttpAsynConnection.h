#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bolt {
namespace network {

// What a transfer asks of one connection: method, URL, header fields, body and time-out.
struct HttpUrlRequest {
    std::string method;  // empty = the default method (GET)
    std::string url;
    // Header fields in the order first set; names compare without regard to letter case.
    std::vector<std::pair<std::string, std::string>> headerFields;
    std::vector<char> body;
    bool hasBody = false;
    int timeoutSeconds = 30;

    // Sets a field, replacing an earlier one of the same name (in any letter case).
    void setValueForHeaderField(const std::string& value, const std::string& name);
    // The value of a field, or null.
    const std::string* valueForHeaderField(const std::string& name) const;
    void removeHeaderField(const std::string& name);
};

// Runs one HTTP transfer and collects what the transfer thread reads afterwards: the finish flag, a
// connection error with its text, the status code and text of the final answer, its header fields
// and its body. Redirects are followed (at most kMaxRedirects); each new answer announcement (a
// redirect hop, an interim 1xx) empties the collected headers and body. The local cache is never
// used. Peers are verified; with sslFile set, the certificate "<sslFile>.der" found through
// FileUtils is the only trusted anchor.
class HttpAsynConnection {
public:
    static constexpr int kMaxRedirects = 16;

    void setSrcURL(const std::string& url) { _srcURL = url; }
    const std::string& getSrcURL() const { return _srcURL; }
    // Base name of a "der" certificate resource; empty = no pinning.
    // FileUtils looks it up, which only the main thread may do with a relative name: a transfer
    // thread is given the path found beforehand with setPinnedCertificatePath.
    void setSslFile(const std::string& name) { _sslFile = name; }
    const std::string& getSslFile() const { return _sslFile; }
    // The pinned certificate's file, already looked up; it takes the place of the lookup.
    void setPinnedCertificatePath(const std::string& path) { _pinnedPath = path; }
    // Called before each request of the transfer (the first and every redirect) with its URL;
    // answers the "Cookie" value to send, empty for none.
    void setCookieSource(std::function<std::string(const std::string& url)> source) {
        _cookieSource = std::move(source);
    }
    // Called with every Set-Cookie value received and the URL of the answer that carried it.
    void setCookieSink(std::function<void(const std::string& url, const std::string& value)> sink) {
        _cookieSink = std::move(sink);
    }

    // The largest body kept, in bytes (0: no limit). A longer answer, or one whose Content-Length
    // says it will be longer, fails the transfer; so does a body the memory cannot hold.
    void setMaxResponseSize(size_t bytes) { _maxResponseSize = bytes; }
    size_t getMaxResponseSize() const { return _maxResponseSize; }

    // Performs the request to the end on the calling thread; finish() is true afterwards.
    void startRequest(const HttpUrlRequest& request);

    bool isFinished() const { return _finish; }
    // Empty unless the connection failed.
    const std::string& getConnError() const { return _connError; }
    bool hasConnError() const { return _hasConnError; }
    long getResponseCode() const { return _responseCode; }
    const std::string& getStatusString() const { return _statusString; }
    // Non-empty ("Bad HTTP Response Code") when the status lies outside 200-299; informative only.
    const std::string& getResponseError() const { return _responseError; }
    // Fields of the final answer in the order received; repeated fields joined with ", ".
    const std::vector<std::pair<std::string, std::string>>& getResponseHeader() const {
        return _responseHeader;
    }
    const std::vector<char>& getResponseData() const { return _responseData; }
    // Hands the body over without a copy; the connection's is empty afterwards.
    std::vector<char> takeResponseData() { return std::move(_responseData); }
    // Number of body chunks received.
    long getDataTime() const { return _dataChunks; }
    // The URL of the final answer (after redirects).
    const std::string& getFinalURL() const { return _finalURL; }

    // The status text of a code: "OK" for 200, else the lower-case reason phrase ("not found",
    // "created"), or the text of its class for an unknown code ("server error").
    static std::string statusTextForCode(long code);

private:
    friend struct HttpAsynConnectionCallbacks;

    void didReceiveResponse(long code);
    void didReceiveHeaderLine(const std::string& line);
    bool refuseBody(const std::string& reason);
    // False (with the reason kept) when the body cannot be kept: the transfer is then cut.
    bool didReceiveHeader(const std::string& line);
    bool didReceiveData(const char* bytes, size_t length);
    void didFail(const std::string& text);

    std::string _srcURL;
    std::string _sslFile;
    std::string _pinnedPath;
    std::function<std::string(const std::string&)> _cookieSource;
    std::function<void(const std::string&, const std::string&)> _cookieSink;

    bool _finish = false;
    bool _hasConnError = false;
    std::string _connError;
    long _responseCode = 0;
    std::string _statusString;
    std::string _responseError;
    std::vector<std::pair<std::string, std::string>> _responseHeader;
    std::vector<char> _responseData;
    long _dataChunks = 0;
    size_t _maxResponseSize = 0;
    std::string _bodyRefusal;  // why the body was cut; empty while it is kept
    std::string _finalURL;
    std::string _currentURL;
};

}  // namespace network
}  // namespace bolt
