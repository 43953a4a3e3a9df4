/*
 * Sends each HTTP request on a detached thread and brings the answer back to the main thread.
 * sendOnOwnThread takes a snapshot of the settings and starts networkThreadAlone, which runs the
 * blocking transfer, fills the response and queues dispatchResponse; that calls the callback and
 * gives up the client's references. runHttpTransfer shares the same transfer code without a thread
 * or callback. The client pointer, cookie jar and certificate name live in one process-wide state
 * under one mutex, so cookie and certificate settings outlast any single client.
 */
#include "bolt/network/http/HttpClient.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "bolt/director/Director.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/MainThreadQueue.h"
#include "bolt/network/http/HttpAsynConnection.h"
#include "bolt/network/http/HttpCookieJar.h"
#include "bolt/network/http/HttpRequest.h"
#include "bolt/network/http/HttpResponse.h"

namespace bolt {
namespace network {

namespace http_client_detail {

constexpr size_t kErrorBufferSize = 256;

// Process-wide settings beside the client. Never destroyed: transfer threads may still read them
// while the process exits.
struct ClientState {
    // Guards the fields below. It is not recursive: code that holds it must not call getInstance,
    // the static getters or the client's destructor.
    std::mutex mutex;
    // Null until getInstance first runs, and again once the client is destroyed.
    HttpClient* instance = nullptr;
    std::string cookieFilename;
    // Transfers hold their own reference, so a jar replaced by setCookieFilename lives on until
    // the last of them ends.
    std::shared_ptr<HttpCookieJar> cookieJar;
    std::string certificateFilename;
};

// Built on first use; the language guarantees one construction even when several threads arrive
// together.
ClientState& state() {
    static ClientState* shared = new ClientState();
    return *shared;
}

// What one transfer uses, taken when it is sent so that later changes do not reach it halfway.
struct TransferSettings {
    int timeoutSeconds = 30;
    size_t maxResponseSize = HttpClient::kDefaultMaxResponseSize;
    std::shared_ptr<HttpCookieJar> cookieJar;
    std::string sslFile;         // base name of the pinned certificate; empty = none
    std::string pinnedCertPath;  // its file, looked up on the main thread
};

// "server.der" -> "server"; a name without '.' is used whole.
std::string certificateBaseName(const std::string& filename) {
    // Only the last dot counts: "my.server.der" gives "my.server".
    const size_t dot = filename.rfind('.');
    return dot == std::string::npos ? filename : filename.substr(0, dot);
}

TransferSettings currentSettings(bool lookUpCertificate) {
    TransferSettings settings;
    std::string certificate;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // Without a client the struct's defaults stay: 30 seconds and kDefaultMaxResponseSize.
        if (state().instance) {
            settings.timeoutSeconds = state().instance->getTimeoutForConnect();
            settings.maxResponseSize = state().instance->getMaxResponseSize();
        }
        if (!state().cookieFilename.empty()) settings.cookieJar = state().cookieJar;
        certificate = state().certificateFilename;
    }
    // The lookup happens after the lock is dropped, on a copy of the name, so a slow file search
    // does not hold up other users of the state.
    if (!certificate.empty()) {
        settings.sslFile = certificateBaseName(certificate);
        if (lookUpCertificate)
            settings.pinnedCertPath =
                FileUtils::getInstance()->fullPathForFilename(settings.sslFile + ".der");
    }
    return settings;
}

// Copies text into the error buffer, cut at 255 bytes without splitting a UTF-8 sequence.
void copyErrorText(const std::string& text, char* buffer) {
    size_t length = std::min(text.size(), kErrorBufferSize - 1);
    // The byte at the cut is the first one left out. If it continues a sequence (10xxxxxx), the
    // cut moves back to that sequence's lead byte, which is then left out too. With a three-byte
    // character at 254-256, length goes from 255 to 254 and the text ends before the character.
    if (length < text.size()) {
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

std::string methodText(HttpRequest::RequestMethod type) {
    switch (type) {
        case HttpRequest::GET:
            return "GET";
        case HttpRequest::POST:
            return "POST";
        case HttpRequest::PUT:
            return "PUT";
        case HttpRequest::DELETE:
            return "DELETE";
        // An empty method makes the connection use its default, GET.
        default:
            return std::string();
    }
}

// The buffer is filled first because the response takes its text from there, so both carry the
// same shortened message. Code -1 tells a failed connection from any HTTP status.
void failTransfer(HttpResponse* response, char* errorBuffer, const std::string& text) {
    copyErrorText(text, errorBuffer);
    response->setResponseCode(-1);
    response->setSucceed(false);
    response->setErrorBuffer(errorBuffer);
}

// Translates the request into an HttpUrlRequest, runs it to the end and copies the outcome into
// the response. Allocation failures pass through to runTransfer.
void runTransferOrThrow(HttpResponse* response, char* errorBuffer, const TransferSettings& settings) {
    HttpRequest* request = response->getHttpRequest();
    HttpUrlRequest urlRequest;
    urlRequest.method = methodText(request->getRequestType());
    urlRequest.url = request->getUrl();
    urlRequest.timeoutSeconds = settings.timeoutSeconds;

    for (const std::string& line : request->getHeaders()) {
        // A line break inside a field would let the caller's text write extra header lines.
        if (line.find_first_of("\r\n") != std::string::npos) {
            BOLT_LOG_WARN("HttpClient: header line with a line break left out (%s)", urlRequest.url.c_str());
            continue;
        }
        // Split at the first colon, so "Host: a:80" gives the name "Host" and the value " a:80". A
        // name that occurs twice keeps the later value, since setting a field replaces the earlier
        // one.
        const size_t colon = line.find(':');
        const std::string name = colon == std::string::npos ? line : line.substr(0, colon);
        const std::string value = colon == std::string::npos ? line : line.substr(colon + 1);
        if (name.empty()) continue;
        urlRequest.setValueForHeaderField(value, name);
    }
    // Nothing comes from a cache: not ours, not a proxy's.
    if (!urlRequest.valueForHeaderField("Cache-Control"))
        urlRequest.setValueForHeaderField("no-cache", "Cache-Control");
    // Checked after the caller's lines are in, so a value the caller chose is kept.
    if (!urlRequest.valueForHeaderField("Pragma")) urlRequest.setValueForHeaderField("no-cache", "Pragma");

    const auto type = request->getRequestType();
    // Request data is sent for POST and PUT only; hasBody is set even when the data is empty,
    // which still makes it a request with a body.
    if (type == HttpRequest::POST || type == HttpRequest::PUT) {
        if (type == HttpRequest::PUT)
            urlRequest.setValueForHeaderField("application/x-www-form-urlencoded", "Content-Type");
        urlRequest.hasBody = true;
        urlRequest.body = request->getRequestData();
    }

    HttpAsynConnection connection;
    connection.setSrcURL(request->getUrl());
    connection.setSslFile(settings.sslFile);
    connection.setPinnedCertificatePath(settings.pinnedCertPath);
    connection.setMaxResponseSize(settings.maxResponseSize);
    // The jar taken at sending time serves every hop of this transfer, even if another cookie file
    // is set meanwhile.
    if (settings.cookieJar) {
        std::shared_ptr<HttpCookieJar> jar = settings.cookieJar;
        connection.setCookieSource([jar](const std::string& url) { return jar->cookieHeaderForUrl(url); });
        connection.setCookieSink([jar](const std::string& url, const std::string& value) {
            if (!jar->setCookieFromHeader(url, value))
                BOLT_LOG_WARN("HttpClient: cookie refused from %s", url.c_str());
        });
    }
    // Blocks until the transfer is over, so the results below can be read without waiting.
    connection.startRequest(urlRequest);

    if (connection.hasConnError()) {
        failTransfer(response, errorBuffer, connection.getConnError());
        return;
    }

    response->setResponseCode(connection.getResponseCode());
    // Rebuilds a header block from the parsed fields, such as "HTTP/1.1 404 not found" and one
    // "name: value" line per field. The version is fixed text, not what the server sent.
    std::string header = "HTTP/1.1 " + std::to_string(connection.getResponseCode()) + " " +
                         connection.getStatusString() + "\n";
    for (const auto& field : connection.getResponseHeader())
        header += field.first + ": " + field.second + "\n";
    // Drops the last line break; the status line guarantees there is one.
    header.pop_back();
    response->appendResponseHeader(header.data(), header.size());
    // Moved, not copied: a large body is held once.
    response->setResponseData(connection.takeResponseData());
    // Success means that an answer arrived, whatever its status: a 404 ends here with code 404.
    // Callers must check the code themselves.
    response->setSucceed(true);
}

// Memory running out anywhere in a transfer fails that request; it never ends the process.
void runTransfer(HttpResponse* response, char* errorBuffer, const TransferSettings& settings) {
    try {
        runTransferOrThrow(response, errorBuffer, settings);
    } catch (const std::bad_alloc&) {
        // The connection and its buffers are already gone through unwinding; the response's body
        // is emptied too, so a failed response carries no data.
        response->setResponseData(std::vector<char>());
        failTransfer(response, errorBuffer, "out of memory for the answer");
    }
}

}  // namespace http_client_detail

HttpClient* HttpClient::getInstance() {
    auto& shared = http_client_detail::state();
    std::lock_guard<std::mutex> lock(shared.mutex);
    // Creation happens under the lock, so two threads cannot each make a client. The result is
    // null when memory runs out.
    if (!shared.instance) shared.instance = new (std::nothrow) HttpClient();
    return shared.instance;
}

void HttpClient::destroyInstance() {
    HttpClient* client = nullptr;
    {
        auto& shared = http_client_detail::state();
        std::lock_guard<std::mutex> lock(shared.mutex);
        client = shared.instance;
    }
    // Deleted outside the lock because the destructor takes the same mutex and would otherwise
    // deadlock. Deleting null does nothing.
    delete client;
}

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() {
    std::shared_ptr<HttpCookieJar> jar;
    {
        auto& shared = http_client_detail::state();
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.instance == this) shared.instance = nullptr;
        // Only the reference is taken under the lock; the file is written after it is released.
        // Name and jar stay in the state, so a later client goes on with the same cookies.
        if (!shared.cookieFilename.empty()) jar = shared.cookieJar;
    }
    if (jar) jar->writeFile();
}

// Stored atomically without the shared mutex, since currentSettings may read it from another
// thread. Transfers already sent keep their old value.
void HttpClient::setTimeoutForConnect(int seconds) {
    _timeoutForConnect = seconds;
}
int HttpClient::getTimeoutForConnect() const {
    return _timeoutForConnect;
}
void HttpClient::setTimeoutForRead(int seconds) {
    _timeoutForRead = seconds;
}
int HttpClient::getTimeoutForRead() const {
    return _timeoutForRead;
}
void HttpClient::setMaxResponseSize(size_t bytes) {
    _maxResponseSize = bytes;
}
size_t HttpClient::getMaxResponseSize() const {
    return _maxResponseSize;
}

bool HttpClient::setCookieFilename(const std::string& path) {
    std::shared_ptr<HttpCookieJar> jar;
    bool ok = true;
    if (!path.empty()) {
        jar = std::make_shared<HttpCookieJar>(path);
        struct stat info {};
        // A missing file is no error: the jar starts empty and the answer is true.
        if (::stat(path.c_str(), &info) == 0) ok = jar->readFile();
    }
    auto& shared = http_client_detail::state();
    std::lock_guard<std::mutex> lock(shared.mutex);
    // Name and jar change under one lock, so a transfer never sees the name of one with the jar of
    // another. The new jar is installed even when reading failed.
    shared.cookieFilename = path;
    shared.cookieJar = jar;
    return ok;
}

std::string HttpClient::getCookieFilename() {
    auto& shared = http_client_detail::state();
    std::lock_guard<std::mutex> lock(shared.mutex);
    return shared.cookieFilename;
}

std::shared_ptr<HttpCookieJar> HttpClient::getCookieJar() {
    auto& shared = http_client_detail::state();
    std::lock_guard<std::mutex> lock(shared.mutex);
    return shared.cookieJar;
}

// Only the name is stored; the file is looked up anew for each request sent.
void HttpClient::setCertificateFilename(const std::string& name) {
    auto& shared = http_client_detail::state();
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.certificateFilename = name;
}

std::string HttpClient::getCertificateFilename() {
    auto& shared = http_client_detail::state();
    std::lock_guard<std::mutex> lock(shared.mutex);
    return shared.certificateFilename;
}

void HttpClient::sendOnOwnThread(HttpRequest* request) {
    if (!request) return;
    // This reference keeps the request alive while the worker uses it; dispatchResponse gives it
    // back, along with the response created next.
    request->retain();
    auto* response = new (std::nothrow) HttpResponse(request);
    if (!response) {
        BOLT_LOG_ERROR("HttpClient: out of memory for %s", request->getUrl().c_str());
        request->release();
        return;
    }
    // The director installs the main-thread queue the answer goes through.
    Director::getInstance();
    // Settings are read here, on the sending (main) thread: FileUtils' lookup is not for workers.
    const http_client_detail::TransferSettings settings = http_client_detail::currentSettings(true);
    try {
        // The settings are captured by value, so the reference passed on stays valid for the
        // thread's whole run, after this function has returned.
        std::thread([request, response, settings] {
            networkThreadAlone(request, response, settings);
        }).detach();
    } catch (const std::system_error& error) {
        // No thread: the caller still gets its one callback, as a failed connection.
        response->setResponseCode(-1);
        response->setSucceed(false);
        response->setErrorBuffer(std::string("could not start the transfer: ") + error.what());
        // Queued so that the callback does not run inside the caller's own call. If the queue
        // refuses, it is called directly, which is possible here because this is already the main
        // thread.
        if (!queueOnMainThread([request, response] { dispatchResponse(request, response); })) {
            dispatchResponse(request, response);
        }
    }
}

void HttpClient::networkThreadAlone(HttpRequest* request, HttpResponse* response,
                                    const http_client_detail::TransferSettings& settings) {
    char errorBuffer[http_client_detail::kErrorBufferSize];
    std::memset(errorBuffer, 0, sizeof(errorBuffer));
    http_client_detail::runTransfer(response, errorBuffer, settings);
    // Once queued, both objects may be released by the main thread at any moment, so nothing after
    // a successful call may touch them. The log line reads the request only on refusal.
    if (!queueOnMainThread([request, response] { dispatchResponse(request, response); })) {
        // Without a main thread to answer on, the request and response are left alone: the caller
        // may still hold the request, and its count is only ever changed on the main thread.
        BOLT_LOG_ERROR("HttpClient: no main thread to answer %s on", request->getUrl().c_str());
    }
}

void HttpClient::dispatchResponse(HttpRequest* request, HttpResponse* response) {
    HttpClient* client = getInstance();
    // A callback takes precedence over target and selector; with neither, the answer is simply
    // dropped.
    const HttpResponseCallback callback = request->getCallback();
    Ref* target = request->getTarget();
    const HttpResponseSelector selector = request->getSelector();
    if (callback) {
        callback(client, response);
    } else if (target && selector) {
        (target->*selector)(client, response);
    }
    // Balances the creation and the retain in sendOnOwnThread. A callback that wants either object
    // for longer must retain it itself.
    response->release();
    request->release();
}

void runHttpTransfer(HttpResponse* response, char* errorBuffer) {
    // With a null argument nothing is run and neither the response nor the buffer is changed.
    if (!response || !response->getHttpRequest() || !errorBuffer) return;
    http_client_detail::runTransfer(response, errorBuffer, http_client_detail::currentSettings(true));
}

}  // namespace network
}  // namespace bolt
