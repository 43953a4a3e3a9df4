#pragma once

#include <sys/types.h>

#include <string>

#include "bolt/renderer/commands/QuadCommand.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/TextureProtocol.h"

namespace bolt {

class Texture2D;
class TextureAtlas;

// The base of nodes that draw many equally sized items cut from one texture (character-map labels,
// tile-map atlases, the statistics labels). It owns an atlas with room for the items, knows how many
// items fit in a row and a column of the texture, and draws the first quads of its atlas with one
// quad command. Subclasses fill the quads in updateAtlasValues.
class AtlasNode : public Node, public TextureProtocol {
public:
    // Null when the image cannot be loaded or the atlas cannot be made.
    static AtlasNode* create(const std::string& imageFile, int itemWidth, int itemHeight, int itemsToRender);

    ~AtlasNode() override;

    bool initWithImageFile(const std::string& imageFile, int itemWidth, int itemHeight, int itemsToRender);
    bool initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender);

    virtual void updateAtlasValues() {}

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas);
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    // Item counts from the texture size in pixels rather than points, from the next computation on.
    void setContentScaleIgnored(bool ignored) { _ignoreContentScaleFactor = ignored; }

    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }
    const QuadCommand& getQuadCommand() const { return _quadCommand; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void setOpacity(uint8_t opacity) override;
    // With opacity modifying RGB, the colour as set (before the opacity is multiplied in).
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

protected:
    AtlasNode();

    // Premultiplied textures blend (one, one minus source alpha) and carry opacity in their colour.
    void refreshBlendFunc();
    void computeItemCounts();

    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    Color3B _colorUnmodified = Color3B(255, 255, 255);
    TextureAtlas* _textureAtlas = nullptr;
    bool _isOpacityModifyRGB = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    ssize_t _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;
    QuadCommand _quadCommand;
};

}  // namespace bolt
