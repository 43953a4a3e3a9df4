#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bolt/director/ime/IMEDelegate.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/text-and-drawing/Label.h"

namespace bolt {

class Renderer;
class TextFieldTTF;

// What a text field asks before each step. Answering true refuses the attach, detach, insertion or
// deletion; for onVisit it means the delegate drew the field and the field draws nothing.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool onAttachWithIME(TextFieldTTF* sender) { return false; }
    virtual bool onDetachWithIME(TextFieldTTF* sender) { return false; }
    // The UTF-8 bytes about to be added (a line feed alone when one ends the input).
    virtual bool onInsertText(TextFieldTTF* sender, const char* text, size_t length) { return false; }
    // The bytes of the character about to be deleted.
    virtual bool onDeleteBackward(TextFieldTTF* sender, const char* deletedText, size_t length) {
        return false;
    }
    virtual bool onVisit(TextFieldTTF* sender, Renderer* renderer, const Mat4& transform, uint32_t flags) {
        return false;
    }
};

// A label that takes keyboard input through the text-input router. While its input text is empty
// it shows the placeholder in the placeholder colour, otherwise the input text (or, for secure
// entry, one bullet per byte of it) in the text colour; getString gives the input text, never the
// placeholder or the bullets. Attaching asks the router for the focus and opens the keyboard of
// the director's view; a typed line feed ends the input and closes it. Main thread only.
//
// The director's view must be a real GLView when a field attaches or detaches.
class TextFieldTTF : public Label, public IMEDelegate {
public:
    // A system-font field showing the placeholder; null short of memory.
    static TextFieldTTF* create(const std::string& placeholder, const std::string& fontName, float fontSize);

    // Left and top alignment, no distance field; listed with the router from here on.
    TextFieldTTF();
    ~TextFieldTTF() override;

    // Always true.
    bool initWithPlaceHolderText(const std::string& placeholder, const std::string& fontName, float fontSize);

    // Not owned: the delegate must outlive the field or be unset first.
    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
    TextFieldDelegate* getDelegate() const { return _delegate; }

    // The input text.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _inputText; }
    // The number of UTF-8 characters of the input text.
    int getCharCount() const { return _charCount; }

    // Shown from the first typed character on.
    void setTextColor(const Color4B& color) override;
    const Color4B& getInputTextColor() const { return _colorText; }
    virtual const Color4B& getPlaceHolderColor() const { return _colorSpaceHolder; }
    virtual void setPlaceHolderColor(const Color3B& color);
    virtual void setPlaceHolderColor(const Color4B& color);
    virtual void setPlaceHolder(const std::string& text);
    virtual const std::string& getPlaceHolder() const { return _placeHolder; }
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry() const { return _secureTextEntry; }

    // ---- keyboard ----
    // The router's answer; when it agrees, the keyboard opens (closes on detach).
    bool attachWithIME() override;
    bool detachFromIME() override;
    bool detachWithIME() { return detachFromIME(); }
    virtual bool canAttachWithIME();
    virtual bool canDetachWithIME();
    // Bytes as typed: a line feed ends the input (what follows it in the same input is dropped).
    virtual void insertText(const char* text, size_t length);
    // Deletes the last UTF-8 character; never more than the text holds.
    virtual void deleteBackward();
    virtual const std::string& getContentText() { return _inputText; }

    using Label::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    // What the router calls, under its names.
    bool canTakeIME() override { return canAttachWithIME(); }
    bool canLeaveIME() override { return canDetachWithIME(); }
    void onInsertText(const char* text, size_t length) override { insertText(text, length); }
    void onDeleteBackward() override { deleteBackward(); }
    const std::string& currentInputText() override { return getContentText(); }

private:
    // The label's own text and colour: the placeholder while the input is empty.
    void showPlaceHolder();
    static void setKeyboardOpen(bool open);

    TextFieldDelegate* _delegate = nullptr;
    int _charCount = 0;
    std::string _inputText;
    std::string _placeHolder;
    Color4B _colorSpaceHolder = Color4B(127, 127, 127, 255);
    Color4B _colorText = Color4B(255, 255, 255, 255);
    bool _secureTextEntry = false;
};

}  // namespace bolt
