#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sim {

// A rectangle in points, origin at the top left, y growing downwards (the device's view space).
struct ViewRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// Something that can hold the keyboard focus: the game's surface view, or a native text field
// laid over it. At most one responder is first at a time; while one is, the on-screen keyboard is
// shown and typed text goes to it.
class Responder {
public:
    Responder() = default;
    virtual ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    virtual bool canBecomeFirstResponder() { return false; }
    // Takes the focus from the current first responder when canBecomeFirstResponder agrees; the
    // keyboard shows if it was hidden. True when this responder is first afterwards.
    virtual bool becomeFirstResponder();
    // Gives the focus up; the keyboard hides. False when this responder was not first.
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // The next object of the responder chain: a view's controller, or what the view lies on.
    virtual Responder* nextResponder() const { return nullptr; }

    // Keyboard input, delivered to the first responder only.
    virtual void insertText(const std::string& text) {}
    virtual void deleteBackward() {}
    // Text being composed by an input method, and its confirmation.
    virtual void setMarkedText(const std::string& text) {}
    virtual void unmarkText() {}
};

enum class KeyboardNotificationKind { WillShow, DidShow, WillHide, DidHide };

struct KeyboardNotification {
    KeyboardNotificationKind kind = KeyboardNotificationKind::WillShow;
    ViewRect beginFrame;  // in screen points
    ViewRect endFrame;
    double duration = 0.0;  // seconds of the keyboard's animation
};

// The on-screen keyboard and the notifications it posts. Everything is synchronous: a responder
// that becomes first hears the will-show and did-show notifications before becomeFirstResponder
// returns. Tests type text, post notifications of their own and change the keyboard's size.
// Main thread only.
class Keyboard {
public:
    using Observer = std::function<void(const KeyboardNotification&)>;

    static Keyboard& shared();

    // Observers are called in the order they were added; one removed while a notification is
    // delivered is not called any more.
    int addObserver(Observer observer);
    void removeObserver(int id);
    void post(const KeyboardNotification& notification);

    Responder* firstResponder() const { return _firstResponder; }
    bool isShown() const { return _shown; }

    // The keyboard covers the bottom `height` points of a screen of the given size (by default
    // the device's screen), sliding in and out in `duration` seconds.
    void configure(double screenWidth, double screenHeight, double height, double duration);
    ViewRect shownFrame() const;
    ViewRect hiddenFrame() const;

    // What the user does; each answers false when no responder takes keyboard input.
    bool typeText(const std::string& text);
    bool typeDeleteBackward();
    bool composeText(const std::string& text);
    bool confirmComposition();

    // Forgets the first responder, hides the keyboard without notifying and goes back to the
    // device's screen; observers stay, they belong to living objects (tests).
    void reset();

private:
    friend class Responder;
    Keyboard();
    void setFirstResponder(Responder* responder);
    void show();
    void hide();

    struct Entry {
        int id;
        Observer observer;
    };
    std::vector<Entry> _observers;
    int _nextObserverId = 1;
    Responder* _firstResponder = nullptr;
    bool _shown = false;
    double _screenWidth = 0.0;
    double _screenHeight = 0.0;
    double _height = 216.0;
    double _duration = 0.25;
};

}  // namespace sim
