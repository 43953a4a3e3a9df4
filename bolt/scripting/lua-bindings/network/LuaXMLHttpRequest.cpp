// The script XMLHttpRequest over the process-wide HTTP client.

#include "bolt/scripting/lua-bindings/network/LuaXMLHttpRequest.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/Log.h"
#include "bolt/network/http/HttpClient.h"
#include "bolt/network/http/HttpRequest.h"
#include "bolt/network/http/HttpResponse.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

using bolt::ScriptHandlerMgr;
using bolt::network::HttpClient;
using bolt::network::HttpRequest;
using bolt::network::HttpResponse;

// A named namespace: the library is built as unity files.
namespace lua_xhr_detail {

// Compares bytes exactly, so ".JSON" is not taken for ".json". The size test has to come first:
// for a text shorter than the suffix the unsigned subtraction would wrap round.
bool endsWith(const std::string& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// Covers an all-lower and an all-upper spelling of four methods. open stores the result in the
// transfer request, and an unknown method is stored as UNSET rather than refused.
HttpRequest::RequestMethod requestTypeOf(const std::string& method) {
    // Compared exactly: other spellings ("Post") are unknown.
    if (method == "post" || method == "POST") return HttpRequest::POST;
    if (method == "get" || method == "GET") return HttpRequest::GET;
    if (method == "put" || method == "PUT") return HttpRequest::PUT;
    if (method == "delete" || method == "DELETE") return HttpRequest::DELETE;
    return HttpRequest::UNSET;
}

// Works byte by byte, and texts of different length are unequal at once. getResponseHeader uses it
// once the exact lookup has failed.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for negative values other than EOF, and a
        // plain char above 127 is negative where char is signed.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace lua_xhr_detail

// The allocation may give null instead of throwing, so a constructed object can lack its transfer
// request. createAutoreleased turns that case into a null result.
LuaMinXmlHttpRequest::LuaMinXmlHttpRequest() {
    _httpRequest = new (std::nothrow) HttpRequest();
}

// Each transfer holds a reference to the object until its completion, so no completion is
// outstanding when this runs through release.
LuaMinXmlHttpRequest::~LuaMinXmlHttpRequest() {
    // A request never handed to the HTTP client is still ours.
    if (_httpRequest) _httpRequest->release();
    _httpRequest = nullptr;
}

LuaMinXmlHttpRequest* LuaMinXmlHttpRequest::createAutoreleased() {
    auto* request = new (std::nothrow) LuaMinXmlHttpRequest();
    if (!request) return nullptr;
    if (!request->_httpRequest) {
        // Nobody else has a reference yet and autorelease has not been called, so a direct delete
        // is right here.
        delete request;
        return nullptr;
    }
    // The caller gets a pointer it does not own. It has to retain the object if it needs it beyond
    // the life of the autorelease pool.
    request->autorelease();
    return request;
}

// True means that _httpRequest can be used, whether it was there before or has just been made.
bool LuaMinXmlHttpRequest::ensureTransferRequest() {
    if (_httpRequest) return true;
    _httpRequest = new (std::nothrow) HttpRequest();
    return _httpRequest != nullptr;
}

// The outcome depends on where the object stands. With an unsent request at hand, that request is
// given the new method and URL, and headers set earlier stay. After a finished or aborted transfer
// everything is reset, so request headers must be set after open. While a transfer runs there is
// no request to fill: only the fields here change and send still refuses.
void LuaMinXmlHttpRequest::open(const std::string& method, const std::string& url) {
    // Opening again after a finished transfer starts afresh with a new transfer request.
    if (!_httpRequest && !_inFlight) {
        // If the request can't be made, the object keeps its old URL, state and answer, and a
        // following send is refused because _httpRequest is still null.
        if (!ensureTransferRequest()) return;
        _responseHeaders.clear();
        _requestHeaders.clear();
        _data.clear();
        _dataSize = 0;
        _status = 0;
        _statusText.clear();
        _errorFlag = false;
    }
    _url = url;
    _meth = method;
    // The length test asks for at least one character before the suffix: "a.json" (6) switches to
    // kJson, ".json" (5) does not, nor does "a.json?v=1". Other URLs leave the response type as it
    // is, so a type set earlier stays.
    if (url.size() > 5 && lua_xhr_detail::endsWith(url, ".json")) _responseType = kJson;
    if (_httpRequest) {
        _httpRequest->setRequestType(lua_xhr_detail::requestTypeOf(method));
        _httpRequest->setUrl(url);
    }
    // The error path of handleResponse does not touch the ready state, so a failed transfer leaves
    // the value set here.
    _readyState = kOpened;
    _isAborted = false;
}

// Values set under one name are joined with a comma: "Accept" set to "a" and then to "b" gives
// "a,b". The name is matched exactly, so "accept" and "Accept" are two entries.
void LuaMinXmlHttpRequest::_setRequestHeader(const std::string& name, const std::string& value) {
    auto found = _requestHeaders.find(name);
    if (found != _requestHeaders.end()) {
        found->second += ",";
        found->second += value;
    } else {
        _requestHeaders[name] = value;
    }
}

// Turns the collected headers into "name: value" lines, in the map's name order rather than the
// order they were set. It uses _httpRequest without a test, so it may run only after send has
// checked it and before _sendRequest gives it away.
void LuaMinXmlHttpRequest::_setHttpRequestHeader() {
    std::vector<std::string> lines;
    for (const auto& header : _requestHeaders) lines.push_back(header.first + ": " + header.second);
    if (!lines.empty()) _httpRequest->setHeaders(lines);
}

// True means the transfer was handed to the HTTP client, not that it succeeded; the outcome
// arrives later in handleResponse. A finished transfer leaves _httpRequest null, which is why
// another open is needed before the next send.
bool LuaMinXmlHttpRequest::send(const char* body, size_t length) {
    if (_inFlight || !_httpRequest) {
        BOLT_LOG_WARN("XMLHttpRequest: send ignored: %s",
                      _inFlight ? "a transfer is still running" : "open it before sending again");
        return false;
    }
    _errorFlag = false;
    // The same four spellings count here as in requestTypeOf. A body given with any other method
    // is dropped without a message.
    if (body && length > 0 && (_meth == "post" || _meth == "POST" || _meth == "put" || _meth == "PUT"))
        _httpRequest->setRequestData(body, length);
    // The headers must be set before _sendRequest, which clears _httpRequest.
    _setHttpRequestHeader();
    _sendRequest();
    return true;
}

void LuaMinXmlHttpRequest::_sendRequest() {
    // A local pointer keeps the request reachable after the member is cleared below.
    HttpRequest* request = _httpRequest;
    // The number is captured by the callback and compared on completion. The first send of an
    // object uses 1.
    const unsigned int transfer = ++_transfer;
    // The callback holds a bare this pointer, which the retain below keeps valid. It has to be
    // installed before the request goes to the client.
    request->setResponseCallback(
        [this, transfer](HttpClient*, HttpResponse* response) { handleResponse(transfer, response); });
    // Kept alive by its own transfer, whatever the script does with it meanwhile.
    retain();
    // The state is complete before the hand-over, so a completion finds the transfer marked as
    // running however soon it comes.
    _inFlight = true;
    _httpRequest = nullptr;
    HttpClient::getInstance()->sendOnOwnThread(request);
    // The client holds the request now; ours goes.
    request->release();
}

// Calls no script handler. With no transfer running, only the two fields below change, and an
// unsent request stays in place.
void LuaMinXmlHttpRequest::abort() {
    _isAborted = true;
    _readyState = kUnsent;
    // The running transfer is given up: the object may be opened and sent again at once.
    if (_inFlight) {
        _inFlight = false;
        // An example: transfer 1 is running, abort moves the number to 2, and the late answer
        // carrying 1 no longer matches. The next send uses 3. The reference taken for transfer 1
        // stays until that late answer arrives.
        ++_transfer;
    }
}

// Every path gives back the one reference taken in _sendRequest, and does so last, because release
// may destroy the object.
void LuaMinXmlHttpRequest::handleResponse(unsigned int transfer, HttpResponse* response) {
    if (transfer != _transfer) {
        // A transfer given up: only the reference taken for it goes.
        release();
        return;
    }
    // Cleared before the script handler is called, so the handler may open and send this same
    // object again. That new transfer takes its own reference.
    _inFlight = false;
    // The aborted case with a matching number arises when an opened object is aborted before it
    // was sent and is then sent without another open. Its answer is dropped and no handler runs.
    if (_isAborted || !response) {
        release();
        return;
    }
    if (!response->isSucceed()) {
        // No answer at all (refused, unreachable, timed out): the error path.
        _errorFlag = true;
        // The ready state and body are left alone, so the script tells failure from an answer by
        // the status 0.
        _status = 0;
        _statusText.clear();
        callScriptHandler();
        release();
        return;
    }
    const std::vector<char>& headerBytes = response->getResponseHeader();
    std::string headerText(headerBytes.begin(), headerBytes.end());
    size_t start = 0;
    // Start moves past each newline, and once the last piece has been taken it becomes size + 1,
    // which ends the loop. A text ending in a newline gets one more pass that finds an empty
    // piece.
    while (start <= headerText.size()) {
        size_t end = headerText.find('\n', start);
        if (end == std::string::npos) end = headerText.size();
        if (end > start) _gotHeader(headerText.substr(start, end - start));
        start = end + 1;
    }
    // Every HTTP answer reaches the script with its own code, body and headers.
    _status = static_cast<int>(response->getResponseCode());
    _readyState = kDone;
    const std::vector<char>& body = response->getResponseData();
    _data.assign(body.begin(), body.end());
    // The size is kept beside the body and both must change together: the script getters read
    // _data.data() for _dataSize bytes.
    _dataSize = _data.size();
    callScriptHandler();
    release();
}

// The handler is looked up at the moment of the call, so one unregistered while the transfer ran
// is not called. Both outcomes of handleResponse, answer and failure, end here.
void LuaMinXmlHttpRequest::callScriptHandler() {
    const int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(
        this, ScriptHandlerMgr::HandlerType::RequestStateChange);
    if (handler == 0) return;
    // Handler ids are never reused, so an id left from an interpreter that is gone finds nothing.
    bolt::ScriptEngineProtocol* engine = bolt::ScriptEngineRegistry::getInstance()->getEngine();
    if (!engine) return;
    // The data and the event live on this stack frame, and the event points to the data, so both
    // are good for the duration of the call only.
    bolt::ScriptCommonData data(handler, "");
    bolt::ScriptEngineEvent event{bolt::kScriptEventCommon, &data};
    engine->sendScriptEvent(&event);
}

void LuaMinXmlHttpRequest::_gotHeader(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        // handleResponse has already cut the newline off; this serves a caller that passes a line
        // with it.
        if (!value.empty() && value.back() == '\n') value.pop_back();
        // A name that comes twice keeps its last value.
        _responseHeaders[name] = value;
        return;
    }
    // The status line: "HTTP/1.1 404 not found" gives the status text "404 not found".
    size_t position = 0;
    // Walks the line piece by piece between blanks. For "HTTP/1.1 404 not found" the first piece
    // ends at 8, the code runs from 9 to 12 and the rest starts at 13. The later pieces "not" and
    // "found" contain no "HTTP" and are passed over.
    while (position < line.size()) {
        // find gives npos when no blank is left; the minimum turns that into the end of the line.
        const size_t pieceEnd = std::min(line.find(' ', position), line.size());
        const std::string piece = line.substr(position, pieceEnd - position);
        position = pieceEnd + 1;
        if (piece.find("HTTP") == std::string::npos || position >= line.size()) continue;
        const size_t codeEnd = std::min(line.find(' ', position), line.size());
        const std::string code = line.substr(position, codeEnd - position);
        const std::string rest = codeEnd < line.size() ? line.substr(codeEnd + 1) : std::string();
        // A line without a reason, such as "HTTP/2 200", gives "200 " with the blank kept. If the
        // header text holds several status lines, the last one stays.
        _statusText = code + " " + rest;
        position = codeEnd + 1;
    }
}

// The lines come in the map's name order, not in the order the server sent them. Without headers
// the text is empty.
std::string LuaMinXmlHttpRequest::getAllResponseHeaders() const {
    std::string text;
    for (const auto& header : _responseHeaders) text += header.first + ": " + header.second + "\n";
    return text;
}

// The result points into _responseHeaders and becomes invalid when open clears the map, so a
// caller must copy the value before that.
const std::string* LuaMinXmlHttpRequest::getResponseHeader(const std::string& name) const {
    auto found = _responseHeaders.find(name);
    if (found != _responseHeaders.end()) return &found->second;
    // Lets "content-type" find "Content-Type". If several spellings are stored, the first in map
    // order wins.
    for (const auto& header : _responseHeaders) {
        if (lua_xhr_detail::sameIgnoringCase(header.first, name)) return &header.second;
    }
    return nullptr;
}

// ---- script functions ----

namespace bolt::lua_xhr {
namespace {

// The same name is used to push the object, to read the receiver and to register the class, so the
// three must stay in step.
constexpr const char* kType = "bt.XMLHttpRequest";

// May be null, which is why each caller tests the result and then returns no values to the script.
LuaMinXmlHttpRequest* self(lua_State* L) {
    return lua_binding::receiver<LuaMinXmlHttpRequest>(L, kType);
}

// Index 1 holds the receiver and is not counted: request:open("GET", url) has a stack top of 3 and
// so 2 arguments.
int argumentCount(lua_State* L) {
    return lua_gettop(L) - 1;
}

// Strings are read as bytes of known length; a missing value reads as the empty text.
std::string stringAt(lua_State* L, int index) {
    size_t length = 0;
    // lua_isstring also accepts numbers, which lua_tolstring converts to text in place. The
    // explicit length keeps bytes after an embedded zero.
    const char* text = lua_isstring(L, index) ? lua_tolstring(L, index, &length) : nullptr;
    return text ? std::string(text, length) : std::string();
}

// Runs only for userdata handed to tolua++'s collection, which "new" never does.
int collect(lua_State* L) {
    auto* request = self(L);
    if (request) request->release();
    return 0;
}

int xhrNew(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return luaL_error(L, lua_binding::kCountErrorBlankNewline, "XMLHttpRequest", argc, 0);
    LuaMinXmlHttpRequest* request = LuaMinXmlHttpRequest::createAutoreleased();
    if (!request) return 0;
    toluafix_push_object(L, static_cast<int>(request->_ID), &request->_luaID, static_cast<void*>(request),
                         kType);
    return 1;
}

int getResponseType(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L);
    if (!request) return 0;
    lua_pushinteger(L, request->getResponseType());
    return 1;
}

int setResponseType(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) {
        return luaL_error(
            L,
            "'setResponseType' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n",
            argc, 1);
    }
    if (LuaMinXmlHttpRequest* request = self(L)) {
        lua_Number value = lua_tonumber(L, 2);
        // Casting a double outside the int range is undefined, so such values become 0, which is
        // kString. NaN fails both comparisons and ends there too, and a value that is no number
        // reads as 0 from lua_tonumber.
        request->setResponseType(value > -2147483648.0 && value < 2147483648.0 ? static_cast<int>(value) : 0);
    }
    return 0;
}

int getWithCredentials(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L);
    if (!request) return 0;
    lua_pushboolean(L, request->getWithCredentials());
    return 1;
}

int setWithCredentials(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) {
        return luaL_error(L,
                          "'setWithCredentials' function of XMLHttpRequest wrong number of arguments: %d, "
                          "was expecting %d\n",
                          argc, 1);
    }
    // Lua's own truth rule applies: nil and false clear the flag, while 0 sets it.
    if (LuaMinXmlHttpRequest* request = self(L)) request->setWithCredentials(lua_toboolean(L, 2) != 0);
    return 0;
}

int getTimeout(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L);
    if (!request) return 0;
    // Pushed as a number because the upper half of the unsigned range does not fit where
    // lua_Integer has 32 bits.
    lua_pushnumber(L, request->getTimeout());
    return 1;
}

int setTimeout(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) {
        return luaL_error(
            L, "'setTimeout' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n",
            argc, 1);
    }
    if (LuaMinXmlHttpRequest* request = self(L)) {
        const lua_Number value = lua_tonumber(L, 2);
        // Out of the unsigned range (or NaN) reads as 0 rather than as undefined behaviour.
        request->setTimeout(value >= 0 && value < 4294967296.0 ? static_cast<uint32_t>(value) : 0u);
    }
    return 0;
}

int getReadyState(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L);
    if (!request) return 0;
    // This class sets the states 0, 1 and 4; the two between them are declared but not reported.
    lua_pushinteger(L, request->getReadyState());
    return 1;
}

int getStatus(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L);
    if (!request) return 0;
    lua_pushinteger(L, request->getStatus());
    return 1;
}

int getStatusText(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L);
    if (!request) return 0;
    const std::string& text = request->getStatusText();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int getResponseText(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L);
    if (!request) return 0;
    // Not tied to the ready state: before an answer arrives the script gets an empty text instead
    // of nil.
    lua_pushlstring(L, request->getData().data(), request->getDataSize());
    return 1;
}

// The response type picks the form: a table of bytes, or the body as a string. For the array and
// JSON types nothing is returned until a transfer has succeeded, while the default branch, which
// also takes blob and document, gives whatever text there is.
int getResponse(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L);
    if (!request) return 0;
    const bool done = request->getReadyState() == LuaMinXmlHttpRequest::kDone && !request->isErrorFlag();
    switch (request->getResponseType()) {
        case LuaMinXmlHttpRequest::kArrayBuffer: {
            if (!done || !LuaEngine::peekInstance()) return 0;
            // Built on the calling thread's stack (a coroutine's, maybe), one integer per byte.
            const std::string& data = request->getData();
            const size_t size = request->getDataSize();
            // The size is only a hint for preallocation and the parameter is an int. A larger body
            // starts with an empty table that grows.
            lua_createtable(L, size < 0x7fffffff ? static_cast<int>(size) : 0, 0);
            for (size_t i = 0; i < size; ++i) {
                // The cast keeps bytes in 0 to 255: the byte 0xC3 arrives as 195, not as -61.
                lua_pushinteger(L, static_cast<unsigned char>(data[i]));
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            return 1;
        }
        // The script gets the JSON text itself and has to decode it.
        case LuaMinXmlHttpRequest::kJson:
            if (!done) return 0;
            lua_pushlstring(L, request->getData().data(), request->getDataSize());
            return 1;
        default:
            lua_pushlstring(L, request->getData().data(), request->getDataSize());
            return 1;
    }
}

int xhrOpen(lua_State* L) {
    // The count is checked before any std::string exists, since luaL_error may leave by a long
    // jump that runs no destructors.
    const int argc = argumentCount(L);
    if (argc < 2) {
        return luaL_error(
            L, "'open' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n", argc,
            2);
    }
    LuaMinXmlHttpRequest* request = self(L);
    if (!request) return 0;
    // The third argument (async) changes nothing: every transfer is asynchronous.
    const std::string method = stringAt(L, 2);
    const std::string url = stringAt(L, 3);
    request->open(method, url);
    return 0;
}

int xhrSend(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L);
    if (!request) return 0;
    const char* body = nullptr;
    size_t length = 0;
    // A single argument that is neither string nor number is ignored and the request goes out
    // without a body. The bytes belong to Lua and are held by the string at index 2 while this
    // function runs.
    if (argumentCount(L) == 1 && lua_isstring(L, 2)) body = lua_tolstring(L, 2, &length);
    // A refused send shows up in the log only; the script gets no return value.
    request->send(body, length);
    return 0;
}

int xhrAbort(lua_State* L) {
    // A call with arguments does nothing and raises no error, unlike the other counted methods.
    if (argumentCount(L) != 0) return 0;
    if (LuaMinXmlHttpRequest* request = self(L)) request->abort();
    return 0;
}

int xhrSetRequestHeader(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2) {
        return luaL_error(
            L,
            "'setRequestHeader' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n",
            argc, 2);
    }
    LuaMinXmlHttpRequest* request = self(L);
    if (!request) return 0;
    const std::string name = stringAt(L, 2);
    const std::string value = stringAt(L, 3);
    request->_setRequestHeader(name, value);
    return 0;
}

int xhrGetAllResponseHeaders(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) {
        return luaL_error(L,
                          "'getAllResponseHeaders' function of XMLHttpRequest wrong number of arguments: %d, "
                          "was expecting %d\n",
                          argc, 0);
    }
    LuaMinXmlHttpRequest* request = self(L);
    if (!request) return 0;
    const std::string text = request->getAllResponseHeaders();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int xhrGetResponseHeader(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) {
        return luaL_error(L,
                          "'getResponseHeader' function of XMLHttpRequest wrong number of arguments: %d, was "
                          "expecting %d\n",
                          argc, 1);
    }
    LuaMinXmlHttpRequest* request = self(L);
    if (!request) return 0;
    // The temporary name dies at the end of this statement, which is harmless because the result
    // points into the header map.
    const std::string* value = request->getResponseHeader(stringAt(L, 2));
    if (!value) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushlstring(L, value->data(), value->size());
    return 1;
}

int xhrRegisterScriptHandler(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) {
        return luaL_error(L,
                          "'registerScriptHandler' function of XMLHttpRequest wrong number of arguments: %d, "
                          "was expecting %d\n",
                          argc, 1);
    }
    LuaMinXmlHttpRequest* request = self(L);
    // Without an object the stored function would never be released.
    if (!request) return 0;
    // Stored under the object and RequestStateChange, the same pair callScriptHandler looks up.
    const int handler = toluafix_store_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(request, handler,
                                                           ScriptHandlerMgr::HandlerType::RequestStateChange);
    return 0;
}

int xhrUnregisterScriptHandler(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) {
        return luaL_error(L,
                          "'unregisterScriptHandler' function of XMLHttpRequest wrong number of arguments: "
                          "%d, was expecting %d\n",
                          argc, 0);
    }
    if (LuaMinXmlHttpRequest* request = self(L))
        ScriptHandlerMgr::getInstance()->unregisterScriptHandler(
            request, ScriptHandlerMgr::HandlerType::RequestStateChange);
    return 0;
}

}  // namespace
}  // namespace bolt::lua_xhr

// The class is declared first, inside the nested module tables, and its methods are installed
// afterwards by type name. Every begin needs its end, or the table the caller left on top of the
// stack would no longer be there.
int lua_bolt_open_xmlhttprequest(lua_State* L) {
    if (!L) return 0;
    using namespace bolt::lua_xhr;
    tolua_usertype(L, kType);
    tolua_module(L, "bt", 0);
    tolua_beginmodule(L, "bt");
    toluafix_cclass(L, "XMLHttpRequest", kType, "bt.Ref", collect);
    tolua_beginmodule(L, "XMLHttpRequest");
    tolua_variable(L, "responseType", getResponseType, setResponseType);
    tolua_variable(L, "withCredentials", getWithCredentials, setWithCredentials);
    tolua_variable(L, "timeout", getTimeout, setTimeout);
    // From here on the properties have no setter: their values come from the transfer.
    tolua_variable(L, "readyState", getReadyState, nullptr);
    tolua_variable(L, "status", getStatus, nullptr);
    tolua_variable(L, "statusText", getStatusText, nullptr);
    tolua_variable(L, "responseText", getResponseText, nullptr);
    tolua_variable(L, "response", getResponse, nullptr);
    tolua_endmodule(L);
    tolua_endmodule(L);
    registerScriptTypeName<LuaMinXmlHttpRequest>("XMLHttpRequest", kType);
    // Called in the frame that holds the request they run on, as every hand-written method is.
    static const luaL_Reg functions[] = {
        {"new", xhrNew},
        {"open", xhrOpen},
        {"send", xhrSend},
        {"abort", xhrAbort},
        {"setRequestHeader", xhrSetRequestHeader},
        {"getAllResponseHeaders", xhrGetAllResponseHeaders},
        {"getResponseHeader", xhrGetResponseHeader},
        {"registerScriptHandler", xhrRegisterScriptHandler},
        {"unregisterScriptHandler", xhrUnregisterScriptHandler},
    };
    bolt::lua_binding::installClassFunctions(L, kType, functions);
    return 1;
}
