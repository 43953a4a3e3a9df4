/*
 * Handles the keyboard for the view: its notifications, its text and the right to receive it. Once
 * the view enters a window, an observer feeds each notification through a conversion to design
 * points and on to the router; shown and hidden events also update the caret and the flag that new
 * touches check. Typed text goes straight to the router, while composed text waits in the view
 * until it is committed or dropped. The last will-show notification is kept so that it can be
 * posted again for another edit box.
 */
#include <algorithm>

#include "bolt/director/Director.h"
#include "bolt/director/ime/IMERouter.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLView.h"

namespace bolt {

namespace eaglview_keyboard_detail {
// The system's small font size, in points: the caret sits this far above the keyboard.
constexpr float kSmallSystemFontSize = 12.0f;

Rect toRect(const sim::ViewRect& rect) {
    return Rect(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                static_cast<float>(rect.height));
}

Rect scaled(const Rect& rect, float sx, float sy) {
    return Rect(rect.origin.x * sx, rect.origin.y * sy, rect.size.width * sx, rect.size.height * sy);
}

GLView* directorView() {
    Director* director = Director::getInstance();
    return director ? director->getOpenGLView() : nullptr;
}
}  // namespace eaglview_keyboard_detail

void BTEAGLView::didMoveToWindow() {
    // Observed once, for the view's whole life.
    if (_keyboardObserver) return;
    // The id doubles as the mark that the view is registered, with 0 meaning it is not. The
    // destructor uses it to end the callback.
    _keyboardObserver = sim::Keyboard::shared().addObserver(
        [this](const sim::KeyboardNotification& notification) { onUIKeyboardNotification(notification); });
}

void BTEAGLView::onUIKeyboardNotification(const sim::KeyboardNotification& notification) {
    namespace detail = eaglview_keyboard_detail;
    Rect begin = detail::toRect(notification.beginFrame);
    Rect end = detail::toRect(notification.endFrame);
    const float duration = static_cast<float>(notification.duration);
    const float viewHeight = static_cast<float>(_view.frame().height);

    // To y upwards, then to pixels.
    begin.origin.y = viewHeight - begin.origin.y - begin.size.height;
    // In a view 480 high, a keyboard 216 high at y = 264 lands at 480 - 264 - 216 = 0, the bottom
    // edge; one waiting below the screen at y = 480 lands at -216. This precedes the scaling
    // because the view height is in points.
    end.origin.y = viewHeight - end.origin.y - end.size.height;
    const float scale = contentScaleFactor();
    begin = detail::scaled(begin, scale, scale);
    end = detail::scaled(end, scale, scale);

    // Then to design points. Without a GL view there is no design space: pixels stay pixels.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (GLView* glView = detail::directorView()) {
        const float viewPortY = glView->getViewPortRect().origin.y;
        if (viewPortY < 0) {
            begin.origin.y += viewPortY;
            begin.size.height -= viewPortY;
            end.size.height -= viewPortY;
        }
        scaleX = glView->getScaleX();
        scaleY = glView->getScaleY();
    }
    IMEKeyboardInfo info;
    // Dividing by the GL view's scale leads back to design units: 432 pixels at a scale of 1.5 are
    // 288.
    info.begin = detail::scaled(begin, 1.0f / scaleX, 1.0f / scaleY);
    info.end = detail::scaled(end, 1.0f / scaleX, 1.0f / scaleY);
    info.duration = duration;

    switch (notification.kind) {
        case sim::KeyboardNotificationKind::WillShow:
            // Stored before forwarding, so listeners already find this notification in the view.
            setKeyboardShowNotification(&notification);
            IMERouter::forwardKeyboardWillShow(info);
            break;
        case sim::KeyboardNotificationKind::DidShow:
            IMERouter::forwardKeyboardDidShow(info);
            _caretRect = info.end;
            // With every scale at 1, a view 480 high and the keyboard at 0 with height 216, the
            // caret goes to 480 - (0 + 216 + 12) = 252.
            _caretRect.origin.y =
                viewHeight - (_caretRect.origin.y + _caretRect.size.height + detail::kSmallSystemFontSize);
            _caretRect.size.height = 0;
            _isKeyboardShown = true;
            break;
        case sim::KeyboardNotificationKind::WillHide:
            IMERouter::forwardKeyboardWillHide(info);
            break;
        case sim::KeyboardNotificationKind::DidHide:
            // The caret is cleared before the router hears of it, but the shown flag drops only
            // afterwards, so listeners still see it as true.
            _caretRect = Rect::ZERO;
            IMERouter::forwardKeyboardDidHide(info);
            _isKeyboardShown = false;
            break;
    }
}

void BTEAGLView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    GLView* glView = eaglview_keyboard_detail::directorView();
    const float scaleY = glView ? glView->getScaleY() : 1.0f;
    const float scale = contentScaleFactor();
    // Design points times the GL view's scale are pixels, and dividing by the content scale gives
    // device points: 100 * 1.5 / 2 = 75.
    const float offset = std::max(distance, 0.0f) * scaleY / scale;
    // Starting from the creation frame keeps repeated calls from adding up.
    Rect frame = _originalRect;
    frame.origin.y -= offset;  // up, in the device's y-down space
    _view.setFrame({frame.origin.x, frame.origin.y, frame.size.width, frame.size.height}, duration);
}

void BTEAGLView::doAnimationWhenAnotherEditBeClicked() {
    if (!_hasKeyboardShowNotification) return;
    // Posted again so that every listener measures against the newly focused edit box. Copied:
    // the post replaces the stored notification.
    const sim::KeyboardNotification notification = _keyboardShowNotification;
    sim::Keyboard::shared().post(notification);
}

void BTEAGLView::handleTouchesAfterKeyboardShow() {
    // Only the text fields with these class names count, and the search ends at the first one
    // holding the keyboard.
    for (sim::NativeView* subview : _view.subviews()) {
        const std::string& name = subview->className();
        if ((name == "BTCustomUITextField" || name == "UICustomUITextField") && subview->isFirstResponder()) {
            subview->resignFirstResponder();
            break;
        }
    }
}

// ---- first responder and text input ----

bool BTEAGLView::canBecomeFirstResponder() {
    // Asking has a side effect: text being composed is dropped, not sent.
    dropMarkedText();
    return !_isUseUITextField;
}

bool BTEAGLView::becomeFirstResponder() {
    // Cleared first, since canBecomeFirstResponder refuses while the flag is set. It stays cleared
    // even if the device view declines.
    _isUseUITextField = false;
    return _view.becomeFirstResponder();
}

bool BTEAGLView::resignFirstResponder() {
    // From here on the view refuses the keyboard again until becomeFirstResponder is called.
    _isUseUITextField = true;
    return _view.resignFirstResponder();
}

void BTEAGLView::dropMarkedText() {
    _markedText.clear();
    _hasMarkedText = false;
}

void BTEAGLView::insertText(const std::string& text) {
    // The new text replaces the composition, which must not be sent as well by a later unmarkText.
    dropMarkedText();
    IMERouter::forwardInsertText(text.data(), text.size());
}

void BTEAGLView::deleteBackward() {
    dropMarkedText();
    IMERouter::forwardDeleteBackward();
}

void BTEAGLView::setMarkedText(const std::string& text) {
    _markedText = text;
    // An empty string also counts as composing, so the flag and not the text tells whether there
    // is a composition.
    _hasMarkedText = true;
}

void BTEAGLView::unmarkText() {
    // Without a composition nothing reaches the router, so a second call in a row sends no text
    // twice.
    if (!_hasMarkedText) return;
    // Taken out first: the delegate may compose again while it handles the text.
    const std::string text = std::move(_markedText);
    dropMarkedText();
    IMERouter::forwardInsertText(text.data(), text.size());
}

}  // namespace bolt
