/*
 * Builds the elements that make up a rich text and fills in their fields. The static create
 * functions go through one helper that allocates, runs the subclass's init and hands back an
 * autoreleased object, or null on failure. Each subclass init first lets the base store tag,
 * colour and opacity, then keeps its own content. Only the custom node element holds a counted
 * reference, which its destructor gives up.
 */
#include "bolt/ui/text/RichElement.h"

#include <new>

#include "bolt/scene/nodes/Node.h"

namespace bolt {
namespace ui {

namespace {

template <typename T, typename... Args>
T* createElement(Args&&... args) {
    // T() fixes the element's type through the subclass constructor; the other values come from
    // init. With nothrow a failed allocation gives null, which skips init and makes the delete
    // below a no-op.
    T* element = new (std::nothrow) T();
    if (element && element->init(args...)) {
        element->autorelease();
        return element;
    }
    delete element;
    return nullptr;
}

}  // namespace

bool RichElement::init(int tag, const Color3B& color, uint8_t opacity) {
    _tag = tag;
    _color = color;
    _opacity = opacity;
    return true;
}

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity,
                                         const std::string& text, const std::string& fontName,
                                         float fontSize) {
    return createElement<RichElementText>(tag, color, opacity, text, fontName, fontSize);
}

bool RichElementText::init(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                           const std::string& fontName, float fontSize) {
    if (!RichElement::init(tag, color, opacity)) return false;
    _text = text;
    _fontName = fontName;
    _fontSize = fontSize;
    return true;
}

RichElementImage* RichElementImage::create(int tag, const Color3B& color, uint8_t opacity,
                                           const std::string& filePath) {
    return createElement<RichElementImage>(tag, color, opacity, filePath);
}

bool RichElementImage::init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath) {
    if (!RichElement::init(tag, color, opacity)) return false;
    _filePath = filePath;
    return true;
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, uint8_t opacity,
                                                     Node* customNode) {
    return createElement<RichElementCustomNode>(tag, color, opacity, customNode);
}

bool RichElementCustomNode::init(int tag, const Color3B& color, uint8_t opacity, Node* customNode) {
    if (!RichElement::init(tag, color, opacity)) return false;
    // Retained before the old one goes, in case they are the same node.
    if (customNode) customNode->retain();
    // Null until the first init, so this matters when init runs again on the same element.
    if (_customNode) _customNode->release();
    _customNode = customNode;
    return true;
}

RichElementCustomNode::~RichElementCustomNode() {
    if (_customNode) _customNode->release();
}

}  // namespace ui
}  // namespace bolt
