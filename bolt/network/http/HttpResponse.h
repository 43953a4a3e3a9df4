#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bolt/foundation/Ref.h"

namespace bolt {
namespace network {

class HttpRequest;

// The answer to one HttpRequest. It retains its request for as long as it lives.
// After a connection failure: succeeded false, code -1, an error text, nothing else.
// After any HTTP answer (404 and 500 included): succeeded true, the status code, the header text
// ("HTTP/1.1 <code> <status text>" then one "Name: value" line per field, lines separated by "\n",
// no newline at the end) and the body of the final answer.
class HttpResponse : public Ref {
public:
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return _request; }

    bool isSucceed() const { return _succeeded; }
    const std::vector<char>& getResponseData() const { return _responseData; }
    const std::vector<char>& getResponseHeader() const { return _responseHeader; }
    long getResponseCode() const { return _responseCode; }
    // Empty unless the connection failed.
    const std::string& getErrorBuffer() const { return _errorText; }
    // Kept for callers that look for it; always empty.
    const std::string& getResponseDataString() const { return _dataText; }

    // Filled by the transfer.
    void setSucceed(bool succeeded) { _succeeded = succeeded; }
    void setResponseCode(long code) { _responseCode = code; }
    void setErrorBuffer(const std::string& text) { _errorText = text; }
    void appendResponseData(const char* bytes, size_t length);
    // Takes the bytes as the whole body, without a copy.
    void setResponseData(std::vector<char>&& bytes) { _responseData = std::move(bytes); }
    void appendResponseHeader(const char* bytes, size_t length);

private:
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;

    HttpRequest* _request;
    bool _succeeded = false;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    long _responseCode = 0;
    std::string _errorText;
    std::string _dataText;
};

}  // namespace network
}  // namespace bolt
