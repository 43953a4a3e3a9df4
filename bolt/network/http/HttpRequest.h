#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"

namespace bolt {
namespace network {

class HttpClient;
class HttpResponse;

// Member-function form of the completion callback, called on the request's target.
typedef void (Ref::*HttpResponseSelector)(HttpClient* client, HttpResponse* response);
// The completion callback; it takes precedence over target + selector.
typedef std::function<void(HttpClient* client, HttpResponse* response)> HttpResponseCallback;

// One HTTP request, filled by the caller and handed to HttpClient::sendOnOwnThread. The caller must
// not change it between the send and the callback: the transfer thread reads it.
// A new request has a reference count of 1 and the type UNSET.
class HttpRequest : public Ref {
public:
    enum RequestMethod { GET = 0, POST = 1, PUT = 2, DELETE = 3, UNSET = 4 };

    HttpRequest();
    ~HttpRequest() override;

    void setRequestType(RequestMethod type) { _requestType = type; }
    RequestMethod getRequestType() const { return _requestType; }

    // Absolute URL text; only http and https are fetched.
    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    // Body bytes; sent for POST and PUT only.
    void setRequestData(const char* buffer, size_t length);
    const std::vector<char>& getRequestData() const { return _requestData; }
    size_t getRequestDataSize() const { return _requestData.size(); }

    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    // Target + selector form: the request retains the target (and releases it when destroyed or
    // replaced).
    void setResponseCallback(Ref* target, HttpResponseSelector selector);
    void setResponseCallback(const HttpResponseCallback& callback) { _callback = callback; }
    Ref* getTarget() const { return _target; }
    HttpResponseSelector getSelector() const { return _selector; }
    const HttpResponseCallback& getCallback() const { return _callback; }

    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }

    // Header lines, each "Name: value"; split at the first ':' when sent, the value kept untrimmed.
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

private:
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    RequestMethod _requestType = UNSET;
    std::string _url;
    std::vector<char> _requestData;
    std::string _tag;
    Ref* _target = nullptr;
    HttpResponseSelector _selector = nullptr;
    HttpResponseCallback _callback;
    void* _userData = nullptr;
    std::vector<std::string> _headers;
};

}  // namespace network
}  // namespace bolt
