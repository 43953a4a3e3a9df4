/*
 * Replaces a content scale factor outside the accepted range with 1, whether passed in or read
 * from the director.
 */
#include "bolt/director/ContentScale.h"

#include <cmath>

#include "bolt/director/Director.h"

namespace bolt {

bool isUsableContentScaleFactor(float factor) {
    // The upper bound is inclusive: 8 passes, while 0 and 8.5 fail.
    return std::isfinite(factor) && factor > 0.0f && factor <= kMaxContentScaleFactor;
}

float usableContentScaleFactor(float factor) {
    return isUsableContentScaleFactor(factor) ? factor : 1.0f;
}

float usableContentScaleFactor() {
    Director* director = Director::getInstance();
    return usableContentScaleFactor(director ? director->getContentScaleFactor() : 1.0f);
}

}  // namespace bolt
