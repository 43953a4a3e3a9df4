#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/renderer/FontDefinition.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/scene/sprites/SpriteBatchNode.h"
#include "bolt/text-and-drawing/FontAtlas.h"
#include "bolt/text-and-drawing/LabelProtocol.h"
#include "bolt/text-and-drawing/TTFConfig.h"

namespace bolt {

class EventCustom;
class Sprite;
class Texture2D;

// One placed UTF-16 unit of a label's text.
struct LabelLetterRecord {
    // Invalid for line feeds and for letters the font lacks.
    FontLetterDefinition definition;
    Vec2 position;           // points: the top-left corner of the letter's box
    Size size;               // points
    int32_t atlasIndex = 0;  // the letter's quad in the batch of its page
};

// The text node. It shows a UTF-8 text in an outline font (TTF), a bitmap font, a character map
// or the platform's system font. Atlas fonts share their letters through FontAtlasRegistry and are
// drawn as quads, one batch per atlas page, by one render command; a system-font label is one
// sprite of a texture the device renders. Setters only store and mark: the label rebuilds at most
// once per frame, when visited or asked for its size, line count or a letter. Main thread only.
class Label : public SpriteBatchNode, public LabelProtocol {
public:
    // ---- creation (autoreleased, or null) ----
    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size(0.0f, 0.0f),
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // Null when the font file does not exist or cannot be read.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size(0.0f, 0.0f),
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                    int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& plistFile);

    // The atlas argument is kept as given (every creator passes null).
    Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
          TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false,
          bool useA8Shader = false);
    ~Label() override;

    // ---- font kinds ----
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }
    // Copies the definition for the system-font renderer (legacy labels); its shadow becomes the
    // label's shadow, and its fill colour the text colour.
    virtual void applyFontDefinition(const FontDefinition& textDefinition);
    const FontDefinition& getFontDefinition() const { return _fontDefinition; }
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    LabelFontKind getFontKind() const { return _currentLabelType; }

    // ---- text and layout settings ----
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _originalUTF8String; }
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _labelDimensions; }
    void setWidth(float width) { setDimensions(width, _labelHeight); }
    float getWidth() const { return _labelWidth; }
    void setHeight(float height) { setDimensions(_labelWidth, height); }
    float getHeight() const { return _labelHeight; }
    // Only while the label has no width of its own.
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return _maxLineWidth; }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    bool isLineBreakWithoutSpace() const { return _lineBreakWithoutSpaces; }
    // Pixels.
    void setLineHeight(float height);
    float getLineHeight() const;
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    void setClipMarginEnabled(bool clipEnabled) { _clipEnabled = clipEnabled; }
    bool isClipMarginEnabled() const { return _clipEnabled; }
    int getStringNumLines();
    // UTF-16 units of the text as laid out (line breaks inserted).
    int getStringLength() const { return static_cast<int>(_currentUTF16String.length()); }
    const std::u16string& getLaidOutText() const { return _currentUTF16String; }

    // ---- content ----
    virtual void updateContent();
    // A sprite over the letter that scripts can move, scale or fade; null for a system-font label,
    // an index out of range or a letter without a definition.
    virtual Sprite* getLetter(int letterIndex);
    const std::vector<LabelLetterRecord>& getLetterRecords() const { return _lettersInfo; }
    int getShownLetterCount() const { return _limitShowCount; }
    const std::vector<SpriteBatchNode*>& getBatchNodes() const { return _batchNodes; }
    Sprite* getSystemFontSprite() const { return _textSprite; }
    Sprite* getShadowSprite() const { return _shadowNode; }
    float getFontScale() const { return _fontScale; }
    bool isDistanceFieldUsed() const { return _useDistanceField; }
    bool isContentDirty() const { return _contentDirty; }

    // ---- layout steps (LabelTextLayout) ----
    virtual void layoutGlyphs();
    void countLines();
    bool refreshKernings(const std::u16string& text);
    // index is the letter's place in the laid-out text; outside it nothing is stored and the answer
    // is false.
    bool storeLetterRecord(const Vec2& position, const FontLetterDefinition& definition, int index);
    bool storeLineBreakRecord(int index);
    void writeLetterQuads();

    // ---- drawing and effects ----
    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    // The blur radius is accepted and not used: shadows are drawn sharp.
    virtual void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 255),
                              const Size& offset = Size(2.0f, -2.0f), int blurRadius = 0);
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();
    virtual void refreshProgramAndEffect();
    LabelEffectKind getLabelEffectKind() const { return _currLabelEffect; }
    const Color4B& getEffectColor() const { return _effectColor; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    // Pixels (the offset given times the content scale factor).
    const Size& getShadowOffset() const { return _shadowOffset; }
    int getOutlineSize() const { return _outlineSize; }
    GLint getTextColorUniformLocation() const { return _uniformTextColor; }
    GLint getEffectColorUniformLocation() const { return _uniformEffectColor; }

    // ---- node operations ----
    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    using Node::setScale;
    const Size& getContentSize() const override;
    // The label adds its own children; nothing else may.
    using SpriteBatchNode::addChild;
    void addChild(Node* child, int localZOrder, int tag) override {}
    void addChild(Node* child, int localZOrder, const std::string& name) override {}
    void sortAllChildren() override {}
    // A removal that takes the system-font sprite or its shadow makes the label forget them: it
    // shows no text until its content is made again.
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    using SpriteBatchNode::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using SpriteBatchNode::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Rect getBoundingBox() const override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;

protected:
    friend class LabelTextLayout;

    void updateColor() override;
    void resetToSystemFont();
    void applySystemFontChange();
    virtual void switchFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false,
                                 bool useA8Shader = false);
    void createSystemFontSprite();
    void drawBatches(const Mat4& transform, bool transformUpdated);
    void drawPlainShadow();
    void drawSystemFontSprite(Renderer* renderer, uint32_t parentFlags);
    void onPurgeFontAtlas(EventCustom* event);
    void onResetFontAtlas(EventCustom* event);

private:
    // Registers the atlas purge and reset handlers, once.
    void listenForAtlasEvents();
    // Gives the atlas back and forgets the page batches beyond the label itself.
    void releaseFontAtlas();
    void dropPageBatches();
    void removeLetterSprite(Sprite* letter, bool cleanup = true);
    // Every letter sprite made by getLetter, in any page batch.
    std::vector<Sprite*> collectLetterSprites() const;
    void refreshLetterSprites();
    // A distance-field label's node scale holds its font scale; leaving the distance field gives
    // the node back the scale its owner set.
    void leaveDistanceFieldScale();
    // The shadow offset in points, as node positions are.
    Vec2 shadowOffsetInPoints() const;
    // Whether index names a letter of the laid-out text; logs the operation when not.
    bool isLetterIndex(const char* operation, int index) const;

    std::string _bmFontPath;
    bool _isOpacityModifyRGB = false;
    bool _contentDirty = false;
    bool _systemFontDirty = false;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12.0f;
    LabelFontKind _currentLabelType = LabelFontKind::SYSTEM_FONT;
    // The label itself first (page 0); the page batches after it hold one reference each.
    std::vector<SpriteBatchNode*> _batchNodes;
    FontAtlas* _fontAtlas = nullptr;
    std::vector<LabelLetterRecord> _lettersInfo;
    TTFConfig _fontConfig;
    // The custom glyph text of the stored configuration, kept here so the configuration never
    // points at a caller's freed buffer when it is applied again after a purge.
    std::string _customGlyphsCopy;
    Sprite* _textSprite = nullptr;
    FontDefinition _fontDefinition;
    bool _compatibleMode = false;
    Sprite* _reusedLetter = nullptr;
    Rect _reusedRect;
    int _limitShowCount = 0;
    float _additionalKerning = 0.0f;
    float _commonLineHeight = 0.0f;
    bool _lineBreakWithoutSpaces = false;
    std::unique_ptr<int[]> _horizontalKernings;
    int _horizontalKerningCount = 0;
    float _maxLineWidth = 0.0f;
    Size _labelDimensions;
    float _labelWidth = 0.0f;
    float _labelHeight = 0.0f;
    TextHAlignment _hAlignment;
    TextVAlignment _vAlignment;
    int _currNumLines = -1;
    std::u16string _currentUTF16String;
    std::string _originalUTF8String;
    float _fontScale = 1.0f;
    bool _useDistanceField;
    bool _useA8Shader;
    LabelEffectKind _currLabelEffect = LabelEffectKind::NORMAL;
    Color4B _effectColor = Color4B(0, 0, 0, 0);
    Color4F _effectColorF = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    GLint _uniformEffectColor = 0;
    GLint _uniformTextColor = 0;
    CustomCommand _customCommand;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    int _shadowBlurRadius = 0;
    Mat4 _shadowTransform;
    Color3B _shadowColor3B = Color3B(0, 0, 0);
    float _shadowOpacity = 0.0f;
    Sprite* _shadowNode = nullptr;
    int _outlineSize = 0;
    Color4B _textColor = Color4B(255, 255, 255, 255);
    Color4F _textColorF = Color4F(1.0f, 1.0f, 1.0f, 1.0f);
    bool _clipEnabled = false;
    bool _blendFuncDirty = false;
    bool _insideBounds = true;
    bool _allLettersValid = true;
    bool _listensForAtlasEvents = false;
};

// The placement steps of an atlas label's layout. They read and write the label's fields.
class LabelTextLayout {
public:
    static bool placeLetters(Label* label);
    static bool breakLines(Label* label);
    static bool alignLines(Label* label);
};

}  // namespace bolt
