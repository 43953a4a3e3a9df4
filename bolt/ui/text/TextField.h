#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/renderer/FontDefinition.h"
#include "bolt/text-and-drawing/TextFieldTTF.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {
namespace ui {

// The text-field label inside a TextField: a TextFieldTTF that is its own delegate. It adds a
// maximum length in UTF-8 characters, a password mask, a blinking "|" cursor and four event flags
// (attach, detach, insert, delete) that the widget turns into events on the next frame.
class UIBTTextField : public TextFieldTTF, public TextFieldDelegate {
public:
    static UIBTTextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);
    ~UIBTTextField() override;

    void onEnter() override;
    void removeFromParent() override;

    // ---- the delegate hooks ----
    // The input method's own hooks stay reachable beside the delegate's overloads of the same name.
    using TextFieldTTF::onDeleteBackward;
    using TextFieldTTF::onInsertText;
    bool onAttachWithIME(TextFieldTTF* sender) override;
    bool onDetachWithIME(TextFieldTTF* sender) override;
    bool onInsertText(TextFieldTTF* sender, const char* text, size_t length) override;
    bool onDeleteBackward(TextFieldTTF* sender, const char* deletedText, size_t length) override;
    bool onVisit(TextFieldTTF* sender, Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        return false;
    }

    void insertText(const char* text, size_t length) override;
    void deleteBackward() override;
    void setString(const std::string& text) override;
    using TextFieldTTF::getString;

    void setMaxLengthEnabled(bool enable) { _maxLengthEnabled = enable; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }
    // UTF-8 characters of the stored text.
    int getCharCount() const;

    void setPasswordEnabled(bool enable) { _passwordEnabled = enable; }
    bool isPasswordEnabled() const { return _passwordEnabled; }
    // Only one printable ASCII character other than space is taken.
    void setPasswordStyleText(const std::string& styleText);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }
    // Shows the mask unit once per character of the text (capped at the max length when enabled).
    void showPasswordText(const std::string& text);

    void setAttachWithIME(bool attach) { _attachWithIME = attach; }
    bool getAttachWithIME() const { return _attachWithIME; }
    void setDetachWithIME(bool detach) { _detachWithIME = detach; }
    bool getDetachWithIME() const { return _detachWithIME; }
    void setInsertText(bool insert) { _insertText = insert; }
    bool getInsertText() const { return _insertText; }
    void setDeleteBackward(bool deleteBackward) { _deleteBackward = deleteBackward; }
    bool getDeleteBackward() const { return _deleteBackward; }

    void setCursorEnabled(bool enabled) { _cursorEnabled = enabled; }
    bool isCursorEnabled() const { return _cursorEnabled; }
    // The cursor label (a child of this field's parent), or null until first needed.
    Label* getCursorLabel() const { return _cursorLabel.get(); }
    void updateCursor(const std::string& text);

protected:
    UIBTTextField();

private:
    void createCursor();
    std::string maskFor(const std::string& text) const;

    bool _maxLengthEnabled = false;
    int _maxLength = 0;
    bool _passwordEnabled = false;
    std::string _passwordStyleText = "*";
    bool _attachWithIME = false;
    bool _detachWithIME = false;
    bool _insertText = false;
    bool _deleteBackward = false;
    bool _cursorEnabled = false;
    // Owned: the parent's children can be removed by a script, which then only stops drawing it.
    RefPtr<Label> _cursorLabel;
};

// The engine-drawn text-input widget: its text is a UIBTTextField that takes keystrokes through
// the text-input router. A touch on it attaches the keyboard, a touch elsewhere detaches it; the
// field's events reach the listeners on the next frame, in the order detach, attach, insert, delete.
class TextField : public Widget {
public:
    enum class EventType : int32_t {
        ATTACH_WITH_IME = 0,
        DETACH_WITH_IME = 1,
        INSERT_TEXT = 2,
        DELETE_BACKWARD = 3
    };
    using TextFieldCallback = std::function<void(Ref*, EventType)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    static Ref* createInstance();
    ~TextField() override;

    bool init() override;
    std::string getDescription() const override;

    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    void setPlaceHolder(const std::string& value);
    const std::string& getPlaceHolder() const;
    void setPlaceHolderColor(const Color3B& color);
    void setPlaceHolderColor(const Color4B& color);
    const Color4B& getPlaceHolderColor() const;
    void setTextColor(const Color4B& color);

    void setString(const std::string& text);
    const std::string& getString() const;
    // What the field currently shows: the placeholder while empty, the mask in password mode.
    int getStringLength() const;

    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled() const;
    void setMaxLength(int length);
    int getMaxLength() const;
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const;
    void setPasswordStyleText(const std::string& styleText);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }

    void setAttachWithIME(bool attach);
    bool getAttachWithIME() const;
    void setDetachWithIME(bool detach);
    bool getDetachWithIME() const;
    void setInsertText(bool insertText);
    bool getInsertText() const;
    void setDeleteBackward(bool deleteBackward);
    bool getDeleteBackward() const;

    void attachWithIME();
    virtual void didNotSelectSelf();
    void setCursorEnabled(bool enabled);

    void setTouchSize(const Size& size) { _touchSize = size; }
    Size getTouchSize() const { return _touchSize; }
    void setTouchAreaEnabled(bool enable) { _useTouchArea = enable; }
    void setTextAreaSize(const Size& size);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setTextVerticalAlignment(TextVAlignment alignment);

    void addEventListener(const TextFieldCallback& callback) { _textFieldEventCallback = callback; }

    virtual Size getAutoRenderSize();
    bool hitTest(const Vec2& worldPoint) override;
    bool handleTouchBegan(Touch* touch, Event* event) override;
    void onEnter() override;
    void update(float delta) override;

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    UIBTTextField* getRenderer() const { return _textFieldRenderer.get(); }

protected:
    TextField();

    void handleSizeChanged() override;
    void createRenderers() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyOwnProperties(Widget* model) override;

private:
    // The typed listener, then the widget event callback; false when they took the field away.
    bool fireEvent(EventType type);

    RefPtr<UIBTTextField> _textFieldRenderer;
    Size _touchSize;
    bool _useTouchArea = false;
    TextFieldCallback _textFieldEventCallback;
    std::string _passwordStyleText;
    bool _textFieldRendererAdaptDirty = true;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    int32_t _fontType = 0;
};

}  // namespace ui
}  // namespace bolt
