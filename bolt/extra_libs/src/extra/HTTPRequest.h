#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"

typedef void CURL;
struct curl_mime;

namespace bolt {
namespace extra {

class HTTPRequest;

// Native completion of a request, called on the main thread.
class HTTPRequestDelegate {
public:
    virtual ~HTTPRequestDelegate() = default;
    virtual void onRequestFinished(HTTPRequest* request) = 0;  // final state completed
    virtual void onRequestFailed(HTTPRequest* request) = 0;    // any other final state
};

// One event for a script listener: "progress" (with the byte counts), "completed", "cancelled",
// "failed" or "unknown".
struct HTTPRequestEvent {
    const char* name;
    long long total;
    long long downloaded;
};

// One HTTP or HTTPS request through libcurl, run off the main thread; progress and the result are
// reported on the main thread, once per frame, to a script listener or a native delegate.
// Peers are verified (certificate chain and host name) and only http and https are followed.
//
// Transfers run on worker threads, one per running request, but never more than
// kMaxWorkerThreads at once: a request started beyond that waits for the next free worker, which
// takes it when its own transfer ends. A burst of requests therefore cannot exhaust the process's
// threads.
class HTTPRequest : public Ref {
public:
    enum State { kIdle = 0, kCleared = 1, kInProgress = 2, kCompleted = 3, kCancelled = 4, kFailed = 5 };
    enum Method { kGET = 0, kPOST = 1 };
    static constexpr int kMaxWorkerThreads = 16;
    // A response larger than this fails the transfer (libcurl's write error) instead of growing.
    static constexpr size_t kMaxResponseBytes = 64u * 1024u * 1024u;

    // How script listeners hear of events: installed by the script host, which owns the handler
    // ids. The request is passed as itself; the host pushes it as a "HTTPRequest".
    using ScriptSink = void (*)(int listener, HTTPRequest* request, const HTTPRequestEvent& event);
    static void setScriptSink(ScriptSink sink);

    // Autoreleased. `listener` is a script handler id (0 = none) the request releases when it goes.
    static HTTPRequest* createWithUrl(int listener, const std::string& url, int method = kGET);
    static HTTPRequest* createWithUrl(HTTPRequestDelegate* delegate, const std::string& url, int method = kGET);
    ~HTTPRequest() override;

    // The request side (URL, headers, POST values and data, form parts, cookie, encoding,
    // time-out) is fixed once the request is started: its worker reads it without a lock, so a
    // change after start is refused with a log line.
    void setRequestUrl(const std::string& url);
    std::string getRequestUrl() const;
    void addRequestHeader(const std::string& header);
    void addPOSTValue(const std::string& key, const std::string& value = "");
    // Replaces the POST values with these bytes; a length of 0 (or beyond the data) takes them all.
    void setPOSTData(const std::string& data, int length = 0);
    // False (and no part added) when the file is not a readable file of the writable folder or the
    // resource search paths.
    bool addFormFile(const std::string& name, const std::string& filePath,
                     const std::string& contentType = "application/octet-stream");
    void addFormContents(const std::string& name, const std::string& value);
    void setCookieString(const std::string& cookie = "");
    std::string getCookieString();
    void setAcceptEncoding(int encoding);
    void setTimeout(int seconds);
    // Starts the transfer once. A second start (Network's createHTTPRequest has already started
    // its request) is refused with a log line and answers false; the first transfer goes on.
    bool start();
    // Forgets the delegate; an idle or running request becomes cancelled, and its transfer is
    // aborted at libcurl's next progress call. The final event is then "cancelled".
    void cancel();
    int getState() const;
    int getResponseStatusCode();
    std::string getResponseHeadersString();
    std::string getResponseString();  // up to the first zero byte
    std::string getResponseData();    // every byte
    int getResponseDataLength();
    // Writes the response into a file of the writable folder (a relative name is taken inside it).
    // Answers the response length, or -1 when the name leads outside the writable folder or the
    // file cannot be written; an empty response writes nothing.
    int saveResponseData(const std::string& filePath);
    int getErrorCode();
    std::string getErrorMessage();

    void update(float dt);

    // The most worker threads that ran at once since the process started (for the benchmarks).
    static int peakWorkerThreads();

private:
    friend struct HTTPRequestWorkers;
    HTTPRequest(int listener, HTTPRequestDelegate* delegate, const std::string& url, int method);
    void perform();
    void finishOnMain();
    // False, after a log line naming `change`, once the request has been started.
    bool changeable(const char* change) const;

    std::string _url;
    HTTPRequestDelegate* _delegate = nullptr;
    int _listener = 0;
    std::atomic<int> _threadFlag{0};  // 0 not started, 1 worker running, 2 worker finished
    CURL* _curl = nullptr;
    curl_mime* _form = nullptr;
    std::atomic<int> _state{kIdle};
    bool _reported = false;
    std::map<std::string, std::string> _postValues;
    std::vector<std::string> _requestHeaders;
    std::string _postData;
    bool _hasPostData = false;

    // Written by the worker while it runs; read by the main thread under the lock.
    std::mutex _results;
    int _errorCode = 0;
    std::string _errorMessage;
    int _statusCode = 0;
    std::vector<std::string> _responseHeaders;
    std::vector<char> _response;  // always followed by a zero byte
    size_t _responseLength = 0;
    std::string _cookies;

    std::atomic<double> _downloadTotal{0};
    std::atomic<double> _downloaded{0};
    std::atomic<double> _uploadTotal{0};
    std::atomic<double> _uploaded{0};
};

}  // namespace extra
}  // namespace bolt
