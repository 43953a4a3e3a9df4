/*
 * Runs HTTP transfers on a small set of worker threads and hands their outcome back to the main
 * thread. A request is set up on the main thread, start gives it to the workers, and perform then
 * owns the libcurl handle until it has copied the outcome into the fields guarded by _results. Two
 * atomics link the sides: _state says how the request ended, while _threadFlag says whether the
 * worker has let go of it. A per-frame update on the main thread watches _state, sends progress or
 * one final event, and leaves a second per-frame callback to drop start's reference once
 * _threadFlag reaches 2. Setters therefore have to come before start.
 */
#include "bolt/extra_libs/src/extra/HTTPRequest.h"

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <curl/curl.h>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/director/script/ScriptEngineProtocol.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/extra_libs/src/extra/ScriptBytes.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/files/RegularFile.h"
#include "bolt/network/TransferSecurity.h"

namespace bolt {
namespace extra {

namespace {

// Shared by all requests. While it is null, script listeners hear nothing, but native delegates
// are still called.
std::atomic<HTTPRequest::ScriptSink> scriptSink{nullptr};

// Null when there is no director; each caller tests for that before scheduling or unscheduling.
Scheduler* mainScheduler() {
    Director* director = Director::getInstance();
    return director ? director->getScheduler() : nullptr;
}

// The writable folder's resolved path with a trailing slash, or "".
std::string writableRoot() {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) return "";
    char buffer[PATH_MAX];
    if (::realpath(files->getWritablePath().c_str(), buffer) == nullptr) return "";
    std::string root = buffer;
    // The slash makes the later prefix test stop at a folder boundary: with the root "/data/app/",
    // the folder "/data/app2/" does not match.
    if (root.back() != '/') root += '/';
    return root;
}

// Opens `name` for writing inside the writable folder: its folder must exist and resolve inside
// that folder, and only a regular file (or a new one) is written: a link in the last place is not
// followed, and a FIFO is refused rather than waited on. -1 when refused or not openable.
int openInsideWritable(const std::string& name) {
    const std::string root = writableRoot();
    // A zero byte inside the name would cut it short in the C calls below, so the path checked
    // would differ from the name given.
    if (root.empty() || name.empty() || name.find('\0') != std::string::npos) return -1;
    // An absolute name is taken as it stands and must pass the same folder test. Either way the
    // path now contains a slash, so the rfind below finds one.
    std::string path = name[0] == '/' ? name : root + name;
    const size_t slash = path.rfind('/');
    const std::string leaf = path.substr(slash + 1);
    // Only the folder part is resolved below, so a last component that itself names a folder has
    // to be turned away here.
    if (leaf.empty() || leaf == "." || leaf == "..") return -1;
    char buffer[PATH_MAX];
    // Links and ".." are resolved before the comparison, not after. With the root "/data/app/",
    // "saves/../../x" resolves to the folder "/data/" and is refused, while "saves/a.txt" gives
    // "/data/app/saves/" and passes.
    if (::realpath(path.substr(0, slash + 1).c_str(), buffer) == nullptr) return -1;
    std::string folder = buffer;
    if (folder.back() != '/') folder += '/';
    if (folder.compare(0, root.size(), root) != 0) return -1;
    return regular_file::openForWriting(folder + leaf);
}

}  // namespace

// The worker threads: at most kMaxWorkerThreads, each running queued requests until none is left.
// Never destroyed, so that a worker still finishing at process exit finds it.
struct HTTPRequestWorkers {
    // Guards queue and running together; submit and run rely on seeing both change as one.
    std::mutex lock;
    // Plain pointers: the reference taken in start keeps a queued request alive.
    std::deque<HTTPRequest*> queue;
    int running = 0;
    // Changed under the lock, but atomic because peakWorkerThreads reads it without the lock.
    std::atomic<int> peak{0};

    static HTTPRequestWorkers& get() {
        static HTTPRequestWorkers* workers = new HTTPRequestWorkers();
        return *workers;
    }

    // Queues the request and adds a thread while fewer than the limit run. With 20 requests
    // submitted at once, 16 threads start and the last 4 requests wait for whichever thread
    // finishes first.
    void submit(HTTPRequest* request) {
        std::lock_guard<std::mutex> hold(lock);
        queue.push_back(request);
        if (running >= HTTPRequest::kMaxWorkerThreads) return;
        ++running;
        if (running > peak.load()) peak.store(running);
        std::thread([this] { run(); }).detach();
    }

    void run() {
        for (;;) {
            HTTPRequest* request = nullptr;
            {
                std::lock_guard<std::mutex> hold(lock);
                // The empty test and the decrement happen under one lock. A concurrent submit thus
                // either queues before the test, and this thread takes the request, or sees the
                // lowered count and may start a new thread. No request is left waiting without a
                // thread.
                if (queue.empty()) {
                    --running;
                    return;
                }
                request = queue.front();
                queue.pop_front();
            }
            // After perform the main thread may free the request: it is not touched again.
            request->perform();
        }
    }

    // Called by libcurl on the worker during curl_easy_perform. The lock is held per chunk, so the
    // main thread's getters can read the part received so far.
    static size_t onWrite(char* data, size_t size, size_t count, void* self) {
        auto* request = static_cast<HTTPRequest*>(self);
        const size_t bytes = size * count;
        std::lock_guard<std::mutex> hold(request->_results);
        const size_t needed = request->_responseLength + bytes + 1;
        // Returning fewer bytes than were offered makes libcurl end the transfer with a write
        // error. The extra 1 on both sides is the closing zero, so a body of exactly
        // kMaxResponseBytes is still accepted.
        if (needed > HTTPRequest::kMaxResponseBytes + 1) return 0;
        if (needed > request->_response.size()) {
            // Grows in 32 KiB steps rather than per chunk.
            size_t capacity = request->_response.size();
            while (capacity < needed) capacity += 32768;
            // A first chunk of 1000 bytes needs 1001 and gives a capacity of 32768; a further
            // 40000 bytes need 41001 and raise it to 65536.
            request->_response.resize(capacity);
        }
        std::memcpy(request->_response.data() + request->_responseLength, data, bytes);
        request->_responseLength += bytes;
        // Lies just past the counted bytes and is overwritten by the next chunk. getResponseString
        // depends on it to find the end of the text.
        request->_response[request->_responseLength] = '\0';
        return bytes;
    }

    // Receives one header line per call with its line ending still attached, and with redirects
    // followed, the lines of each response in turn.
    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto* request = static_cast<HTTPRequest*>(self);
        std::lock_guard<std::mutex> hold(request->_results);
        request->_responseHeaders.emplace_back(data, size * count);
        return size * count;
    }

    // Publishes the counters for update to read without a lock. A non-zero answer makes libcurl
    // abort, which is how cancel reaches a transfer that is already running.
    static int onProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
        auto* request = static_cast<HTTPRequest*>(self);
        request->_downloadTotal.store(static_cast<double>(dltotal));
        request->_downloaded.store(static_cast<double>(dlnow));
        request->_uploadTotal.store(static_cast<double>(ultotal));
        request->_uploaded.store(static_cast<double>(ulnow));
        return request->_state.load(std::memory_order_acquire) == HTTPRequest::kCancelled ? 1 : 0;
    }
};

void HTTPRequest::setScriptSink(ScriptSink sink) { scriptSink.store(sink); }

int HTTPRequest::peakWorkerThreads() { return HTTPRequestWorkers::get().peak.load(); }

HTTPRequest* HTTPRequest::createWithUrl(int listener, const std::string& url, int method) {
    auto* request = new HTTPRequest(listener, nullptr, url, method);
    request->autorelease();
    return request;
}

HTTPRequest* HTTPRequest::createWithUrl(HTTPRequestDelegate* delegate, const std::string& url, int method) {
    auto* request = new HTTPRequest(0, delegate, url, method);
    request->autorelease();
    return request;
}

// When the handle cannot be created or secured, _curl stays null. The setters then leave libcurl
// alone, and a started request still goes through a worker, which reports it as failed.
HTTPRequest::HTTPRequest(int listener, HTTPRequestDelegate* delegate, const std::string& url, int method)
    : _url(url), _delegate(delegate), _listener(listener) {
    _curl = curl_easy_init();
    if (_curl == nullptr) return;
    curl_easy_setopt(_curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(_curl, CURLOPT_USERAGENT, "libcurl");
    curl_easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT, 10L);
    // This limits the whole transfer, connecting included, not just the time without data.
    curl_easy_setopt(_curl, CURLOPT_TIMEOUT, 10L);
    // Keeps libcurl from using signals for its time-outs, which do not work well with several
    // threads.
    curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(_curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(_curl, CURLOPT_MAXREDIRS, 10L);
    // Peers are verified like every other transfer of the client; only http and https are
    // requested or followed.
    if (!network::TransferSecurity::applyTo(_curl)) {
        curl_easy_cleanup(_curl);
        _curl = nullptr;
        return;
    }
    if (method == kPOST) {
        curl_easy_setopt(_curl, CURLOPT_POST, 1L);
        curl_easy_setopt(_curl, CURLOPT_COPYPOSTFIELDS, "");
    }
}

// The handle and form are still set here only if no worker performed the request, since perform
// frees both and clears the pointers. The script handler is released here rather than at the final
// event, so the listener id remains usable while that event is delivered.
HTTPRequest::~HTTPRequest() {
    _state.store(kCleared);
    if (Scheduler* scheduler = mainScheduler()) {
        scheduler->unscheduleEveryFrame(this);
        scheduler->unscheduleEveryFrame(&_threadFlag);
    }
    if (_curl != nullptr) curl_easy_cleanup(_curl);
    if (_form != nullptr) curl_mime_free(_form);
    if (_listener != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine()) {
            engine->releaseScriptHandler(_listener);
        }
    }
}

// The flag leaves 0 in start and does not return to it, so a finished request cannot be changed or
// reused either.
bool HTTPRequest::changeable(const char* change) const {
    if (_threadFlag.load(std::memory_order_acquire) == 0) return true;
    BOLT_LOG_WARN("HTTPRequest: %s after start is refused; the started request is sent as it was", change);
    return false;
}

void HTTPRequest::setRequestUrl(const std::string& url) {
    if (!changeable("setRequestUrl")) return;
    _url = url;
    if (_curl != nullptr) curl_easy_setopt(_curl, CURLOPT_URL, url.c_str());
}

std::string HTTPRequest::getRequestUrl() const { return _url; }

void HTTPRequest::addRequestHeader(const std::string& header) {
    if (changeable("addRequestHeader")) _requestHeaders.push_back(header);
}

// A repeated key replaces the earlier value. If any values are present, perform builds the body
// from them, in place of bytes given to setPOSTData before.
void HTTPRequest::addPOSTValue(const std::string& key, const std::string& value) {
    if (changeable("addPOSTValue")) _postValues[key] = value;
}

void HTTPRequest::setPOSTData(const std::string& data, int length) {
    if (!changeable("setPOSTData")) return;
    _postValues.clear();
    // For 10 bytes of data, a length of 4 takes 4, while 0, -3 or 50 takes all 10.
    size_t size = length <= 0 ? data.size() : std::min(data.size(), static_cast<size_t>(length));
    if (size == 0 || _curl == nullptr) return;
    _postData.assign(data, 0, size);
    _hasPostData = true;
    curl_easy_setopt(_curl, CURLOPT_POST, 1L);
    curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    // libcurl keeps this pointer instead of copying, so _postData must stay unchanged until the
    // transfer ends. The explicit size lets the data contain zero bytes.
    curl_easy_setopt(_curl, CURLOPT_POSTFIELDS, _postData.data());
}

bool HTTPRequest::addFormFile(const std::string& name, const std::string& filePath, const std::string& contentType) {
    if (!changeable("addFormFile")) return false;
    const std::string file = scriptReadableFile(filePath);
    if (file.empty() || _curl == nullptr) {
        BOLT_LOG_WARN("HTTPRequest: \"%s\" is not a readable file of the script folders; no form part",
                      filePath.c_str());
        return false;
    }
    // One form is shared by file and content parts and created by whichever comes first.
    if (_form == nullptr) _form = curl_mime_init(_curl);
    curl_mimepart* part = _form ? curl_mime_addpart(_form) : nullptr;
    if (part == nullptr) return false;
    curl_mime_name(part, name.c_str());
    // libcurl reads the file during the transfer, so it must still exist then.
    curl_mime_filedata(part, file.c_str());
    curl_mime_type(part, contentType.empty() ? "application/octet-stream" : contentType.c_str());
    return true;
}

void HTTPRequest::addFormContents(const std::string& name, const std::string& value) {
    if (!changeable("addFormContents") || _curl == nullptr) return;
    if (_form == nullptr) _form = curl_mime_init(_curl);
    curl_mimepart* part = _form ? curl_mime_addpart(_form) : nullptr;
    if (part == nullptr) return;
    curl_mime_name(part, name.c_str());
    // Copied by libcurl, so the value need not outlive this call, and its zero bytes are kept.
    curl_mime_data(part, value.data(), value.size());
}

void HTTPRequest::setCookieString(const std::string& cookie) {
    if (changeable("setCookieString") && _curl != nullptr) curl_easy_setopt(_curl, CURLOPT_COOKIE, cookie.c_str());
}

// Filled in when the worker finishes, one cookie per line in libcurl's cookie-file format; empty
// until then.
std::string HTTPRequest::getCookieString() {
    std::lock_guard<std::mutex> hold(_results);
    return _cookies;
}

// 1 is gzip, 2 is deflate and any other number asks for identity. libcurl unpacks the body before
// onWrite, so the response and its size limit count unpacked bytes.
void HTTPRequest::setAcceptEncoding(int encoding) {
    if (!changeable("setAcceptEncoding") || _curl == nullptr) return;
    const char* name = encoding == 1 ? "gzip" : encoding == 2 ? "deflate" : "identity";
    curl_easy_setopt(_curl, CURLOPT_ACCEPT_ENCODING, name);
}

// Sets both the connection limit and the overall one; to libcurl, an overall limit of 0 means
// none.
void HTTPRequest::setTimeout(int seconds) {
    if (!changeable("setTimeout") || _curl == nullptr) return;
    curl_easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(seconds));
    curl_easy_setopt(_curl, CURLOPT_TIMEOUT, static_cast<long>(seconds));
}

bool HTTPRequest::start() {
    // One worker per request: a second one would run on the handle the first is using.
    int notStarted = 0;
    if (!_threadFlag.compare_exchange_strong(notStarted, 1, std::memory_order_acq_rel)) {
        BOLT_LOG_WARN("HTTPRequest: the request is already started; a second start is refused");
        return false;
    }
    // Must precede submit: the worker sets a final state only if it finds kInProgress.
    _state.store(kInProgress, std::memory_order_release);
    // Holds the request for the worker, even if the caller drops its own reference. The watcher in
    // finishOnMain gives it back.
    retain();
    if (_curl != nullptr) {
        curl_easy_setopt(_curl, CURLOPT_HTTP_CONTENT_DECODING, 1L);
        curl_easy_setopt(_curl, CURLOPT_WRITEFUNCTION, &HTTPRequestWorkers::onWrite);
        curl_easy_setopt(_curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(_curl, CURLOPT_HEADERFUNCTION, &HTTPRequestWorkers::onHeader);
        curl_easy_setopt(_curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(_curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(_curl, CURLOPT_XFERINFOFUNCTION, &HTTPRequestWorkers::onProgress);
        curl_easy_setopt(_curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(_curl, CURLOPT_COOKIEFILE, "");
    }
    // From here on the worker owns the handle, so every option has to be set before this.
    HTTPRequestWorkers::get().submit(this);
    if (Scheduler* scheduler = mainScheduler()) {
        scheduler->scheduleEveryFrame([this](float dt) { update(dt); }, this, 0, false);
    }
    return true;
}

void HTTPRequest::perform() {
    CURLcode code = CURLE_FAILED_INIT;
    curl_slist* headers = nullptr;
    // Catches a request cancelled while it was still waiting in the queue; it never touches the
    // network.
    if (_curl != nullptr && _state.load(std::memory_order_acquire) == kCancelled) {
        code = CURLE_ABORTED_BY_CALLBACK;
    } else if (_curl != nullptr) {
        if (!_postValues.empty()) {
            std::string body;
            for (const auto& pair : _postValues) {
                // Both sides are percent-encoded and pairs follow the map's key order: a = "1 2"
                // and b = "x" give "a=1%202&b=x&".
                char* key = curl_easy_escape(_curl, pair.first.data(), static_cast<int>(pair.first.size()));
                char* value = curl_easy_escape(_curl, pair.second.data(), static_cast<int>(pair.second.size()));
                body += key ? key : "";
                body += '=';
                body += value ? value : "";
                body += '&';
                curl_free(key);
                curl_free(value);
            }
            curl_easy_setopt(_curl, CURLOPT_POST, 1L);
            // The size must be set before the copy, since libcurl uses it to decide how many bytes
            // to copy.
            curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(_curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
        }
        for (const std::string& line : _requestHeaders) {
            // On failure the append answers null and leaves the list as it was, so the old head is
            // kept and only this line is lost.
            if (curl_slist* grown = curl_slist_append(headers, line.c_str())) headers = grown;
        }
        // Set after any POST fields, so a request with form parts sends the form.
        if (_form != nullptr) curl_easy_setopt(_curl, CURLOPT_MIMEPOST, _form);
        curl_easy_setopt(_curl, CURLOPT_HTTPHEADER, headers);
        code = curl_easy_perform(_curl);
    }
    {
        std::lock_guard<std::mutex> hold(_results);
        if (_curl != nullptr) {
            long status = 0;
            // The status of the last response after redirects, or 0 when none arrived.
            curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &status);
            _statusCode = static_cast<int>(status);
            curl_slist* cookies = nullptr;
            if (curl_easy_getinfo(_curl, CURLINFO_COOKIELIST, &cookies) == CURLE_OK && cookies != nullptr) {
                _cookies.clear();
                for (curl_slist* c = cookies; c != nullptr; c = c->next) {
                    _cookies += c->data;
                    _cookies += '\n';
                }
                curl_slist_free_all(cookies);
            }
            curl_easy_cleanup(_curl);
            _curl = nullptr;
        }
        if (_form != nullptr) {
            curl_mime_free(_form);
            _form = nullptr;
        }
        // libcurl does not copy the header list, so it is freed only after the handle is gone.
        curl_slist_free_all(headers);
        _errorCode = static_cast<int>(code);
        _errorMessage = code == CURLE_OK ? "" : curl_easy_strerror(code);
    }
    // A cancel stays a cancel: whether the main thread looked before or after the worker ended,
    // the caller hears "cancelled" (the error code still says the transfer was aborted).
    int expected = kInProgress;
    _state.compare_exchange_strong(expected, code == CURLE_OK ? kCompleted : kFailed, std::memory_order_acq_rel);
    // The worker's last access to the request. Results and state come first because the main
    // thread may drop the final reference as soon as it sees 2.
    _threadFlag.store(2, std::memory_order_release);
}

void HTTPRequest::cancel() {
    _delegate = nullptr;
    int state = _state.load(std::memory_order_acquire);
    // A failed exchange reloads state, so the loop ends as soon as the worker has stored a final
    // one; a completed or failed request stays that way.
    while ((state == kIdle || state == kInProgress) &&
           !_state.compare_exchange_weak(state, kCancelled, std::memory_order_acq_rel)) {
    }
}

int HTTPRequest::getState() const { return _state.load(std::memory_order_acquire); }

int HTTPRequest::getResponseStatusCode() {
    std::lock_guard<std::mutex> hold(_results);
    return _statusCode;
}

std::string HTTPRequest::getResponseHeadersString() {
    std::lock_guard<std::mutex> hold(_results);
    std::string all;
    for (const std::string& line : _responseHeaders) all += line;
    return all;
}

std::string HTTPRequest::getResponseString() {
    std::lock_guard<std::mutex> hold(_results);
    if (_responseLength == 0) return "";
    return std::string(_response.data());
}

std::string HTTPRequest::getResponseData() {
    std::lock_guard<std::mutex> hold(_results);
    return std::string(_response.data(), _responseLength);
}

int HTTPRequest::getResponseDataLength() {
    std::lock_guard<std::mutex> hold(_results);
    // The cast cannot overflow, as onWrite caps the length at 64 MiB.
    return static_cast<int>(_responseLength);
}

int HTTPRequest::saveResponseData(const std::string& filePath) {
    std::lock_guard<std::mutex> hold(_results);
    if (_responseLength == 0) return 0;
    const int fd = openInsideWritable(filePath);
    if (fd < 0) {
        BOLT_LOG_WARN("HTTPRequest: cannot write the response to \"%s\"", filePath.c_str());
        return -1;
    }
    size_t written = 0;
    while (written < _responseLength) {
        // One write may take only part of the data, so the loop goes on from the bytes already
        // written.
        const ssize_t n = ::write(fd, _response.data() + written, _responseLength - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    ::close(fd);
    return written == _responseLength ? static_cast<int>(_responseLength) : -1;
}

int HTTPRequest::getErrorCode() {
    std::lock_guard<std::mutex> hold(_results);
    return _errorCode;
}

std::string HTTPRequest::getErrorMessage() {
    std::lock_guard<std::mutex> hold(_results);
    return _errorMessage;
}

// Runs once per frame after start. Progress goes out on each frame while the transfer is in
// progress, even if no new bytes came; native delegates get no progress.
void HTTPRequest::update(float) {
    const int state = _state.load(std::memory_order_acquire);
    ScriptSink sink = scriptSink.load();
    if (state == kInProgress) {
        if (_listener != 0 && sink != nullptr) {
            HTTPRequestEvent progress{"progress", static_cast<long long>(_downloadTotal.load()),
                                      static_cast<long long>(_downloaded.load())};
            sink(_listener, this, progress);
        }
        return;
    }
    if (_reported) return;
    // Set before the callbacks run, so an update called from one of them cannot report the end
    // twice.
    _reported = true;
    finishOnMain();
}

void HTTPRequest::finishOnMain() {
    // Read once, so that the delegate and the listener are told the same outcome.
    const int state = _state.load(std::memory_order_acquire);
    Scheduler* scheduler = mainScheduler();
    if (scheduler != nullptr) scheduler->unscheduleEveryFrame(this);
    // The release watcher balances start's retain once the worker has let go of the request.
    if (_threadFlag.load(std::memory_order_acquire) != 0 && scheduler != nullptr) {
        // Scheduled under its own key, the address of _threadFlag, so removing update does not
        // remove it. After a cancel in mid-transfer, the "cancelled" event goes out at once while
        // this keeps waiting for the flag to move from 1 to 2.
        scheduler->scheduleEveryFrame(
            [this, scheduler](float) {
                if (_threadFlag.load(std::memory_order_acquire) == 1) return;
                scheduler->unscheduleEveryFrame(&_threadFlag);
                release();
            },
            &_threadFlag, 0, false);
    }
    retain();  // a delegate or listener may drop its own reference
    // cancel clears the delegate, so a cancelled request is reported to the script listener only.
    if (_delegate != nullptr) {
        if (state == kCompleted) {
            _delegate->onRequestFinished(this);
        } else {
            _delegate->onRequestFailed(this);
        }
    }
    ScriptSink sink = scriptSink.load();
    if (_listener != 0 && sink != nullptr) {
        const char* name = state == kCompleted ? "completed"
                           : state == kCancelled ? "cancelled"
                           : state == kFailed    ? "failed"
                                                 : "unknown";
        sink(_listener, this, HTTPRequestEvent{name, 0, 0});
    }
    release();
}

}  // namespace extra
}  // namespace bolt
