#pragma once

#include <cstddef>
#include <string>

#include "sim/Keyboard.h"
#include "sim/SurfaceView.h"

namespace sim {

class NativeTextField;

// The platform's keyboard types, return keys and text traits, with the values the platform uses.
enum class KeyboardType : int { Default = 0, URL = 3, PhonePad = 5, EmailAddress = 7, DecimalPad = 8 };
enum class ReturnKeyType : int { Default = 0, Go = 1, Search = 6, Send = 7, Done = 9 };
enum class AutocorrectionType : int { Default = 0, No = 1, Yes = 2 };

// A font as the text field keeps it: a name ("" for the system font) and a size in points.
struct NativeFont {
    std::string name;
    double pointSize = 0.0;
};

struct NativeColor {
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
};

// A range of UTF-16 units of the field's text.
struct TextRangeUTF16 {
    std::size_t location = 0;
    std::size_t length = 0;
};

// What a text field asks and tells its delegate, in the order the platform does.
class NativeTextFieldDelegate {
public:
    virtual ~NativeTextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(NativeTextField* field) { return true; }
    // The change about to replace the range with the replacement; false refuses it whole.
    virtual bool shouldChangeCharacters(NativeTextField* field, TextRangeUTF16 range,
                                        const std::string& replacement) {
        return true;
    }
    // The user changed the text (never for text set by the program).
    virtual void textChanged(NativeTextField* field) {}
    // The return key; the answer says whether the field inserts the line break (it never does here).
    virtual bool textFieldShouldReturn(NativeTextField* field) { return true; }
    virtual bool textFieldShouldEndEditing(NativeTextField* field) { return true; }
};

// A single-line native text field laid over the game view: a frame in view points, a font, colours,
// a placeholder, the keyboard's type, return key and text traits, secure entry, and the editing
// life of the platform's field. It edits while it is the keyboard's first responder: becoming first
// asks the delegate whether editing may begin, typed text and backspaces ask whether the change is
// allowed and tell of it, a typed line break is the return key, and resigning asks whether editing
// may end. Tests and the window session type into it through the keyboard. Main thread only.
class NativeTextField : public NativeView {
public:
    explicit NativeTextField(const ViewRect& frame, std::string className = "UICustomUITextField");
    ~NativeTextField() override;

    // Not owned; must outlive the field or be unset first.
    void setDelegate(NativeTextFieldDelegate* delegate) { _delegate = delegate; }
    NativeTextFieldDelegate* delegate() const { return _delegate; }

    const ViewRect& frame() const { return _frame; }
    void setFrame(const ViewRect& frame) { _frame = frame; }
    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden) { _hidden = hidden; }

    const NativeFont& font() const { return _font; }
    void setFont(const NativeFont& font) { _font = font; }
    // The font the platform has under the name, or false (only the system font and the fonts
    // fontconfig-style names below are known: an empty name is the system font).
    static bool fontWithName(const std::string& name, double pointSize, NativeFont* font);
    static NativeFont systemFont(double pointSize) { return NativeFont{"", pointSize}; }
    const NativeColor& textColor() const { return _textColor; }
    void setTextColor(const NativeColor& color) { _textColor = color; }
    const std::string& placeholder() const { return _placeholder; }
    void setPlaceholder(const std::string& text) { _placeholder = text; }

    KeyboardType keyboardType() const { return _keyboardType; }
    void setKeyboardType(KeyboardType type) { _keyboardType = type; }
    ReturnKeyType returnKeyType() const { return _returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { _returnKeyType = type; }
    AutocorrectionType autocorrectionType() const { return _autocorrection; }
    void setAutocorrectionType(AutocorrectionType type) { _autocorrection = type; }
    AutocapitalizationType autocapitalizationType() const { return _autocapitalization; }
    void setAutocapitalizationType(AutocapitalizationType type) { _autocapitalization = type; }
    bool isSecureTextEntry() const { return _secure; }
    void setSecureTextEntry(bool secure) { _secure = secure; }

    bool isEditing() const { return _editing; }
    // The view it was added to, or null.
    SurfaceView* superview() const { return _superview; }
    void addToSuperview(SurfaceView* view);
    void removeFromSuperview();

    // ---- the responder ----
    bool canBecomeFirstResponder() override { return true; }
    void superviewGone() override { _superview = nullptr; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Ends editing without asking or telling the delegate (the field is going away).
    void abandonEditing();

    // ---- what the user does ----
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    // A paste or a choice of the input method over the range (UTF-16 units, clamped to the text).
    bool replaceRange(TextRangeUTF16 range, const std::string& replacement);
    // UTF-16 units of the field's text.
    std::size_t lengthUTF16() const;

private:
    NativeTextFieldDelegate* _delegate = nullptr;
    ViewRect _frame;
    bool _hidden = false;
    NativeFont _font;
    NativeColor _textColor;
    std::string _placeholder;
    KeyboardType _keyboardType = KeyboardType::Default;
    ReturnKeyType _returnKeyType = ReturnKeyType::Default;
    AutocorrectionType _autocorrection = AutocorrectionType::Default;
    AutocapitalizationType _autocapitalization = AutocapitalizationType::None;
    bool _secure = false;
    bool _editing = false;
    SurfaceView* _superview = nullptr;
};

// UTF-16 units of a UTF-8 text (4-byte sequences count 2).
std::size_t utf16Length(const std::string& utf8);

}  // namespace sim
