#pragma once

#include <memory>
#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/ui/platform/EditBox.h"
#include "sim/NativeTextField.h"

namespace bolt {

class BTEAGLView;
class Label;

namespace ui {

class EditBoxImplIOS;

// The native side of an edit box: owns the native text field ("UICustomUITextField"), is its
// delegate, limits its length and turns its callbacks into the box's script events.
class UIEditBoxWrapperIos : public sim::NativeTextFieldDelegate {
public:
    UIEditBoxWrapperIos(const sim::ViewRect& frame, EditBoxImplIOS* editBox);
    ~UIEditBoxWrapperIos() override;

    sim::NativeTextField* textField() const { return _textField.get(); }
    bool isEditState() const { return _editState; }
    EditBoxImplIOS* editBox() const { return _editBox; }

    void doAnimationWhenKeyboardMove(float duration, float distance);
    void setPosition(const Vec2& point);
    void setContentSize(const Size& size);
    void openKeyboard();
    void closeKeyboard();
    void animationSelector();

    bool textFieldShouldBeginEditing(sim::NativeTextField* field) override;
    bool shouldChangeCharacters(sim::NativeTextField* field, sim::TextRangeUTF16 range,
                                const std::string& replacement) override;
    void textChanged(sim::NativeTextField* field) override;
    bool textFieldShouldReturn(sim::NativeTextField* field) override;
    bool textFieldShouldEndEditing(sim::NativeTextField* field) override;

private:
    std::unique_ptr<sim::NativeTextField> _textField;
    bool _editState = false;
    bool _endingEditing = false;  // while the end of editing is being reported
    EditBoxImplIOS* _editBox;
    // Tasks posted to the run loop hold this weakly: the wrapper may go before they run.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// The edit box implementation of the device: engine labels show the text while nobody edits, and
// the native field, placed over the box in view points, edits it.
class EditBoxImplIOS : public EditBoxImpl {
public:
    explicit EditBoxImplIOS(EditBox* editBox);
    ~EditBoxImplIOS() override;

    bool initWithSize(const Size& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const Color4B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color4B& color) override;
    void setInputMode(int inputMode) override;
    void setInputFlag(int inputFlag) override;
    void setMaxLength(int maxLength) override { _maxTextLength = maxLength; }
    int getMaxLength() override { return _maxTextLength; }
    void setReturnType(int returnType) override;
    bool isEditState() override;
    void setText(const char* text) override;
    const char* getText() override;
    void setPlaceHolder(const char* text) override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const Vec2& position) override;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void refreshNativePosition(float elapsed) override;
    void visit() override {}
    void onEnter() override;
    void refreshLabels() override;
    void finishEditing() override;

    // Reports an editing event to the box's script handler, when it has one; the box is held
    // across the handler, which may take it away (see Widget::CallbackGuard).
    void reportEvent(const char* eventName);

    UIEditBoxWrapperIos* wrapper() const { return _systemControl.get(); }
    Label* textLabel() const { return _label.get(); }
    Label* placeholderLabel() const { return _labelPlaceHolder.get(); }
    // How the native field shows itself on this platform: the device view draws no native views,
    // so the field's text is drawn by the engine, over the box, while the field is shown.
    Label* nativeFieldLabel() const { return _nativeFieldLabel.get(); }
    // The native field's text or look changed.
    void refreshNativeFieldLabel();

private:
    void createLabels(const Size& size);
    void placeNativeField();
    void showLabelText(const std::string& text);

    // Children of the box that the implementation owns: a script that removes the box's children
    // takes them off the box (they are no longer drawn) without freeing them under it.
    RefPtr<Label> _label;
    RefPtr<Label> _labelPlaceHolder;
    RefPtr<Label> _nativeFieldLabel;
    Size _contentSize;
    Vec2 _position;
    Vec2 _anchorPoint = Vec2(0.5f, 0.5f);
    std::unique_ptr<UIEditBoxWrapperIos> _systemControl;
    int _maxTextLength = -1;
    std::string _textBuffer;
};

}  // namespace ui
}  // namespace bolt
