#include "bolt/network/http/HttpRequest.h"

namespace bolt {
namespace network {

HttpRequest::HttpRequest() = default;

HttpRequest::~HttpRequest() {
    if (_target) _target->release();
}

void HttpRequest::setRequestData(const char* buffer, size_t length) {
    if (!buffer || length == 0) {
        _requestData.clear();
        return;
    }
    _requestData.assign(buffer, buffer + length);
}

void HttpRequest::setResponseCallback(Ref* target, HttpResponseSelector selector) {
    // Retain first: the new target may be the one already held.
    if (target) target->retain();
    if (_target) _target->release();
    _target = target;
    _selector = selector;
}

}  // namespace network
}  // namespace bolt
