#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/director/ime/IMEDelegate.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {
namespace ui {

class EditBox;
class Scale9Sprite;

// The platform's text field behind an edit box. It knows the box that owns it and is owned by it.
class EditBoxImpl {
public:
    explicit EditBoxImpl(EditBox* editBox) : _editBox(editBox) {}
    virtual ~EditBoxImpl() = default;

    virtual bool initWithSize(const Size& size) = 0;
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const Color4B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const Color4B& color) = 0;
    virtual void setInputMode(int inputMode) = 0;
    virtual void setInputFlag(int inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setReturnType(int returnType) = 0;
    virtual bool isEditState() = 0;
    virtual void setText(const char* text) = 0;
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* text) = 0;
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const Vec2& position) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const Size& size) = 0;
    virtual void setAnchorPoint(const Vec2& anchorPoint) = 0;
    virtual void refreshNativePosition(float elapsed) = 0;
    virtual void visit() = 0;
    virtual void onEnter() = 0;
    virtual void refreshLabels() = 0;
    virtual void finishEditing() = 0;

    EditBox* getEditBox() const { return _editBox; }

protected:
    EditBox* _editBox;
};

// Makes the platform's implementation for a box (the simulator's native field here).
EditBoxImpl* createPlatformEditBox(EditBox* editBox);

// The single-line text-entry widget. Outside editing two engine labels show its text or
// placeholder over a nine-slice background; a tap hands editing to the platform's native text field
// laid over the box. Editing is reported to one script handler as "began", "changed", "ended" and
// "return". While the keyboard covers the box the GL view is asked to slide up, unless scripts
// installed a keyboard-adjust callback, which then hears the keyboard's timing and top instead.
class EditBox : public Widget, public IMEDelegate {
public:
    enum class InputMode : int32_t {
        ANY = 0,
        EMAIL_ADDRESS = 1,
        NUMERIC = 2,
        PHONE_NUMBER = 3,
        URL = 4,
        DECIMAL = 5,
        SINGLE_LINE = 6
    };
    enum class InputFlag : int32_t {
        PASSWORD = 0,
        SENSITIVE = 1,
        INITIAL_CAPS_WORD = 2,
        INITIAL_CAPS_SENTENCE = 3,
        INITIAL_CAPS_ALL_CHARACTERS = 4
    };
    enum class ReturnType : int32_t { DEFAULT = 0, DONE = 1, SEND = 2, SEARCH = 3, GO = 4 };
    using KeyboardAdjustCallback = std::function<void(float duration, float keyboardTop)>;

    // The pressed and disabled backgrounds are accepted and ignored.
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite,
                           Scale9Sprite* pressedSprite = nullptr, Scale9Sprite* disabledSprite = nullptr);
    static EditBox* create(const Size& size, const std::string& normalImage,
                           TextureSource texType = TextureSource::LOCAL);
    ~EditBox() override;

    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite);
    // False when the background image or frame cannot be loaded.
    bool initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalImage,
                                         TextureSource texType = TextureSource::LOCAL);

    // A null text is ignored.
    void setText(const char* text);
    const char* getText() const;
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    void setFontColor(const Color3B& color);
    void setFontColor(const Color4B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceholderFontColor(const Color4B& color);
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const { return _placeHolder.c_str(); }
    void setInputMode(InputMode inputMode);
    void setInputFlag(InputFlag inputFlag);
    void setReturnType(ReturnType returnType);
    void setMaxLength(int maxLength);
    int getMaxLength() const { return _maxLength; }
    void autoOpenKeyboard();

    void touchDownAction(Ref* sender, TouchEventType controlEvent);

    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }
    void addIosKeyboardAdjustCallback(const KeyboardAdjustCallback& callback) {
        _keyboardAdjustCallback = callback;
    }

    // ---- node operations ----
    void setPosition(const Vec2& position) override;
    using Widget::setPosition;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Widget::visit;
    void onEnter() override;
    void onExit() override;
    std::string getDescription() const override;
    void refreshNativePosition(float elapsed);

    // ---- keyboard notifications from the text-input router ----
    void keyboardWillShow(IMEKeyboardInfo& info) override;
    void keyboardDidShow(IMEKeyboardInfo& info) override {}
    void keyboardWillHide(IMEKeyboardInfo& info) override;
    void keyboardDidHide(IMEKeyboardInfo& info) override {}

    EditBoxImpl* getImpl() const { return _editBoxImpl.get(); }
    Scale9Sprite* getBackground() const { return _backgroundSprite.get(); }
    float getAdjustHeight() const { return _adjustHeight; }

protected:
    EditBox();
    void adaptRenderers() override;

    std::unique_ptr<EditBoxImpl> _editBoxImpl;
    RefPtr<Scale9Sprite> _backgroundSprite;
    std::string _placeHolder;
    std::string _fontName;
    std::string _placeholderFontName;
    int _fontSize = -1;
    int _placeholderFontSize = -1;
    int _maxLength = 0;
    float _adjustHeight = 0.0f;
    KeyboardAdjustCallback _keyboardAdjustCallback;
    int _scriptEditBoxHandler = 0;
};

}  // namespace ui
}  // namespace bolt
