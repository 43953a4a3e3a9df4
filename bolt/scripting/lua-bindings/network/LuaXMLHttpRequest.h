#pragma once

// "bt.XMLHttpRequest": HTTP requests for scripts in the manner of the browser's object. A script
// creates one with "new", opens it with a method and a URL, adds request headers and sends it with
// an optional body; the transfer runs on the HTTP client's worker thread and, back on the main
// thread, the object records status, status text, response headers and body and calls the one
// script function registered for it (with the empty string). Scripts read the result through the
// properties.
//
// Every completed HTTP answer reaches the script as it is: status is the answer's code (200, 201,
// 404...), ready state 4, the body and headers of that answer. A transfer that failed (no
// connection, refused, timed out) sets the error flag, leaves status 0 and ready state 1 and still
// calls the handler once.

#include <cstdint>
#include <map>
#include <string>

#include "bolt/foundation/Ref.h"

struct lua_State;

namespace bolt {
namespace network {
class HttpClient;
class HttpRequest;
class HttpResponse;
}  // namespace network
}  // namespace bolt

class LuaMinXmlHttpRequest : public bolt::Ref {
public:
    enum ResponseType : int { kString = 0, kArrayBuffer = 1, kBlob = 2, kDocument = 3, kJson = 4 };
    enum ReadyState : int { kUnsent = 0, kOpened = 1, kHeadersReceived = 2, kLoading = 3, kDone = 4 };

    LuaMinXmlHttpRequest();
    ~LuaMinXmlHttpRequest() override;

    // Null when the transfer request cannot be made.
    static LuaMinXmlHttpRequest* createAutoreleased();

    void open(const std::string& method, const std::string& url);
    void _setRequestHeader(const std::string& name, const std::string& value);
    // The body is used only for POST and PUT. False when a transfer of this object is still running
    // or the object was not opened again after its last transfer.
    bool send(const char* body, size_t length);
    void abort();

    // One line of the answer's header text.
    void _gotHeader(const std::string& line);
    std::string getAllResponseHeaders() const;
    // Null when the answer had no such header (exact name first, then any letter case).
    const std::string* getResponseHeader(const std::string& name) const;

    const std::string& getUrl() const { return _url; }
    const std::string& getMethod() const { return _meth; }
    const std::string& getData() const { return _data; }
    size_t getDataSize() const { return _dataSize; }
    int getReadyState() const { return _readyState; }
    int getStatus() const { return _status; }
    const std::string& getStatusText() const { return _statusText; }
    int getResponseType() const { return _responseType; }
    void setResponseType(int type) { _responseType = type; }
    uint32_t getTimeout() const { return _timeout; }
    void setTimeout(uint32_t timeout) { _timeout = timeout; }
    bool getWithCredentials() const { return _withCredentials; }
    void setWithCredentials(bool value) { _withCredentials = value; }
    bool isErrorFlag() const { return _errorFlag; }
    bool isAborted() const { return _isAborted; }
    bool isInFlight() const { return _inFlight; }
    bolt::network::HttpRequest* getHttpRequest() const { return _httpRequest; }

    // The completion of transfer number `transfer`, on the main thread. A transfer that abort gave
    // up (or that a later send replaced) changes nothing.
    void handleResponse(unsigned int transfer, bolt::network::HttpResponse* response);

private:
    void _setHttpRequestHeader();
    void _sendRequest();
    void callScriptHandler();
    bool ensureTransferRequest();

    std::string _url;
    std::string _meth;
    std::string _data;
    size_t _dataSize = 0;
    int _readyState = kUnsent;
    int _status = 0;
    std::string _statusText;
    int _responseType = kString;
    uint32_t _timeout = 0;
    // Owned (one reference) until send hands it to the HTTP client.
    bolt::network::HttpRequest* _httpRequest = nullptr;
    bool _withCredentials = true;
    std::map<std::string, std::string> _responseHeaders;
    std::map<std::string, std::string> _requestHeaders;
    bool _errorFlag = false;
    bool _isAborted = false;
    bool _inFlight = false;
    // Number of the transfer whose answer is awaited; abort moves it on, so a late answer of a
    // transfer given up finds another number.
    unsigned int _transfer = 0;
};

// Registers "bt.XMLHttpRequest" into the module table "bt" of the table on top of the stack.
// Returns 1.
int lua_bolt_open_xmlhttprequest(lua_State* L);
