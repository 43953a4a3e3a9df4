/*
 * Keeps the typed text apart from the string the base Label draws, which is the placeholder, the
 * input or bullets. Keyboard edits arrive at insertText and deleteBackward, are put to the
 * delegate, and then mostly go through setString, which rebuilds the drawn string, its colour and
 * the character count together. Attaching and detaching ask the router first and touch the
 * keyboard only when it agrees.
 */
#include "bolt/text-and-drawing/TextFieldTTF.h"

#include <new>

#include "bolt/director/Director.h"
#include "bolt/platform/ios/GLView.h"

namespace bolt {

namespace text_field_detail {

bool isContinuationByte(char byte) {
    // char may be signed, so without the cast bytes from 0x80 up could compare as negative.
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x80 && value <= 0xBF;
}

// Counts the bytes that begin a character: the two bytes C3 A9 count as 1.
int countCharacters(const std::string& text) {
    int count = 0;
    for (char byte : text) {
        if (!isContinuationByte(byte)) ++count;
    }
    return count;
}

// The byte length of the last character: back over continuation bytes to the first other byte,
// and never past the start of the text (a text of continuation bytes alone goes whole).
size_t lastCharacterLength(const std::string& text) {
    if (text.empty()) return 0;
    // For "a" followed by E2 82 AC, start moves from 3 back to 1 and the length is 3.
    size_t start = text.size() - 1;
    while (start > 0 && isContinuationByte(text[start])) --start;
    return text.size() - start;
}

constexpr const char* kBullet = "\xE2\x80\xA2";

}  // namespace text_field_detail

namespace tfd = text_field_detail;

TextFieldTTF* TextFieldTTF::create(const std::string& placeholder, const std::string& fontName,
                                   float fontSize) {
    auto* field = new (std::nothrow) TextFieldTTF();
    if (!field) return nullptr;
    field->initWithPlaceHolderText(placeholder, fontName, fontSize);
    field->autorelease();
    return field;
}

TextFieldTTF::TextFieldTTF() : Label(nullptr, TextHAlignment::LEFT, TextVAlignment::TOP, false, false) {}

// The strings go first, then the router forgets the field (IMEDelegate), then the label.
TextFieldTTF::~TextFieldTTF() = default;

bool TextFieldTTF::initWithPlaceHolderText(const std::string& placeholder, const std::string& fontName,
                                           float fontSize) {
    _placeHolder = placeholder;
    setSystemFontName(fontName);
    setSystemFontSize(fontSize);
    if (_inputText.empty()) showPlaceHolder();
    return true;
}

void TextFieldTTF::showPlaceHolder() {
    // Both calls name Label on purpose: the field's own setters would store the placeholder as
    // input and its colour as the text colour.
    Label::setTextColor(_colorSpaceHolder);
    Label::setString(_placeHolder);
}

// ---- text ----

void TextFieldTTF::setString(const std::string& text) {
    std::string displayed;
    if (!text.empty()) {
        _inputText = text;
        if (_secureTextEntry) {
            // Each bullet takes three bytes in UTF-8, hence the factor.
            displayed.reserve(_inputText.size() * 3);
            for (size_t i = 0; i < _inputText.size(); ++i) displayed += tfd::kBullet;
        } else {
            displayed = _inputText;
        }
    } else {
        _inputText.clear();
    }

    if (_inputText.empty()) {
        showPlaceHolder();
    } else {
        Label::setTextColor(_colorText);
        Label::setString(displayed);
    }
    // Counted from the input, not from the bullets on display.
    _charCount = tfd::countCharacters(_inputText);
}

void TextFieldTTF::setTextColor(const Color4B& color) {
    // Stored in either case, but while the placeholder is showing the label keeps the
    // placeholder's colour. setString applies this one when input arrives.
    _colorText = color;
    if (!_inputText.empty()) Label::setTextColor(_colorText);
}

void TextFieldTTF::setPlaceHolderColor(const Color3B& color) {
    setPlaceHolderColor(Color4B(color.r, color.g, color.b, 255));
}

void TextFieldTTF::setPlaceHolderColor(const Color4B& color) {
    _colorSpaceHolder = color;
    if (_inputText.empty()) Label::setTextColor(_colorSpaceHolder);
}

void TextFieldTTF::setPlaceHolder(const std::string& text) {
    _placeHolder = text;
    if (_inputText.empty()) showPlaceHolder();
}

void TextFieldTTF::setSecureTextEntry(bool value) {
    if (value == _secureTextEntry) return;
    _secureTextEntry = value;
    // Runs the same input through again so that the drawn string switches between text and
    // bullets. Assigning the string to itself leaves it unchanged.
    setString(_inputText);
}

// ---- keyboard ----

void TextFieldTTF::setKeyboardOpen(bool open) {
    Director* director = Director::getInstance();
    // With no director or no view, the keyboard request is dropped quietly.
    GLView* view = director ? director->getOpenGLView() : nullptr;
    if (view) view->setIMEKeyboardState(open);
}

bool TextFieldTTF::attachWithIME() {
    if (!IMEDelegate::attachWithIME()) return false;
    setKeyboardOpen(true);
    return true;
}

bool TextFieldTTF::detachFromIME() {
    if (!IMEDelegate::detachFromIME()) return false;
    setKeyboardOpen(false);
    return true;
}

bool TextFieldTTF::canAttachWithIME() {
    // The delegate's true means refusal, so it is inverted here. Without a delegate the answer is
    // yes.
    return !_delegate || !_delegate->onAttachWithIME(this);
}

bool TextFieldTTF::canDetachWithIME() {
    return !_delegate || !_delegate->onDetachWithIME(this);
}

// The delegate may be asked twice. For "ab\ncd" it gets "ab" and then "\n", and "cd" is dropped.
// Refusing the text returns at once, so the line feed is not handled and the field stays attached;
// refusing the feed also keeps it attached.
void TextFieldTTF::insertText(const char* text, size_t length) {
    if (!text || length == 0) return;
    std::string inserted(text, length);
    const size_t lineFeed = inserted.find('\n');
    const bool endsInput = lineFeed != std::string::npos;
    if (endsInput) inserted.erase(lineFeed);

    if (!inserted.empty()) {
        if (_delegate && _delegate->onInsertText(this, inserted.c_str(), inserted.size())) return;
        setString(_inputText + inserted);
    }
    if (!endsInput) return;
    if (_delegate && _delegate->onInsertText(this, "\n", 1)) return;
    detachWithIME();
}

void TextFieldTTF::deleteBackward() {
    if (_inputText.empty()) return;
    const size_t deleteLength = tfd::lastCharacterLength(_inputText);
    // A copy, so the bytes handed to the delegate do not depend on the input text staying
    // unchanged.
    const std::string deleted = _inputText.substr(_inputText.size() - deleteLength);
    if (_delegate && _delegate->onDeleteBackward(this, deleted.c_str(), deleteLength)) return;

    // The size is read again after the delegate has run, so the subtraction below cannot go under
    // zero even if the delegate shortened the text.
    if (deleteLength >= _inputText.size()) {
        _inputText.clear();
        _charCount = 0;
        showPlaceHolder();
        return;
    }
    setString(_inputText.substr(0, _inputText.size() - deleteLength));
}

// ---- drawing ----

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (_delegate && _delegate->onVisit(this, renderer, parentTransform, parentFlags)) return;
    Label::visit(renderer, parentTransform, parentFlags);
}

}  // namespace bolt
