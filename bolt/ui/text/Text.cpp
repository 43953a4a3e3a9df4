/*
 * Shows one string through a label child, in a font file or a system font. Setters that can alter
 * the label's size settle any owed fit, change the label, then request a new fit and mark the
 * label for adaption. adaptRenderers later lays the label out in the content size, scales it to
 * the widget and keeps that scale for the normal and pressed states. _type records which kind of
 * font is in use, and the size and glow setters depend on it.
 */
#include "bolt/ui/text/Text.h"

#include <new>

#include "bolt/foundation/ObjectFactory.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/ui/text/WidgetFont.h"
#include "bolt/ui/widgets/WidgetImage.h"

namespace bolt {
namespace ui {

namespace {
// Built during static initialisation, which ties the name "Text" to the function that creates one.
const ObjectFactory::TypeInfo kTextTypeInfo("Text", &Text::createInstance);
}  // namespace

Text::Text() {
    // The label rasterises its text to learn its size.
    setMeasuresRendererLazily(true);
}

Text::~Text() = default;

Text* Text::create() {
    auto* widget = new (std::nothrow) Text();
    if (widget && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

Text* Text::create(const std::string& textContent, const std::string& fontName, int fontSize) {
    auto* widget = new (std::nothrow) Text();
    if (widget && widget->init(textContent, fontName, fontSize)) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

Ref* Text::createInstance() {
    return create();
}

bool Text::init(const std::string& textContent, const std::string& fontName, int fontSize) {
    // Has to come first: the setters below dereference the label that createRenderers makes.
    if (!Widget::init()) return false;
    setFontName(fontName);
    // Follows setFontName because it reads the _type chosen there.
    setFontSize(fontSize);
    setString(textContent);
    return true;
}

std::string Text::getDescription() const {
    // What the layout tools and older scripts expect to see.
    return "Label";
}

void Text::createRenderers() {
    _labelRenderer = Label::create();
    addProtectedChild(_labelRenderer.get(), -1, -1);
}

void Text::setString(const std::string& text) {
    // The same string returns early, so no fit is requested and the label keeps its layout.
    if (text == _labelRenderer->getString()) return;
    settleBeforeRendererChange();
    _labelRenderer->setString(text);
    requestContentSizeFit();
    _labelRendererAdaptDirty = true;
}

const std::string& Text::getString() const {
    return _labelRenderer->getString();
}

int64_t Text::getStringLength() const {
    return static_cast<int64_t>(_labelRenderer->getStringLength());
}

void Text::setFontName(const std::string& name) {
    settleBeforeRendererChange();
    // Given the size now in force and whether the old font was a file. _type may change only after
    // this call, since the argument describes the font being replaced.
    const bool fontFile = applyWidgetFont(_labelRenderer.get(), name, static_cast<float>(_fontSize),
                                          _type == Type::TTF, "Text");
    _type = fontFile ? Type::TTF : Type::SYSTEM;
    _fontName = name;
    requestContentSizeFit();
    _labelRendererAdaptDirty = true;
}

void Text::setFontSize(int size) {
    settleBeforeRendererChange();
    applyWidgetFontSize(_labelRenderer.get(), static_cast<float>(size), _type == Type::TTF);
    // Kept so that a later setFontName can apply the same size to the new font.
    _fontSize = size;
    requestContentSizeFit();
    _labelRendererAdaptDirty = true;
}

void Text::setTextAreaSize(const Size& size) {
    settleBeforeRendererChange();
    _labelRenderer->setDimensions(size.width, size.height);
    // While the widget takes its size from the label, the area bounds only the label and the
    // custom size stays as it was.
    if (!_ignoreSize) _customSize = size;
    requestContentSizeFit();
    _labelRendererAdaptDirty = true;
}

const Size& Text::getTextAreaSize() const {
    return _labelRenderer->getDimensions();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    // setAlignment takes both axes, so the other one is read back and passed on unchanged.
    _labelRenderer->setAlignment(alignment, _labelRenderer->getVerticalAlignment());
}

TextHAlignment Text::getTextHorizontalAlignment() const {
    return _labelRenderer->getHorizontalAlignment();
}

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    _labelRenderer->setAlignment(_labelRenderer->getHorizontalAlignment(), alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const {
    return _labelRenderer->getVerticalAlignment();
}

void Text::setTextColor(const Color4B& color) {
    _labelRenderer->setTextColor(color);
}

const Color4B& Text::getTextColor() const {
    return _labelRenderer->getTextColor();
}

void Text::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    // The effects change the label's size but not the widget's: an owed fit measures without them.
    settleContentSize();
    _labelRenderer->enableShadow(shadowColor, offset, blurRadius);
}

void Text::enableOutline(const Color4B& outlineColor, int outlineSize) {
    settleContentSize();
    _labelRenderer->enableOutline(outlineColor, outlineSize);
}

void Text::enableGlow(const Color4B& glowColor) {
    settleContentSize();
    // Glow is applied only with a font file; with a system font the call does no more than settle
    // the size.
    if (_type == Type::TTF) _labelRenderer->enableGlow(glowColor);
}

void Text::disableEffect() {
    settleContentSize();
    _labelRenderer->disableEffect();
}

Node* Text::getVirtualRenderer() {
    // Whoever changes the label directly does so after the fit owed.
    settleContentSize();
    return _labelRenderer.get();
}

Size Text::getVirtualRendererSize() const {
    return _labelRenderer->getContentSize();
}

Size Text::getAutoRenderSize() {
    settleContentSize();
    Size size = _labelRenderer->getContentSize();
    if (_ignoreSize) return size;
    // Fitted, the label is bounded by the content size, so the bounds are lifted for one
    // measurement and then put back from _contentSize, as adaptRenderers sets them.
    _labelRenderer->setDimensions(0, 0);
    size = _labelRenderer->getContentSize();
    _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    return size;
}

void Text::handleSizeChanged() {
    Widget::handleSizeChanged();
    // The label's dimensions, scale and position are all worked out from the content size.
    _labelRendererAdaptDirty = true;
}

void Text::adaptRenderers() {
    if (!_labelRendererAdaptDirty) return;
    // Cleared before the work, so a mark set during the fit is kept for the next pass.
    _labelRendererAdaptDirty = false;
    // Fitted, the label first lays its text out in the content size.
    if (_ignoreSize) {
        _labelRenderer->setDimensions(0, 0);
    } else {
        _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    }
    // Built after setDimensions, since that call can change the content size read here.
    const RendererFit fit{_labelRenderer.get(), _labelRenderer->getContentSize(), !_ignoreSize, nullptr};
    const Vec2 centre(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    _normalScale = fitWidgetRenderer(fit, _contentSize, centre).scale;
}

void Text::showNormalState() {
    if (!_touchScaleChangeEnabled) return;
    _labelRenderer->setScaleX(_normalScale.x);
    _labelRenderer->setScaleY(_normalScale.y);
}

void Text::showPressedState() {
    if (!_touchScaleChangeEnabled) return;
    // Added to the stored normal scale, not to the label's current one, so repeated presses do not
    // add up: with a normal scale of 1.5 and an offset of 0.1 every press gives 1.6.
    _labelRenderer->setScaleX(_normalScale.x + _onSelectedScaleOffset);
    _labelRenderer->setScaleY(_normalScale.y + _onSelectedScaleOffset);
}

Widget* Text::createCloneInstance() {
    return create();
}

void Text::copyOwnProperties(Widget* model) {
    auto* text = dynamic_cast<Text*>(model);
    // A model of another type leaves this widget's own properties untouched.
    if (!text) return;
    // Name before size, as in init: _type is not copied but worked out again from the name.
    setFontName(text->_fontName);
    setFontSize(text->_fontSize);
    setString(text->getString());
    setTouchScaleChangeEnabled(text->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(text->getTextHorizontalAlignment());
    setTextVerticalAlignment(text->getTextVerticalAlignment());
    setTextAreaSize(text->getTextAreaSize());
    // Given last, after setTextAreaSize may have overwritten _customSize.
    setContentSize(text->getContentSize());
}

}  // namespace ui
}  // namespace bolt
