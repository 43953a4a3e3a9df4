/*
 * Implements a bitmap-font text node as a thin shell around one Label held in _label. Text, width,
 * alignment and blending go straight to that label. Calls that change the layout then copy its
 * size up through takeLabelSize, and getContentSize copies it again when asked, so a caller reads
 * the label's current size. The label is made in the constructor and may be missing, so the
 * methods test the pointer before they use it.
 */
#include "bolt/text-and-drawing/LabelBMFont.h"

#include <cstdio>
#include <new>

#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/Label.h"

namespace bolt {

LabelBMFont* LabelBMFont::create() {
    auto* label = new (std::nothrow) LabelBMFont();
    if (!label) return nullptr;
    // A constructor cannot report failure, so a label that could not be made is noticed here and
    // the half-built node is deleted.
    if (!label->_label) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& bmfontFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    auto* label = new (std::nothrow) LabelBMFont();
    if (label && label->initWithString(text, bmfontFile, width, alignment, imageOffset)) {
        label->autorelease();
        return label;
    }
    // Covers both failures: deleting null does nothing, and a node whose font failed was not yet
    // autoreleased.
    delete label;
    return nullptr;
}

LabelBMFont::LabelBMFont() {
    _label = Label::create();
    if (_label) {
        // With its anchor at the bottom left the label fills the node's content rectangle from the
        // origin, while the node itself is placed by its centre.
        _label->setAnchorPoint(Vec2(0.0f, 0.0f));
        addChild(_label.get());
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Set directly: the node's setter would also pass the opacity down at once.
    _cascadeOpacityEnabled = true;
}

LabelBMFont::~LabelBMFont() = default;

bool LabelBMFont::initWithString(const std::string& text, const std::string& bmfontFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    // The font comes first: on failure the stored name, width, alignment and text are left as they
    // were.
    if (!_label || !_label->setBMFontFilePath(bmfontFile, imageOffset)) return false;
    _bmFontFile = bmfontFile;
    _label->setMaxLineWidth(width);
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    _label->setString(text);
    takeLabelSize();
    return true;
}

void LabelBMFont::setString(const std::string& text) {
    if (!_label) return;
    _label->setString(text);
    takeLabelSize();
}

const std::string& LabelBMFont::getString() const {
    return _label ? _label->getString() : EMPTY_STRING;
}

void LabelBMFont::setAlignment(TextHAlignment alignment) {
    if (!_label) return;
    _label->setAlignment(alignment);
    takeLabelSize();
}

void LabelBMFont::setWidth(float width) {
    if (!_label) return;
    _label->setMaxLineWidth(width);
    takeLabelSize();
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    if (!_label) return;
    _label->setLineBreakWithoutSpace(breakWithoutSpace);
    takeLabelSize();
}

void LabelBMFont::setFntFile(const std::string& bmfontFile, const Vec2& imageOffset) {
    if (!_label || bmfontFile == _bmFontFile) return;
    // The size is not taken here; the next getContentSize call fetches it.
    _bmFontFile = bmfontFile;
    // A font that cannot be read leaves the label on the system font.
    _label->setBMFontFilePath(bmfontFile, imageOffset);
}

void LabelBMFont::setBlendFunc(const BlendFunc& blendFunc) {
    if (_label) _label->setBlendFunc(blendFunc);
}

const BlendFunc& LabelBMFont::getBlendFunc() const {
    return _label ? _label->getBlendFunc() : BlendFunc::ALPHA_PREMULTIPLIED;
}

void LabelBMFont::setOpacityModifyRGB(bool modify) {
    if (_label) _label->setOpacityModifyRGB(modify);
    // The label normally sits among these children and is told twice, which is harmless because
    // its setter returns early on an unchanged value.
    for (Node* child : getChildrenConst()) {
        if (child) child->setOpacityModifyRGB(modify);
    }
}

bool LabelBMFont::isOpacityModifyRGB() const {
    return _label && _label->isOpacityModifyRGB();
}

void LabelBMFont::setColor(const Color3B& color) {
    if (_label) _label->setColor(color);
}

Sprite* LabelBMFont::getLetter(int index) {
    return _label ? _label->getLetter(index) : nullptr;
}

// The tag is used as a letter index, so children are not searched by their own tags. The cast is
// needed because getLetter is not const.
Node* LabelBMFont::getChildByTag(int tag) const {
    return const_cast<LabelBMFont*>(this)->getLetter(tag);
}

void LabelBMFont::takeLabelSize() const {
    if (_label) const_cast<LabelBMFont*>(this)->setContentSize(_label->getContentSize());
}

std::string LabelBMFont::getDescription() const {
    char head[64];
    // Only the short head goes through the fixed buffer; the text is appended as a string, so its
    // length is not limited by it.
    std::snprintf(head, sizeof(head), "<LabelBMFont | Tag = %d, Label = '", _tag);
    return std::string(head) + getString() + "'>";
}

const Size& LabelBMFont::getContentSize() const {
    takeLabelSize();
    return Node::getContentSize();
}

Rect LabelBMFont::getBoundingBox() const {
    return Node::getBoundingBox();
}

}  // namespace bolt
