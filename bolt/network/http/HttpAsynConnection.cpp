/*
 * Performs one HTTP request with libcurl on the calling thread and leaves the answer, or a
 * readable failure text, in the connection's fields. startRequest resets those fields, then sends
 * one request per hop and follows redirects itself, so that the URL check, TLS settings, cookies
 * and credentials are decided anew for each hop. While curl_easy_perform runs, libcurl hands
 * header lines and body pieces to the static callbacks, which pass them to didReceiveHeader and
 * didReceiveData. Either can stop the transfer through refuseBody, whose reason then replaces
 * libcurl's own error text. Failures end in didFail; an HTTP error status such as 404 counts as a
 * completed request.
 */
#include "bolt/network/http/HttpAsynConnection.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/network/TransferSecurity.h"
#include "bolt/network/http/HttpText.h"
#include "sim/URL.h"

namespace bolt {
namespace network {

namespace asyn_connection_detail {

using http_text::equalsNoCase;
using http_text::trimmed;

// True for an empty text as well, so startRequest spells both an empty and a blanks-only header
// value in the form libcurl accepts.
bool isBlank(const std::string& text) {
    for (char c : text) {
        if (c != ' ' && c != '\t') return false;
    }
    return true;
}

// Whether a redirect stays with the origin (scheme, host and port) of the URL it answers; a URL that
// cannot be taken apart is another origin.
bool sameOrigin(const std::string& url, const std::string& next) {
    const std::optional<sim::URLParts> from = sim::parseURL(url);
    const std::optional<sim::URLParts> to = sim::parseURL(next);
    // If either URL fails to parse the result is false, which makes startRequest drop the caller's
    // credentials before the next hop.
    return from && to && from->sameOrigin(*to);
}

// The platform's description of a failure, with libcurl's detail after it when there is one.
std::string describeFailure(CURLcode code, const char* detail) {
    const char* text = nullptr;
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            text = "The request timed out.";
            break;
        case CURLE_COULDNT_CONNECT:
            text = "Could not connect to the server.";
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            text = "A server with the specified hostname could not be found.";
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            text = "An SSL error has occurred and a secure connection to the server cannot be made.";
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            text = "unsupported URL";
            break;
        case CURLE_TOO_MANY_REDIRECTS:
            text = "too many HTTP redirects";
            break;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            text = "The network connection was lost.";
            break;
        default:
            // Codes without a text of their own fall back to libcurl's static description, so text
            // is non-null in every branch.
            text = curl_easy_strerror(code);
            break;
    }
    std::string result = text;
    // The detail may be null or an untouched, empty error buffer; then no brackets are added. With
    // the detail "refused", a failed connect reads "Could not connect to the server. (refused)".
    if (detail && *detail) {
        result += " (";
        result += detail;
        result += ")";
    }
    return result;
}

// The URL as log lines show it: without user name, password, query or fragment, where tokens live.
std::string loggableUrl(const std::string& url) {
    const std::optional<sim::URLParts> parts = sim::parseURL(url);
    // A URL that cannot be parsed is replaced as a whole, because its secret parts could not be
    // told from the rest.
    return parts ? parts->withoutSecrets() : std::string("(an unusable URL)");
}

// Lets a unique_ptr own the easy handle, so that each early return in startRequest closes it.
struct CurlHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
// Frees the whole chain from its first node. The list must outlive curl_easy_perform, since
// libcurl keeps only the pointer it is given.
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Has to run before curl_easy_init, which would otherwise do the global initialisation itself,
// without the guard that the static gives here.
void initCurlOnce() {
    // curl_global_init is not thread-safe in every build; a function-local static makes it run once.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)result;
}

}  // namespace asyn_connection_detail

// Overwrites the first field whose name matches regardless of case and keeps that field's spelling
// and position; without a match the field is added at the end.
void HttpUrlRequest::setValueForHeaderField(const std::string& value, const std::string& name) {
    for (auto& field : headerFields) {
        if (asyn_connection_detail::equalsNoCase(field.first, name)) {
            field.second = value;
            return;
        }
    }
    headerFields.emplace_back(name, value);
}

// Returns a pointer into headerFields, or null when the name is absent. Adding or removing fields
// can invalidate it, so copy the value before changing the request.
const std::string* HttpUrlRequest::valueForHeaderField(const std::string& name) const {
    for (const auto& field : headerFields) {
        if (asyn_connection_detail::equalsNoCase(field.first, name)) return &field.second;
    }
    return nullptr;
}

// Erases all matches, not just the first. erase already returns the following element, so the
// iterator advances by hand only when nothing was removed.
void HttpUrlRequest::removeHeaderField(const std::string& name) {
    for (auto it = headerFields.begin(); it != headerFields.end();) {
        if (asyn_connection_detail::equalsNoCase(it->first, name)) {
            it = headerFields.erase(it);
        } else {
            ++it;
        }
    }
}

// libcurl's C callbacks reach the connection's private hooks through this friend.
struct HttpAsynConnectionCallbacks {
    // Answering less than was given makes libcurl end the transfer with a write error.
    static size_t onHeader(char* buffer, size_t size, size_t count, void* user) {
        // The user pointer is the connection that startRequest registers as both HEADERDATA and
        // WRITEDATA.
        auto* connection = static_cast<HttpAsynConnection*>(user);
        const size_t length = size * count;
        // libcurl does not zero-terminate header lines, so the string has to be built from the
        // explicit length.
        return connection->didReceiveHeader(std::string(buffer, length)) ? length : 0;
    }
    static size_t onData(char* buffer, size_t size, size_t count, void* user) {
        auto* connection = static_cast<HttpAsynConnection*>(user);
        const size_t length = size * count;
        return connection->didReceiveData(buffer, length) ? length : 0;
    }
};

// Exact codes come from the table, others get the text of their class: 418 gives "client error".
// Whatever lies outside 100 to 499, including 0 and 600, ends as "server error" unless the table
// lists it.
std::string HttpAsynConnection::statusTextForCode(long code) {
    struct Entry {
        long code;
        const char* text;
    };
    static const Entry kTexts[] = {
        {100, "continue"},
        {101, "switching protocols"},
        {200, "OK"},
        {201, "created"},
        {202, "accepted"},
        {203, "non-authoritative information"},
        {204, "no content"},
        {205, "reset content"},
        {206, "partial content"},
        {300, "multiple choices"},
        {301, "moved permanently"},
        {302, "found"},
        {303, "see other"},
        {304, "not modified"},
        {305, "needs proxy"},
        {307, "redirected"},
        {400, "bad request"},
        {401, "unauthorized"},
        {402, "payment required"},
        {403, "forbidden"},
        {404, "not found"},
        {405, "method not allowed"},
        {406, "unacceptable"},
        {407, "proxy authentication required"},
        {408, "request timed out"},
        {409, "conflict"},
        {410, "no longer exists"},
        {411, "length required"},
        {412, "precondition failed"},
        {413, "request too large"},
        {414, "requested URL too long"},
        {415, "unsupported media type"},
        {416, "requested range not satisfiable"},
        {417, "expectation failed"},
        {500, "internal server error"},
        {501, "unimplemented"},
        {502, "bad gateway"},
        {503, "service unavailable"},
        {504, "gateway timed out"},
        {505, "unsupported version"},
    };
    for (const auto& entry : kTexts) {
        if (entry.code == code) return entry.text;
    }
    if (code >= 100 && code < 200) return "informational";
    if (code >= 200 && code < 300) return "success";
    if (code >= 300 && code < 400) return "redirected";
    if (code >= 400 && code < 500) return "client error";
    return "server error";
}

// Runs for each status line, so also for interim answers and for every redirect hop. A code
// outside 200 to 299 sets _responseError only; _hasConnError stays untouched, because the transfer
// itself worked.
void HttpAsynConnection::didReceiveResponse(long code) {
    _responseCode = code;
    _statusString = statusTextForCode(code);
    _responseError = (code < 200 || code >= 300) ? "Bad HTTP Response Code" : "";
    // Only what follows the last announcement belongs to the answer the caller gets.
    _responseHeader.clear();
    _responseData.clear();
}

// Takes one raw line and sorts it into status line, folded continuation or field. The blank line
// that ends a header block, and lines without a name before the colon, are ignored.
void HttpAsynConnection::didReceiveHeaderLine(const std::string& rawLine) {
    std::string line = rawLine;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) return;
    if (line.compare(0, 5, "HTTP/") == 0) {
        const size_t space = line.find(' ');
        long code = 0;
        // Parses the number after the first space, whatever the protocol version's length:
        // "HTTP/1.1 404 Not Found" and "HTTP/2 404" both give 404. Without a space the code is 0.
        if (space != std::string::npos) code = std::strtol(line.c_str() + space + 1, nullptr, 10);
        didReceiveResponse(code);
        return;
    }
    if ((line[0] == ' ' || line[0] == '\t') && !_responseHeader.empty()) {
        // An obsolete folded continuation of the previous field.
        _responseHeader.back().second += " " + asyn_connection_detail::trimmed(line);
        return;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return;
    const std::string name = line.substr(0, colon);
    const std::string value = asyn_connection_detail::trimmed(line.substr(colon + 1));
    // Cookies are handed over one by one, before the merging below joins them with commas. They go
    // with the URL of the current hop, so a cookie set by a redirect is reported for the host that
    // sent it.
    if (_cookieSink && asyn_connection_detail::equalsNoCase(name, "Set-Cookie"))
        _cookieSink(_currentURL, value);
    // Repeated fields become one entry: "Vary: a" followed by "vary: b" is kept as Vary with the
    // value "a, b".
    for (auto& field : _responseHeader) {
        if (asyn_connection_detail::equalsNoCase(field.first, name)) {
            field.second += ", " + value;
            return;
        }
    }
    _responseHeader.emplace_back(name, value);
}

// Records why the answer is given up and always returns false, so a hook can return its result
// directly. Swapping with an empty vector releases the memory, which clear() would keep.
bool HttpAsynConnection::refuseBody(const std::string& reason) {
    _bodyRefusal = reason;
    // What was collected is of no use to anybody now.
    std::vector<char>().swap(_responseData);
    return false;
}

bool HttpAsynConnection::didReceiveHeader(const std::string& line) {
    // A C++ exception must not unwind through libcurl's C frames, so running out of memory is
    // turned into a refusal.
    try {
        didReceiveHeaderLine(line);
    } catch (const std::bad_alloc&) {
        return refuseBody("out of memory for the answer's header");
    }
    if (line.size() < 15 || !asyn_connection_detail::equalsNoCase(line.substr(0, 15), "content-length:"))
        return true;
    // The announced size is checked before any of the body comes, and room for it is made at once
    // so that the body is not copied as it grows.
    const std::string text = asyn_connection_detail::trimmed(line.substr(15));
    char* end = nullptr;
    // strtoull reports overflow only through errno and never clears it, so an older error would
    // otherwise be mistaken for one of this number.
    errno = 0;
    const unsigned long long announced = std::strtoull(text.c_str(), &end, 10);
    // strtoull would accept "-1" and wrap it to a huge value, hence the explicit test for the
    // sign. A length that cannot be read is ignored rather than refused, as didReceiveData still
    // counts the real bytes.
    if (text.empty() || text[0] == '-' || errno != 0 || !end || *end != '\0') return true;
    if (_maxResponseSize && announced > _maxResponseSize)
        return refuseBody("The answer is larger than the client accepts (" + text + " bytes; at most " +
                          std::to_string(_maxResponseSize) + ")");
    // Without a limit, an announcement is only believed up to a size that costs little if it lies.
    constexpr unsigned long long kUnlimitedReservation = 64ull * 1024 * 1024;
    // With no limit set, an announced 100 MiB reserves nothing and the buffer grows as data
    // arrives, while 10 MiB is reserved at once.
    if (!_maxResponseSize && announced > kUnlimitedReservation) return true;
    // reserve can throw length_error as well as bad_alloc, so the handler catches their common
    // base.
    try {
        _responseData.reserve(static_cast<size_t>(announced));
    } catch (const std::exception&) {
        return refuseBody("out of memory for an answer of " + text + " bytes");
    }
    return true;
}

// Enforces the limit on the bytes that really arrive, since the announced length may be absent or
// wrong. A limit of 0 means none. Comparing with the remaining room avoids an overflowing sum:
// with a limit of 100 and 80 bytes held, a piece of 30 exceeds the remaining 20 and is refused,
// one of 20 still fits.
bool HttpAsynConnection::didReceiveData(const char* bytes, size_t length) {
    if (_maxResponseSize &&
        (_responseData.size() > _maxResponseSize || length > _maxResponseSize - _responseData.size()))
        return refuseBody("The answer is larger than the client accepts (more than " +
                          std::to_string(_maxResponseSize) + " bytes)");
    try {
        _responseData.insert(_responseData.end(), bytes, bytes + length);
    } catch (const std::exception&) {
        return refuseBody("out of memory for the answer (" + std::to_string(_responseData.size() + length) +
                          " bytes)");
    }
    ++_dataChunks;
    return true;
}

// Marks the request as finished and failed. An empty text is replaced, so _connError is never
// blank after a failure.
void HttpAsynConnection::didFail(const std::string& text) {
    _hasConnError = true;
    _connError = text.empty() ? std::string("unknown error") : text;
    _finish = true;
}

// Blocks until the last hop has ended or failed. The fields of an earlier request are cleared
// first, so a connection can be used again, but not by two requests at once, as the hooks write
// straight into these fields.
void HttpAsynConnection::startRequest(const HttpUrlRequest& original) {
    using namespace asyn_connection_detail;
    BOLT_LOG("Starting to load %s", loggableUrl(_srcURL).c_str());
    _finish = false;
    _hasConnError = false;
    _connError.clear();
    _responseError.clear();
    _responseData.clear();
    _responseHeader.clear();
    _dataChunks = 0;
    _responseCode = 0;
    _statusString.clear();
    _bodyRefusal.clear();

    initCurlOnce();
    std::unique_ptr<CURL, CurlHandleDeleter> handle(curl_easy_init());
    if (!handle) {
        didFail("could not start the transfer");
        return;
    }

    std::string pinnedPath = _pinnedPath;
    // A named certificate must exist as a regular file before anything is sent; a missing one
    // fails the request instead of letting it go on without the pin. A path already in _pinnedPath
    // takes precedence over the lookup.
    if (!_sslFile.empty()) {
        const std::string name = _sslFile + ".der";
        if (pinnedPath.empty()) pinnedPath = FileUtils::getInstance()->fullPathForFilename(name);
        struct stat info {};
        if (pinnedPath.empty() || ::stat(pinnedPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            didFail(
                "An SSL error has occurred and a secure connection to the server cannot be made. "
                "(pinned certificate " +
                name + " not found)");
            return;
        }
    }

    // Redirects rewrite the method, body and header fields, so the loop works on a copy and the
    // caller's request stays as it was.
    HttpUrlRequest request = original;
    // Zero and negative values select 30 seconds. The same number limits connecting and, further
    // down, the idle time.
    const int timeout = request.timeoutSeconds > 0 ? request.timeoutSeconds : 30;
    std::string url = request.url;
    char errorDetail[CURL_ERROR_SIZE];

    for (int hop = 0;; ++hop) {
        // The first request is hop 0, so up to kMaxRedirects redirects are followed, that is
        // kMaxRedirects + 1 requests.
        if (hop > kMaxRedirects) {
            didFail(describeFailure(CURLE_TOO_MANY_REDIRECTS, nullptr));
            return;
        }
        // Checked inside the loop so that a redirect target has to pass the same test as the first
        // URL.
        if (!TransferSecurity::isAllowedUrl(url)) {
            didFail(describeFailure(CURLE_UNSUPPORTED_PROTOCOL, url.c_str()));
            return;
        }
        // Must be set before the transfer, because didReceiveHeaderLine passes it on with each
        // cookie.
        _currentURL = url;

        // Drops the options of the previous hop, among them its pointer to a header list that is
        // already freed, but keeps live connections for reuse. Everything, the TLS settings
        // included, has to be set again after it.
        curl_easy_reset(handle.get());
        CURL* curl = handle.get();
        if (!TransferSecurity::applyTo(curl, pinnedPath)) {
            didFail(
                "An SSL error has occurred and a secure connection to the server cannot be made. "
                "(pinned certificate " +
                _sslFile + ".der unreadable)");
            return;
        }
        // libcurl does not fill the buffer for every failure; without this, describeFailure could
        // read uninitialised text or the previous hop's message.
        errorDetail[0] = '\0';
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorDetail);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // libcurl must not follow redirects itself, or the per-hop checks and the removal of
        // credentials below would be bypassed.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout));
        // The time-out is an idle one, as on the device: a transfer that receives nothing for this
        // long fails, however long the whole answer takes.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeout));
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HttpAsynConnectionCallbacks::onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpAsynConnectionCallbacks::onData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);

        const std::string& method = request.method;
        // The order of the tests matters: a GET goes out without its body even if hasBody is set,
        // and any other method with a body takes the POST route under its own name, so a PUT is a
        // POST with the method replaced.
        if (method.empty() || method == "GET") {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        } else if (request.hasBody) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // The explicit size lets the body contain zero bytes. libcurl does not copy
            // POSTFIELDS, so request.body must stay unchanged until the transfer ends. The pointer
            // must not be null either, or libcurl would ask its read callback for the data.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.empty() ? "" : request.body.data());
            if (method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (method == "HEAD") {
            // Replacing only the method name would leave libcurl waiting for a body that an answer
            // to HEAD does not have.
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        } else {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        std::string cookie =
            request.valueForHeaderField("Cookie") ? *request.valueForHeaderField("Cookie") : "";
        // The source is asked again on each hop with that hop's URL. The caller's "a=1" and a
        // stored "b=2" are sent as "a=1; b=2".
        if (_cookieSource) {
            const std::string stored = _cookieSource(url);
            if (!stored.empty()) cookie = cookie.empty() ? stored : cookie + "; " + stored;
        }

        curl_slist* rawList = nullptr;
        bool listFailed = false;
        auto appendLine = [&](const std::string& line) {
            curl_slist* grown = curl_slist_append(rawList, line.c_str());
            // On failure curl_slist_append leaves the existing list intact, so rawList keeps its
            // value and what was built so far is still freed.
            if (!grown) {
                listFailed = true;
                return;
            }
            rawList = grown;
        };
        for (const auto& field : request.headerFields) {
            // Skipped here because the merged Cookie line follows after the loop; otherwise the
            // header would be sent twice.
            if (equalsNoCase(field.first, "Cookie")) continue;
            // An empty value has to be spelt "Name;" or libcurl would drop the field.
            appendLine(isBlank(field.second) ? field.first + ";" : field.first + ": " + field.second);
        }
        if (!cookie.empty()) appendLine("Cookie: " + cookie);
        // The device never sends "Expect: 100-continue"; libcurl would for larger bodies.
        if (!request.valueForHeaderField("Expect")) appendLine("Expect:");
        std::unique_ptr<curl_slist, CurlListDeleter> headerList(rawList);
        if (listFailed) {
            didFail("could not start the transfer");
            return;
        }
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());

        const CURLcode result = curl_easy_perform(curl);
        if (result != CURLE_OK) {
            // When a hook stopped the transfer, libcurl only knows of a write error, so the
            // recorded reason is the more useful text.
            didFail(_bodyRefusal.empty() ? describeFailure(result, errorDetail) : _bodyRefusal);
            return;
        }

        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        const char* location = nullptr;
        // libcurl resolves a relative Location against the current URL, so this is a complete URL.
        // The string belongs to the handle and is copied into next before the handle is used
        // again.
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
        const bool redirect = (code == 301 || code == 302 || code == 303 || code == 307 || code == 308);
        // Other 3xx codes, such as 304, and redirects without a target are final answers and go to
        // the caller as they are.
        if (!redirect || !location || !*location) {
            BOLT_LOG("Received response from request to url %s", loggableUrl(_srcURL).c_str());
            _responseCode = code;
            _finalURL = url;
            break;
        }

        // Browser rules for the next hop's method: 303 turns everything but GET and HEAD into GET;
        // 301 and 302 turn POST into GET; 307 and 308 repeat the request as it was.
        const std::string next = location;
        // method refers to request.method, so this has to be decided before the block below
        // overwrites it. A POST answered with 302 continues as GET, a PUT answered with 302 stays
        // a PUT, and a HEAD stays a HEAD even after 303.
        const bool toGet = (code == 303 && method != "GET" && method != "HEAD" && !method.empty()) ||
                           ((code == 301 || code == 302) && method == "POST");
        if (toGet) {
            request.method = "GET";
            request.hasBody = false;
            request.body.clear();
            // These fields describe the body that was just dropped; a left-over length would make
            // the server wait for bytes that never come.
            request.removeHeaderField("Content-Type");
            request.removeHeaderField("Content-Length");
        }
        if (!sameOrigin(url, next)) {
            // Credentials the caller meant for one host are not handed to another.
            request.removeHeaderField("Authorization");
            // Removes only the caller's own cookies; those from _cookieSource are looked up for
            // the new URL on the next hop.
            request.removeHeaderField("Cookie");
        }
        url = next;
    }
    // Reached only by the break above; the failing paths return early, after didFail has set the
    // flag.
    _finish = true;
}

}  // namespace network
}  // namespace bolt
