#pragma once

#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/TextureProtocol.h"
#include "bolt/text-and-drawing/LabelProtocol.h"

namespace bolt {

class Label;
class Sprite;

// The older bitmap-font text node, kept for scripts: a plain node that owns one Label set up with
// a bitmap font and forwards to it. Its content size is the label's; its letters are reached by
// index, through getLetter or getChildByTag. Main thread only.
class LabelBMFont : public Node, public LabelProtocol, public BlendProtocol {
public:
    static LabelBMFont* create();
    // Null when the bitmap font cannot be read.
    static LabelBMFont* create(const std::string& text, const std::string& bmfontFile, float width = 0.0f,
                               TextHAlignment alignment = TextHAlignment::LEFT,
                               const Vec2& imageOffset = Vec2::ZERO);

    // Public for the scripts' "new": a system-font label until a bitmap font is given.
    LabelBMFont();
    ~LabelBMFont() override;

    // False when the font cannot be read (the label is then back on the system font).
    bool initWithString(const std::string& text, const std::string& bmfontFile, float width = 0.0f,
                        TextHAlignment alignment = TextHAlignment::LEFT,
                        const Vec2& imageOffset = Vec2::ZERO);

    void setString(const std::string& text) override;
    const std::string& getString() const override;
    void setAlignment(TextHAlignment alignment);
    // The label's maximum line width.
    void setWidth(float width);
    void setLineBreakWithoutSpace(bool breakWithoutSpace);

    // Switches the label's font when the name differs from the one stored.
    void setFntFile(const std::string& bmfontFile, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getFntFile() const { return _bmFontFile; }

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override;
    // Colours the text; the node's own colour stays.
    void setColor(const Color3B& color) override;

    // The sprite of letter index (see Label::getLetter).
    virtual Sprite* getLetter(int index);
    // Letters by index, as getLetter.
    Node* getChildByTag(int tag) const override;

    Label* getLabel() const { return _label.get(); }

    std::string getDescription() const override;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;

private:
    void takeLabelSize() const;

    std::string _bmFontFile;
    // Owned as well as a child: a script that removes the node's children takes the label off
    // (the text is no longer drawn) but the node goes on working with it.
    RefPtr<Label> _label;
};

}  // namespace bolt
