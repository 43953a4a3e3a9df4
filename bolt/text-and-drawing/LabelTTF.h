#pragma once

#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/renderer/FontDefinition.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/TextureProtocol.h"
#include "bolt/text-and-drawing/LabelProtocol.h"

namespace bolt {

class Label;

// The older system-font text node, kept for scripts: a plain node that owns one Label (its render
// label, anchored at its bottom left) and forwards every setting to it. The node's own content size
// follows the render label's at the next visit or size query. Colour and opacity cascade to the
// render label. Main thread only.
class LabelTTF : public Node, public LabelProtocol, public BlendProtocol {
public:
    // Never null short of memory.
    static LabelTTF* create();
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size(0.0f, 0.0f),
                            TextHAlignment hAlignment = TextHAlignment::CENTER,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    static LabelTTF* createWithFontDefinition(const std::string& text, const FontDefinition& textDefinition);

    // Public for the scripts' "new"; the node starts with an empty system-font render label.
    LabelTTF();
    ~LabelTTF() override;

    // Always true.
    bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(0.0f, 0.0f),
                        TextHAlignment hAlignment = TextHAlignment::LEFT,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithStringAndTextDefinition(const std::string& text, const FontDefinition& textDefinition);

    void setString(const std::string& text) override;
    const std::string& getString() const override;

    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const;
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getVerticalAlignment() const;
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const;
    void setFontSize(float fontSize);
    float getFontSize() const;
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const;

    // Opacity 0..1 (clamped); the blur is drawn sharp. The texture flags are kept for the scripts'
    // sake: the render label always redraws at its next visit.
    void enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur,
                      bool updateTexture = true);
    void disableShadow(bool updateTexture = true);
    void enableStroke(const Color3B& strokeColor, float strokeSize, bool updateTexture = true);
    void disableStroke(bool updateTexture = true);
    void setFontFillColor(const Color3B& tintColor, bool updateTexture = true);
    void setTextDefinition(const FontDefinition& textDefinition);
    const FontDefinition& getTextDefinition() const;

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    // Mirrors the render label (its scale becomes -1), not the node.
    void setFlippedX(bool flippedX);
    void setFlippedY(bool flippedY);

    Label* getRenderLabel() const { return _renderLabel.get(); }
    bool isContentDirty() const { return _contentDirty; }

    std::string getDescription() const override;
    const Size& getContentSize() const override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Rect getBoundingBox() const override;

private:
    // The render label's size becomes the node's.
    void takeLabelSize() const;

    // Owned as well as a child: a script that removes the node's children takes the label off
    // (the text is no longer drawn) but the node goes on working with it.
    RefPtr<Label> _renderLabel;
    bool _contentDirty = false;
};

}  // namespace bolt
