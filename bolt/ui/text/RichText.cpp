/*
 * Turns the list of elements into positioned child nodes of one container. The editing methods
 * only change the list and set the dirty flag; formatText then empties the container, makes or
 * fetches a node per element, collects the nodes in _lines and has arrangeLines place them. When
 * wrapping, placeText and placeNode decide the line breaks, sharing _leftSpaceWidth as the room
 * left on the last line. _lines is scratch data that lives for one format, and startNewLine must
 * have run before anything is pushed to it.
 */
#include "bolt/ui/text/RichText.h"

#include <algorithm>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/TextUtils.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/ui/layouts/Helper.h"
#include "bolt/ui/text/WidgetFont.h"

namespace bolt {
namespace ui {

namespace {

// A label for the run: from the font file when one of that name exists, else in the system font.
Label* makeLabel(const std::string& text, const std::string& fontName, float fontSize) {
    // placeText measures a run by the content width of the label made here, so measuring and
    // showing use the same font choice.
    if (isFontFile(fontName)) {
        return Label::createWithTTF(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT,
                                    TextVAlignment::TOP);
    }
    return Label::createWithSystemFont(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT,
                                       TextVAlignment::TOP);
}

void applyLook(Node* renderer, const Color3B& color, uint8_t opacity) {
    renderer->setColor(color);
    renderer->setOpacity(opacity);
}

}  // namespace

RichText::RichText() = default;

RichText::~RichText() {
    _richElements.clear();
}

RichText* RichText::create() {
    auto* widget = new (std::nothrow) RichText();
    if (widget && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

std::string RichText::getDescription() const {
    return "RichText";
}

void RichText::createRenderers() {
    _elementRenderersContainer = Node::create();
    _elementRenderersContainer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_elementRenderersContainer.get(), 0, -1);
}

void RichText::adaptRenderers() {
    // Cheap when nothing has changed: formatText returns at once unless the dirty flag is set.
    formatText();
}

// ---- elements ----

void RichText::pushBackElement(RichElement* element) {
    if (!element) return;
    _richElements.pushBack(element);
    _formatTextDirty = true;
}

void RichText::insertElement(RichElement* element, int index) {
    if (!element) return;
    // An index equal to the count is allowed here and appends; removeElement refuses it, as no
    // element stands there.
    if (index < 0 || index > _richElements.size()) {
        printLog("RichText::insertElement: index %d out of range (%zd elements)", index,
                 _richElements.size());
        return;
    }
    _richElements.insert(index, element);
    _formatTextDirty = true;
}

void RichText::removeElement(int index) {
    if (index < 0 || index >= _richElements.size()) {
        printLog("RichText::removeElement: index %d out of range (%zd elements)", index,
                 _richElements.size());
        return;
    }
    _richElements.erase(index);
    _formatTextDirty = true;
}

void RichText::removeElement(RichElement* element) {
    _richElements.eraseObject(element);
    // Set even when the element was not in the list, which costs one rebuild with the same result.
    _formatTextDirty = true;
}

// ---- widget hooks ----

void RichText::setAnchorPoint(const Vec2& anchorPoint) {
    Widget::setAnchorPoint(anchorPoint);
    // Set from init before the container exists.
    if (_elementRenderersContainer) _elementRenderersContainer->setAnchorPoint(anchorPoint);
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
    if (_ignoreSize == ignore) return;
    // The mode chooses between one line and wrapping, so a switch needs all renderers placed anew.
    _formatTextDirty = true;
    Widget::ignoreContentAdaptWithSize(ignore);
}

Size RichText::getVirtualRendererSize() const {
    return _elementRenderersContainer.get() ? _elementRenderersContainer->getContentSize() : Size::ZERO;
}

// ---- formatting ----

void RichText::formatText() {
    if (!_formatTextDirty || !_elementRenderersContainer) return;
    // Must come before the elements are walked: a custom node is the element's own node, not a
    // fresh renderer, so it has to leave the container before arrangeLines adds it again.
    _elementRenderersContainer->removeAllChildren();
    _lines.clear();
    // Gives _lines its first entry. pushToCurrentLine and arrangeLines use back() and front(),
    // which are undefined on an empty vector, and this holds for a text without elements too.
    startNewLine();

    for (RichElement* element : _richElements) {
        if (_ignoreSize) {
            Node* renderer = nullptr;
            // The type is set by each subclass's constructor, which is what makes the static_casts
            // here and in the wrapping switch valid.
            switch (element->getType()) {
                case RichElement::Type::TEXT: {
                    auto* text = static_cast<RichElementText*>(element);
                    renderer = makeLabel(text->getText(), text->getFontName(), text->getFontSize());
                    break;
                }
                case RichElement::Type::IMAGE:
                    renderer = Sprite::create(static_cast<RichElementImage*>(element)->getFilePath());
                    break;
                case RichElement::Type::CUSTOM:
                    renderer = static_cast<RichElementCustomNode*>(element)->getCustomNode();
                    break;
            }
            // A font or image that cannot be loaded leaves its element out.
            if (!renderer) continue;
            applyLook(renderer, element->getColor(), element->getOpacity());
            pushToCurrentLine(renderer);
            continue;
        }
        switch (element->getType()) {
            case RichElement::Type::TEXT: {
                auto* text = static_cast<RichElementText*>(element);
                placeText(text->getText(), text->getFontName(), text->getFontSize(), text->getColor(),
                          text->getOpacity());
                break;
            }
            case RichElement::Type::IMAGE:
                placeNode(Sprite::create(static_cast<RichElementImage*>(element)->getFilePath()));
                break;
            case RichElement::Type::CUSTOM:
                placeNode(static_cast<RichElementCustomNode*>(element)->getCustomNode());
                break;
        }
    }
    arrangeLines();
    // Cleared last, so a mark set while the lines were being arranged is dropped with it.
    _formatTextDirty = false;
}

void RichText::startNewLine() {
    // Wrapping is measured against the custom width, not the current content width.
    _leftSpaceWidth = _customSize.width;
    _lines.emplace_back();
}

void RichText::pushToCurrentLine(Node* renderer) {
    _lines.back().pushBack(renderer);
}

void RichText::placeText(const std::string& text, const std::string& fontName, float fontSize,
                         const Color3B& color, uint8_t opacity) {
    // The rest of the run goes round this loop once per line it reaches.
    std::string rest = text;
    // Each pass either places all that is left and returns, or puts a head on the current line,
    // opens a new line and goes on with the remainder.
    for (;;) {
        Label* whole = makeLabel(rest, fontName, fontSize);
        if (!whole) {
            printLog("RichText: no label for a run in font \"%s\"", fontName.c_str());
            return;
        }
        const float width = whole->getContentSize().width;
        const bool lineWasEmpty = _lines.back().empty();
        // Charged in full before it is known whether the run fits. If it is cut, the share below
        // works back to the room there was, and startNewLine resets the figure. A run that fits
        // exactly leaves 0 and stays on the line.
        _leftSpaceWidth -= width;
        if (_leftSpaceWidth >= 0.0f) {
            applyLook(whole, color, opacity);
            pushToCurrentLine(whole);
            return;
        }

        const int count = TextUtils::utf8CharacterCount(rest);
        // Also keeps a zero width away from the division below.
        if (width <= 0.0f) {
            // Takes no room (the line was already overfull).
            applyLook(whole, color, opacity);
            pushToCurrentLine(whole);
            return;
        }
        if (count <= 0) {
            // Text that is not valid UTF-8 cannot be cut: it goes whole onto a line of its own.
            if (!lineWasEmpty) {
                startNewLine();
                _leftSpaceWidth -= width;
            }
            applyLook(whole, color, opacity);
            pushToCurrentLine(whole);
            return;
        }

        // The share of the characters that the space left before this run holds, as if all
        // characters were equally wide.
        const float share = (_leftSpaceWidth / width + 1.0f) * static_cast<float>(count);
        // Clamped to 0 .. count before use; the cast rounds down, so a share of 6.9 takes 6
        // characters.
        int head = share <= 0.0f ? 0 : share >= static_cast<float>(count) ? count : static_cast<int>(share);
        // A line too narrow for even one character still takes one, or the run would never end.
        if (head == 0 && lineWasEmpty) head = 1;

        if (head >= 1) {
            const std::string headText =
                Helper::getSubStringOfUTF8String(rest, 0, static_cast<std::size_t>(head));
            if (Label* label = makeLabel(headText, fontName, fontSize)) {
                applyLook(label, color, opacity);
                pushToCurrentLine(label);
            }
        }
        // With a head of 0 nothing was pushed and the whole run is tried again on this new line.
        // That line is empty, so the next pass takes at least one character, and the loop ends.
        startNewLine();
        // Reached when a single character is wider than an empty line: it has been placed, and
        // whatever follows starts on the line just opened.
        if (head >= count) return;
        rest = Helper::getSubStringOfUTF8String(rest, static_cast<std::size_t>(head),
                                                static_cast<std::size_t>(count - head));
        if (rest.empty()) return;
    }
}

void RichText::placeNode(Node* node) {
    if (!node) {
        printLog("RichText: an image that cannot be loaded is left out");
        return;
    }
    const float width = node->getContentSize().width;
    _leftSpaceWidth -= width;
    if (_leftSpaceWidth < 0.0f) {
        startNewLine();
        pushToCurrentLine(node);
        // startNewLine has reset the room, so the node is charged again, now to its own line. A
        // node wider than the line leaves the figure negative, which sends the next node to a
        // further line.
        _leftSpaceWidth -= width;
    } else {
        pushToCurrentLine(node);
    }
}

void RichText::arrangeLines() {
    if (_ignoreSize) {
        float x = 0.0f;
        float height = 0.0f;
        // Without wrapping, formatText opens just one line, so the front one holds every renderer.
        for (Node* renderer : _lines.front()) {
            // With a zero anchor the position names the node's lower left corner, so x can simply
            // advance by the widths.
            renderer->setAnchorPoint(Vec2::ZERO);
            renderer->setPosition(x, 0.0f);
            _elementRenderersContainer->addChild(renderer, 1);
            const Size& size = renderer->getContentSize();
            x += size.width;
            height = std::max(height, size.height);
        }
        _elementRenderersContainer->setContentSize(Size(x, height));
    } else {
        // Heights are gathered first, because a line's y depends on its tallest renderer, which
        // must be known before the first one is placed.
        std::vector<float> lineHeights;
        lineHeights.reserve(_lines.size());
        for (const Vector<Node*>& line : _lines) {
            float height = 0.0f;
            for (Node* renderer : line) height = std::max(height, renderer->getContentSize().height);
            lineHeights.push_back(height);
        }
        float y = _customSize.height;
        for (std::size_t i = 0; i < _lines.size(); ++i) {
            y -= lineHeights[i] + _verticalSpace;
            float x = 0.0f;
            for (Node* renderer : _lines[i]) {
                renderer->setAnchorPoint(Vec2::ZERO);
                renderer->setPosition(x, y);
                _elementRenderersContainer->addChild(renderer, 1);
                x += renderer->getContentSize().width;
            }
        }
        _elementRenderersContainer->setContentSize(_contentSize);
    }
    _lines.clear();

    // Without wrapping this reads back the container size set above, so it has to follow the
    // branches.
    const Size size = _ignoreSize ? getVirtualRendererSize() : _customSize;
    fitContentSizeToRenderer(size);
    // Comes after the fit, which may change _contentSize; the container is placed at the middle of
    // the final size.
    _elementRenderersContainer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

}  // namespace ui
}  // namespace bolt
