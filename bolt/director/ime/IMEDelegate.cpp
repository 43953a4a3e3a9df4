/*
 * Ties a delegate's lifetime to its place in the router's list and passes focus requests on to the
 * router, which decides them.
 */
#include "bolt/director/ime/IMEDelegate.h"

#include "bolt/director/ime/IMERouter.h"
#include "bolt/foundation/math/Color.h"

namespace bolt {

IMEDelegate::IMEDelegate() {
    IMERouter::getInstance()->addDelegateToList(this);
}

IMEDelegate::IMEDelegate(const IMEDelegate&) {
    IMERouter::getInstance()->addDelegateToList(this);
}

// The subclass part is already gone here; the removal calls none of the delegate's virtual
// methods.
IMEDelegate::~IMEDelegate() {
    IMERouter::getInstance()->removeDelegateFromList(this);
}

bool IMEDelegate::attachWithIME() {
    return IMERouter::getInstance()->giveFocus(this);
}

bool IMEDelegate::detachFromIME() {
    return IMERouter::getInstance()->dropFocus(this);
}

const std::string& IMEDelegate::currentInputText() {
    return EMPTY_STRING;
}

}  // namespace bolt
