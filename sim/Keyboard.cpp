/*
 * Tracks which responder has the keyboard focus and turns changes of focus into show and hide
 * notifications. Responders take and give up focus through setFirstResponder(), which shows or
 * hides the keyboard when needed; post() then runs the observers before the call returns. Typed
 * and composed text goes straight to the current first responder. All of it shares the single
 * Keyboard object, so observers can change the focus or the observer list in the middle of these
 * calls.
 */
#include "sim/Keyboard.h"

#include <algorithm>

#include "sim/Device.h"

namespace sim {

// The derived parts are already destroyed here, so an override of resignFirstResponder() could not
// run; the focus is cleared directly instead.
Responder::~Responder() {
    Keyboard& keyboard = Keyboard::shared();
    // A responder that goes away while first takes the keyboard with it.
    if (keyboard.firstResponder() == this) keyboard.setFirstResponder(nullptr);
}

bool Responder::becomeFirstResponder() {
    Keyboard& keyboard = Keyboard::shared();
    if (keyboard.firstResponder() == this) return true;
    if (!canBecomeFirstResponder()) return false;
    keyboard.setFirstResponder(this);
    // The focus is read again because an observer called during the change may have moved it
    // elsewhere.
    return keyboard.firstResponder() == this;
}

bool Responder::resignFirstResponder() {
    Keyboard& keyboard = Keyboard::shared();
    if (keyboard.firstResponder() != this) return false;
    keyboard.setFirstResponder(nullptr);
    return true;
}

bool Responder::isFirstResponder() const {
    return Keyboard::shared().firstResponder() == this;
}

// The height and duration passed are the members' own defaults, set before this body runs, so just
// the screen size changes.
Keyboard::Keyboard() {
    const DeviceConfig& device = Device::config();
    configure(device.screenWidth, device.screenHeight, _height, _duration);
}

Keyboard& Keyboard::shared() {
    // Never destroyed: responders with static storage may still resign at exit.
    static Keyboard* keyboard = new Keyboard();
    return *keyboard;
}

int Keyboard::addObserver(Observer observer) {
    // Real ids start at 1, so the 0 given for an empty function matches no entry if it is later
    // passed to removeObserver().
    if (!observer) return 0;
    const int id = _nextObserverId++;
    _observers.push_back({id, std::move(observer)});
    return id;
}

void Keyboard::removeObserver(int id) {
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [id](const Entry& entry) { return entry.id == id; }),
                     _observers.end());
}

void Keyboard::post(const KeyboardNotification& notification) {
    // Observers may add or remove observers while they run.
    std::vector<int> ids;
    ids.reserve(_observers.size());
    for (const Entry& entry : _observers) ids.push_back(entry.id);
    for (int id : ids) {
        // Each id is looked up afresh, since a change to the list may invalidate iterators.
        // Observers added during delivery are not among the ids and miss this notification.
        auto it = std::find_if(_observers.begin(), _observers.end(),
                               [id](const Entry& entry) { return entry.id == id; });
        if (it == _observers.end()) continue;
        // The copy keeps the function alive if the observer removes itself while running.
        Observer observer = it->observer;
        observer(notification);
    }
}

void Keyboard::configure(double screenWidth, double screenHeight, double height, double duration) {
    _screenWidth = screenWidth;
    _screenHeight = screenHeight;
    _height = height;
    _duration = duration;
}

// On a screen 568 points high with a 216-point keyboard, the top edge is at 352. The hidden frame
// has the same size but starts at 568, just below the screen.
ViewRect Keyboard::shownFrame() const {
    return {0.0, _screenHeight - _height, _screenWidth, _height};
}

ViewRect Keyboard::hiddenFrame() const {
    return {0.0, _screenHeight, _screenWidth, _height};
}

// Passing the focus from one responder to another while the keyboard is shown posts nothing, as
// neither branch applies.
void Keyboard::setFirstResponder(Responder* responder) {
    _firstResponder = responder;
    if (responder && !_shown) {
        show();
    } else if (!responder && _shown) {
        hide();
    }
}

// The flag is set before posting, so an observer that hands the focus to another responder during
// WillShow does not start a second show.
void Keyboard::show() {
    _shown = true;
    KeyboardNotification notification;
    notification.beginFrame = hiddenFrame();
    notification.endFrame = shownFrame();
    notification.duration = _duration;
    notification.kind = KeyboardNotificationKind::WillShow;
    post(notification);
    notification.kind = KeyboardNotificationKind::DidShow;
    post(notification);
}

void Keyboard::hide() {
    _shown = false;
    KeyboardNotification notification;
    notification.beginFrame = shownFrame();
    notification.endFrame = hiddenFrame();
    notification.duration = _duration;
    notification.kind = KeyboardNotificationKind::WillHide;
    post(notification);
    notification.kind = KeyboardNotificationKind::DidHide;
    post(notification);
}

// True means the text was handed over, not that it was used: the base Responder ignores it.
bool Keyboard::typeText(const std::string& text) {
    if (!_firstResponder) return false;
    _firstResponder->insertText(text);
    return true;
}

bool Keyboard::typeDeleteBackward() {
    if (!_firstResponder) return false;
    _firstResponder->deleteBackward();
    return true;
}

bool Keyboard::composeText(const std::string& text) {
    if (!_firstResponder) return false;
    _firstResponder->setMarkedText(text);
    return true;
}

bool Keyboard::confirmComposition() {
    if (!_firstResponder) return false;
    _firstResponder->unmarkText();
    return true;
}

// The fields are set directly because setFirstResponder() would post the hide notifications. The
// two literals equal the members' defaults and undo any earlier configure().
void Keyboard::reset() {
    _firstResponder = nullptr;
    _shown = false;
    const DeviceConfig& device = Device::config();
    configure(device.screenWidth, device.screenHeight, 216.0, 0.25);
}

}  // namespace sim
