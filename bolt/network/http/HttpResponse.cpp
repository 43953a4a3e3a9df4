/*
 * Balances the response's hold on its request and accumulates body and header bytes across calls.
 */
#include "bolt/network/http/HttpResponse.h"

#include "bolt/network/http/HttpRequest.h"

namespace bolt {
namespace network {

HttpResponse::HttpResponse(HttpRequest* request) : _request(request) {
    // Paired with the destructor's release; a null request skips both.
    if (_request) _request->retain();
}

HttpResponse::~HttpResponse() {
    if (_request) _request->release();
}

void HttpResponse::appendResponseData(const char* bytes, size_t length) {
    // Pieces join in call order: "ab" then "cd" gives "abcd".
    if (bytes && length) _responseData.insert(_responseData.end(), bytes, bytes + length);
}

void HttpResponse::appendResponseHeader(const char* bytes, size_t length) {
    // No terminating zero is added, so readers need the vector's size.
    if (bytes && length) _responseHeader.insert(_responseHeader.end(), bytes, bytes + length);
}

}  // namespace network
}  // namespace bolt
