/*
 * Presents a text node whose work is done by one Label, held in _renderLabel and added as a child.
 * Setters that can affect the size forward their value and raise _contentDirty. The next visit
 * then copies the label's size to this node before drawing. The size and bounding-box getters do
 * not wait for that visit but copy the size at once. Colour, blending and flipping leave the flag
 * alone.
 */
#include "bolt/text-and-drawing/LabelTTF.h"

#include <cstdio>
#include <new>

#include "bolt/text-and-drawing/Label.h"

namespace bolt {

LabelTTF* LabelTTF::create() {
    auto* label = new (std::nothrow) LabelTTF();
    if (!label) return nullptr;
    // The constructor cannot report that its label is missing, so the check is made here and the
    // node is given up.
    if (!label->_renderLabel) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    // The node is already autoreleased when it comes back, so nothing has to be deleted here. The
    // result of the init call is not needed, because it returns true on all its paths.
    LabelTTF* label = create();
    if (label) label->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment);
    return label;
}

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& text, const FontDefinition& textDefinition) {
    LabelTTF* label = create();
    if (label) label->initWithStringAndTextDefinition(text, textDefinition);
    return label;
}

LabelTTF::LabelTTF() {
    _renderLabel = Label::create();
    if (_renderLabel) {
        // Anchored at the bottom left, the label covers the node's content rectangle from the
        // origin, whatever the node's own anchor is.
        _renderLabel->setAnchorPoint(Vec2(0.0f, 0.0f));
        addChild(_renderLabel.get());
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The text is drawn by the child, so colour and opacity set on this node must cascade to reach
    // it.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

LabelTTF::~LabelTTF() = default;

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (!_renderLabel) return true;
    _renderLabel->setString(text);
    _renderLabel->setSystemFontSize(fontSize);
    _renderLabel->setDimensions(dimensions.width, dimensions.height);
    _renderLabel->setAlignment(hAlignment, vAlignment);
    _renderLabel->setSystemFontName(fontName);
    // The size is not copied yet; one flag stands for all five changes above and the copy is made
    // once, when it is needed.
    _contentDirty = true;
    return true;
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& text,
                                               const FontDefinition& textDefinition) {
    if (!_renderLabel) return true;
    _renderLabel->applyFontDefinition(textDefinition);
    _renderLabel->setString(text);
    _contentDirty = true;
    return true;
}

void LabelTTF::setString(const std::string& text) {
    if (!_renderLabel) return;
    _renderLabel->setString(text);
    _contentDirty = true;
}

const std::string& LabelTTF::getString() const {
    return _renderLabel ? _renderLabel->getString() : EMPTY_STRING;
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment) {
    if (!_renderLabel) return;
    // The label takes both alignments in one call, so the vertical one is read back and passed on
    // unchanged. setVerticalAlignment does the same the other way round.
    _renderLabel->setAlignment(alignment, _renderLabel->getVerticalAlignment());
    _contentDirty = true;
}

TextHAlignment LabelTTF::getHorizontalAlignment() const {
    return _renderLabel ? _renderLabel->getHorizontalAlignment() : TextHAlignment::LEFT;
}

void LabelTTF::setVerticalAlignment(TextVAlignment alignment) {
    if (!_renderLabel) return;
    _renderLabel->setAlignment(_renderLabel->getHorizontalAlignment(), alignment);
    _contentDirty = true;
}

TextVAlignment LabelTTF::getVerticalAlignment() const {
    return _renderLabel ? _renderLabel->getVerticalAlignment() : TextVAlignment::TOP;
}

void LabelTTF::setDimensions(const Size& dimensions) {
    if (!_renderLabel) return;
    _renderLabel->setDimensions(dimensions.width, dimensions.height);
    _contentDirty = true;
}

const Size& LabelTTF::getDimensions() const {
    // A reference is returned, so the fallback has to be static; a local value would be gone once
    // the call ends.
    static const Size none;
    return _renderLabel ? _renderLabel->getDimensions() : none;
}

void LabelTTF::setFontSize(float fontSize) {
    if (!_renderLabel) return;
    _renderLabel->setSystemFontSize(fontSize);
    _contentDirty = true;
}

float LabelTTF::getFontSize() const {
    return _renderLabel ? _renderLabel->getSystemFontSize() : 0.0f;
}

void LabelTTF::setFontName(const std::string& fontName) {
    if (!_renderLabel) return;
    _renderLabel->setSystemFontName(fontName);
    _contentDirty = true;
}

const std::string& LabelTTF::getFontName() const {
    return _renderLabel ? _renderLabel->getSystemFontName() : EMPTY_STRING;
}

void LabelTTF::enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool) {
    if (!_renderLabel) return;
    // Opacity arrives as a fraction: 0.5 becomes 127.5 and is cut to 127, values above 1 end at
    // 255, and negative ones at 0. The shadow is black, and the blur has no visible effect because
    // Label::enableShadow stores a radius of 0.
    _renderLabel->enableShadow(Color4B(0, 0, 0, label_numbers::toByte(shadowOpacity * 255.0)), shadowOffset,
                               label_numbers::toInt(shadowBlur));
    _contentDirty = true;
}

// Goes through disableEffect, which resets outline and shadow together, so a stroke set earlier
// disappears with the shadow.
void LabelTTF::disableShadow(bool) {
    if (!_renderLabel) return;
    _renderLabel->disableEffect();
    _contentDirty = true;
}

// The stroke is drawn opaque. If the size comes out as zero or less, the label only stores the
// colour and its effect stays as it was.
void LabelTTF::enableStroke(const Color3B& strokeColor, float strokeSize, bool) {
    if (!_renderLabel) return;
    _renderLabel->enableOutline(Color4B(strokeColor.r, strokeColor.g, strokeColor.b, 255),
                                label_numbers::toInt(strokeSize));
    _contentDirty = true;
}

// The same call as in disableShadow, so it takes the shadow off as well.
void LabelTTF::disableStroke(bool) {
    if (!_renderLabel) return;
    _renderLabel->disableEffect();
    _contentDirty = true;
}

void LabelTTF::setFontFillColor(const Color3B& tintColor, bool) {
    // The size does not change with the colour.
    if (_renderLabel) _renderLabel->setTextColor(Color4B(tintColor.r, tintColor.g, tintColor.b, 255));
}

void LabelTTF::setTextDefinition(const FontDefinition& textDefinition) {
    if (!_renderLabel) return;
    _renderLabel->applyFontDefinition(textDefinition);
    _contentDirty = true;
}

const FontDefinition& LabelTTF::getTextDefinition() const {
    static const FontDefinition none;
    return _renderLabel ? _renderLabel->getFontDefinition() : none;
}

void LabelTTF::setBlendFunc(const BlendFunc& blendFunc) {
    if (_renderLabel) _renderLabel->setBlendFunc(blendFunc);
}

const BlendFunc& LabelTTF::getBlendFunc() const {
    return _renderLabel ? _renderLabel->getBlendFunc() : BlendFunc::ALPHA_PREMULTIPLIED;
}

void LabelTTF::setFlippedX(bool flippedX) {
    // The flip is a scale on the inner label, so the scale of this node stays free for its users.
    // It overwrites a horizontal scale set on the label directly.
    if (_renderLabel) _renderLabel->setScaleX(flippedX ? -1.0f : 1.0f);
}

void LabelTTF::setFlippedY(bool flippedY) {
    if (_renderLabel) _renderLabel->setScaleY(flippedY ? -1.0f : 1.0f);
}

void LabelTTF::takeLabelSize() const {
    // The const getters need the size refreshed as well, hence the cast.
    if (_renderLabel) const_cast<LabelTTF*>(this)->setContentSize(_renderLabel->getContentSize());
}

std::string LabelTTF::getDescription() const {
    char size[64];
    // %f writes six decimals, so a size of 24 appears as 24.000000. Even the largest float fits
    // the buffer.
    std::snprintf(size, sizeof(size), "%f", static_cast<double>(getFontSize()));
    return "<LabelTTF | FontName = " + getFontName() + ", FontSize = " + size + ", Label = '" + getString() +
           "'>";
}

const Size& LabelTTF::getContentSize() const {
    takeLabelSize();
    return Node::getContentSize();
}

void LabelTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (_contentDirty) {
        // Has to happen before Node::visit, because the anchor is a fraction of the size: at 200
        // by 40 the centre anchor lies at (100, 20). With the old size the text would be drawn out
        // of place.
        takeLabelSize();
        _contentDirty = false;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

Rect LabelTTF::getBoundingBox() const {
    // Brings the stored size up to date first, so the box does not depend on a visit having taken
    // place.
    takeLabelSize();
    return Node::getBoundingBox();
}

}  // namespace bolt
