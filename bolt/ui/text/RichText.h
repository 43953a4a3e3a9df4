#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/ui/text/RichElement.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {

class Label;
class Node;

namespace ui {

// A widget that lays out rich elements (text runs, images, any nodes) left to right in lines. With
// content adaption ignored (the default) everything goes on one line and the widget takes its
// size; otherwise lines wrap at the widget's width, text runs splitting between characters. Every
// change sets a flag; the next format (explicit, or before the next draw) rebuilds all renderers,
// which are the children of one container node.
class RichText : public Widget {
public:
    static RichText* create();

    ~RichText() override;
    std::string getDescription() const override;

    // Each change asks for a new format.
    void pushBackElement(RichElement* element);
    // An index outside 0 .. the element count is refused with a log line.
    void insertElement(RichElement* element, int index);
    // An index that names no element is refused with a log line.
    void removeElement(int index);
    // Its first occurrence, if any.
    void removeElement(RichElement* element);

    // The extra gap above every line; takes effect at the next format, which it does not ask for.
    void setVerticalSpace(float space) { _verticalSpace = space; }
    float getVerticalSpace() const { return _verticalSpace; }

    // Rebuilds the renderers from the elements when a change asked for it.
    void formatText();

    void setAnchorPoint(const Vec2& anchorPoint) override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    // The renderer container's size.
    Size getVirtualRendererSize() const override;

protected:
    RichText();

    void createRenderers() override;
    void adaptRenderers() override;

    void startNewLine();
    // Wrapping only: the run on the current line, the rest of it cut onto the following lines.
    void placeText(const std::string& text, const std::string& fontName, float fontSize, const Color3B& color,
                   uint8_t opacity);
    // Wrapping only: on the current line, or on a new one when it does not fit.
    void placeNode(Node* node);
    void pushToCurrentLine(Node* renderer);
    void arrangeLines();

    bool _formatTextDirty = true;
    Vector<RichElement*> _richElements;
    std::vector<Vector<Node*>> _lines;
    float _leftSpaceWidth = 0.0f;
    float _verticalSpace = 0.0f;
    RefPtr<Node> _elementRenderersContainer;
};

}  // namespace ui
}  // namespace bolt
