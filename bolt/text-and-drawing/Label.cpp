/*
 * Shows a string either as quads cut from a shared font atlas or, with a system font, as one
 * sprite whose texture holds the whole text. Setters record a value and mark it dirty;
 * updateContent rebuilds later, when a size, line count or letter is asked for. Fonts backed by an
 * atlas go through switchFontAtlas, which takes over the reference obtained from
 * FontAtlasRegistry; a failed lookup resets the label to the system font. The label itself is the
 * batch for page 0, and _batchNodes lists further pages after it. Letter sprites must leave those
 * page batches before the batches are dropped.
 */
#include "bolt/text-and-drawing/Label.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "bolt/director/ContentScale.h"
#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerCustom.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/TextUtils.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/FontAtlasRegistry.h"

namespace bolt {

namespace label_detail {

// Ends every create function. A label that failed its setup is deleted outright, which is possible
// because it has not been autoreleased yet; a good one is handed to the autorelease pool, so a
// caller that wants to keep it must retain it or add it to a parent.
Label* finish(Label* label, bool ok) {
    if (!label) return nullptr;
    if (!ok) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

// The font file of a TTF label is looked for before any atlas is made; a missing one is reported
// here, once.
bool fontFileFound(const std::string& fontFilePath) {
    FileUtils* files = FileUtils::getInstance();
    if (files->isFileExist(fontFilePath)) return true;
    files->warnFileNotFound("Label", fontFilePath);
    return false;
}

}  // namespace label_detail

// ---- creation ----

Label* Label::create() {
    return label_detail::finish(new (std::nothrow) Label(), true);
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment) {
    auto* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    if (!label) return nullptr;
    // These setters only store values and raise flags. The texture is rendered once, on the first
    // request that needs the content, and not once per setter.
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    return label_detail::finish(label, true);
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    if (!label) return nullptr;
    // The file check comes first and short-circuits, so a missing file never reaches the atlas
    // registry. Text and dimensions are set only once the font is in place, as a failed label is
    // deleted anyway.
    bool ok = label_detail::fontFileFound(fontFilePath) &&
              label->setTTFConfig(TTFConfig(fontFilePath, label_numbers::toInt(fontSize)));
    if (ok) {
        label->setDimensions(dimensions.width, dimensions.height);
        label->setString(text);
    }
    return label_detail::finish(label, ok);
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth) {
    auto* label = new (std::nothrow) Label(nullptr, hAlignment);
    if (!label) return nullptr;
    bool ok = label_detail::fontFileFound(ttfConfig.fontFilePath) && label->setTTFConfig(ttfConfig);
    if (ok) {
        // This has an effect only while the label has no fixed width; setMaxLineWidth ignores the
        // call once setDimensions has set one.
        label->setMaxLineWidth(static_cast<float>(maxLineWidth));
        label->setString(text);
    }
    return label_detail::finish(label, ok);
}

Label* Label::createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                               TextHAlignment hAlignment, int maxLineWidth, const Vec2& imageOffset) {
    auto* label = new (std::nothrow) Label(nullptr, hAlignment);
    if (!label) return nullptr;
    bool ok = label->setBMFontFilePath(bmfontFilePath, imageOffset);
    if (ok) {
        label->setMaxLineWidth(static_cast<float>(maxLineWidth));
        label->setString(text);
    }
    return label_detail::finish(label, ok);
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                int startCharMap) {
    auto* label = new (std::nothrow) Label();
    if (!label) return nullptr;
    return label_detail::finish(label, label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap));
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    auto* label = new (std::nothrow) Label();
    if (!label) return nullptr;
    return label_detail::finish(label, label->setCharMap(texture, itemWidth, itemHeight, startCharMap));
}

Label* Label::createWithCharMap(const std::string& plistFile) {
    auto* label = new (std::nothrow) Label();
    if (!label) return nullptr;
    return label_detail::finish(label, label->setCharMap(plistFile));
}

// ---- life cycle ----

Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
             bool useA8Shader)
    : _fontAtlas(atlas),
      _hAlignment(hAlignment),
      _vAlignment(vAlignment),
      _useDistanceField(useDistanceField),
      _useA8Shader(useA8Shader) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Entry 0 is the label itself, drawing page 0. The list holds no reference for it, which is
    // why the loops that release batches start at 1 and the list is cut back to one entry, never
    // to none.
    _batchNodes.push_back(this);
    resetToSystemFont();
    if (_fontAtlas) listenForAtlasEvents();
}

void Label::listenForAtlasEvents() {
    // Only a label that has held an atlas hears of atlases purged and rebuilt: most labels (the
    // system-font ones) never do, and a listener less is one less to make and take down per label.
    if (_listensForAtlasEvents || !eventDispatcher()) return;
    // Set only once a dispatcher exists, so a label that had none tries again at its next atlas
    // switch, while one that is already listening never registers the pair twice.
    _listensForAtlasEvents = true;
    auto* purge = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS,
                                              [this](EventCustom* event) { onPurgeFontAtlas(event); });
    eventDispatcher()->addEventListenerWithSceneGraphPriority(purge, this);
    auto* reset = EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS,
                                              [this](EventCustom* event) { onResetFontAtlas(event); });
    eventDispatcher()->addEventListenerWithSceneGraphPriority(reset, this);
}

Label::~Label() {
    _horizontalKernings.reset();
    releaseFontAtlas();
    if (_reusedLetter) _reusedLetter->release();
    _reusedLetter = nullptr;
    // Letter sprites must not stay listed by a batch that outlives them, nor point at ours.
    for (Sprite* letter : collectLetterSprites()) {
        if (SpriteBatchNode* batch = letter->getBatchNode()) batch->removeSpriteFromAtlas(letter);
    }
    // The page batches are only let go of: they are children, which the node lets go of as any,
    // and a removal would run their handlers on a label already being destroyed. One that only its
    // actions would keep goes all the same.
    for (size_t i = 1; i < _batchNodes.size(); ++i) {
        if (_batchNodes[i]->getParent() == this) _batchNodes[i]->stopAllActions();
        _batchNodes[i]->release();
    }
    _batchNodes.resize(1);
}

// Gives this label's reference back to the registry. Clearing the pointer makes a second call do
// nothing, so the reset, switch and destructor paths can all call it freely.
void Label::releaseFontAtlas() {
    if (_fontAtlas) FontAtlasRegistry::releaseAtlas(_fontAtlas);
    _fontAtlas = nullptr;
}

void Label::dropPageBatches() {
    for (size_t i = 1; i < _batchNodes.size(); ++i) {
        SpriteBatchNode* batch = _batchNodes[i];
        // The label holds its own reference to each page batch besides the one its parent holds,
        // so the batch survives the removal and is let go of only by the release below.
        if (batch->getParent() == this) Node::removeChild(batch, true);
        batch->release();
    }
    _batchNodes.resize(1);
}

// Returns the label to a plain 12-point Helvetica state and lets go of everything tied to the old
// font: atlas, page batches, children, colours, effect and distance-field scale. The string,
// dimensions and alignment are left as they were. The constructor uses it for the starting state,
// and each failed font change falls back to it.
void Label::resetToSystemFont() {
    _fontConfig = TTFConfig();
    _customGlyphsCopy.clear();
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12.0f;

    // Letter sprites of other pages leave their batches before those batches go.
    for (Sprite* letter : collectLetterSprites()) {
        // Letters on page 0 are children of the label itself and go with all its other children
        // further down; only those parented to a page batch have to be taken out here.
        if (letter->getParent() != this) removeLetterSprite(letter);
    }
    dropPageBatches();
    releaseFontAtlas();
    _currentLabelType = LabelFontKind::SYSTEM_FONT;
    _currLabelEffect = LabelEffectKind::NORMAL;
    _shadowBlurRadius = 0;
    if (_fontScale != 1.0f) leaveDistanceFieldScale();

    SpriteBatchNode::removeAllChildrenWithCleanup(true);
    _textSprite = nullptr;
    _shadowNode = nullptr;
    if (_reusedLetter) _reusedLetter->release();
    _reusedLetter = nullptr;

    _textColor = Color4B(255, 255, 255, 255);
    _textColorF = Color4F(1.0f, 1.0f, 1.0f, 1.0f);
    setColor(Color3B(255, 255, 255));

    _shadowEnabled = false;
    _clipEnabled = false;
    _blendFuncDirty = false;
}

// Takes the font factor out of the node's scale, so that the scale the caller sees stays the same.
// With a factor of 0.5 and a caller's scale of 2, the node holds 1.0, and 1.0 / 0.5 restores 2. A
// factor of 0 or less is never divided by.
void Label::leaveDistanceFieldScale() {
    if (_fontScale > 0.0f && _fontScale != 1.0f) {
        Node::setScale(_scaleX / _fontScale, _scaleY / _fontScale);
    }
    _fontScale = 1.0f;
    _useDistanceField = false;
}

// ---- font kinds ----

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    FontAtlas* atlas = FontAtlasRegistry::getTTFAtlas(ttfConfig);
    if (!atlas) {
        resetToSystemFont();
        return false;
    }
    _systemFontDirty = false;
    _currentLabelType = LabelFontKind::TTF;
    // Read before switchFontAtlas overwrites _useDistanceField; the branches below need the old
    // value to know whether a distance-field scale has to be undone.
    const bool wasDistanceField = _useDistanceField;
    switchFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);

    // The config carries a bare pointer, so the label keeps its own copy of the characters. When
    // the pointer already leads into that copy, as it does when onResetFontAtlas passes the
    // label's own config back, there is nothing to copy.
    if (ttfConfig.customGlyphs != _customGlyphsCopy.c_str() || _customGlyphsCopy.empty()) {
        _customGlyphsCopy = ttfConfig.customGlyphs ? ttfConfig.customGlyphs : "";
    }
    _fontConfig = ttfConfig;
    // Pointed at the label's copy, since the caller's buffer may be gone by the time the config is
    // used again after an atlas reset.
    _fontConfig.customGlyphs = ttfConfig.customGlyphs ? _customGlyphsCopy.c_str() : nullptr;

    if (_fontConfig.outlineSize <= 0) {
        _currLabelEffect = LabelEffectKind::NORMAL;
        refreshProgramAndEffect();
        if (_fontConfig.distanceFieldEnabled) {
            // Distance-field glyphs are scaled on the node from a base size of 50: a font size of
            // 30 at a content scale factor of 1 gives 30 / 50 = 0.6. The node's scale is replaced
            // by this factor, so the label's own scale reads as 1 afterwards.
            _fontScale = static_cast<float>(_fontConfig.fontSize) / 50.0f * usableContentScaleFactor();
            Node::setScale(_fontScale);
        } else if (wasDistanceField) {
            leaveDistanceFieldScale();
        }
    } else {
        // An outline and a distance field exclude each other here: the outline wins, and the
        // field's scale is taken off the node before the flags are cleared.
        if (wasDistanceField) leaveDistanceFieldScale();
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffectKind::OUTLINE;
        refreshProgramAndEffect();
    }
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset) {
    FontAtlas* atlas = FontAtlasRegistry::getBMFontAtlas(bmfontFilePath, imageOffset);
    if (!atlas) {
        resetToSystemFont();
        return false;
    }
    _bmFontPath = bmfontFilePath;
    // The kind is set before the switch because switchFontAtlas reads it to decide whether to
    // reset the effect and the shader program.
    _currentLabelType = LabelFontKind::BITMAP_FONT;
    switchFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    // The three setCharMap forms differ only in where the atlas comes from: an image file, a
    // texture or a plist. Each takes a reference from the registry and passes it on to
    // switchFontAtlas.
    FontAtlas* atlas = FontAtlasRegistry::getCharMapAtlas(charMapFile, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        resetToSystemFont();
        return false;
    }
    _currentLabelType = LabelFontKind::CHAR_MAP;
    switchFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    FontAtlas* atlas = FontAtlasRegistry::getCharMapAtlas(texture, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        resetToSystemFont();
        return false;
    }
    _currentLabelType = LabelFontKind::CHAR_MAP;
    switchFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& plistFile) {
    FontAtlas* atlas = FontAtlasRegistry::getCharMapAtlas(plistFile);
    if (!atlas) {
        resetToSystemFont();
        return false;
    }
    _currentLabelType = LabelFontKind::CHAR_MAP;
    switchFontAtlas(atlas, false, false);
    return true;
}

// Takes over the one reference the caller got from the registry and makes the atlas current.
// Content is marked dirty, not laid out, so several settings can follow at the cost of a single
// layout.
void Label::switchFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    if (atlas == _fontAtlas) {
        // The caller's get added a reference we already hold.
        FontAtlasRegistry::releaseAtlas(atlas);
        return;
    }
    // Page batches drawn with the old atlas's textures would show the wrong letters.
    for (Sprite* letter : collectLetterSprites()) {
        if (letter->getParent() != this) removeLetterSprite(letter);
    }
    dropPageBatches();
    releaseFontAtlas();

    _fontAtlas = atlas;
    listenForAtlasEvents();
    Texture2D* page = atlas->getPage(0);
    // The first atlas sets up the label's own batch; a later one only replaces the texture of the
    // batch that is already there.
    if (_textureAtlas) {
        SpriteBatchNode::setTexture(page);
    } else {
        SpriteBatchNode::initWithTexture(page, 30);
    }

    if (!_reusedLetter) {
        _reusedLetter = Sprite::create();
        if (_reusedLetter) {
            _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
            // Retained because it is never added as a child here, so no parent keeps it alive. It
            // is made once and reused across atlases until a reset or the destructor releases it.
            _reusedLetter->retain();
            _reusedLetter->setAnchorPoint(Vec2(0.0f, 1.0f));
        }
    }
    if (_reusedLetter) _reusedLetter->setBatchNode(this);

    // The new font's line height replaces any value given to setLineHeight, so a custom height has
    // to be set again after a font change.
    _commonLineHeight = atlas->getLineHeight();
    _contentDirty = true;
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;

    // A TTF label is left out because setTTFConfig chooses between the normal and the outline
    // effect itself, right after this returns.
    if (_currentLabelType != LabelFontKind::TTF) {
        _currLabelEffect = LabelEffectKind::NORMAL;
        refreshProgramAndEffect();
    }
}

// Only flags the change. An atlas in use stays until getContentSize sees the flag and calls
// applySystemFontChange, which drops it.
void Label::setSystemFontName(const std::string& systemFont) {
    if (systemFont == _systemFont) return;
    _systemFont = systemFont;
    _systemFontDirty = true;
}

void Label::setSystemFontSize(float fontSize) {
    if (fontSize == _systemFontSize) return;
    _systemFontSize = fontSize;
    _systemFontDirty = true;
}

void Label::applyFontDefinition(const FontDefinition& textDefinition) {
    _fontDefinition = textDefinition;
    // The fill colour is the colour the text shows in: a draw compares it with the text colour and
    // renders again when they differ.
    _textColor = Color4B(textDefinition.fillColor.r, textDefinition.fillColor.g, textDefinition.fillColor.b,
                         textDefinition.fontAlpha);
    _textColorF = Color4F(_textColor);
    if (_fontDefinition.shadowEnabled) {
        // The shadow is taken out of the definition and passed to enableShadow, so that it is not
        // also rendered into the text's texture.
        _fontDefinition.shadowEnabled = false;
        enableShadow(Color4B(0, 0, 0, label_numbers::toByte(_fontDefinition.shadowOpacity * 255.0)),
                     _fontDefinition.shadowOffset, label_numbers::toInt(_fontDefinition.shadowBlur));
    }
    // From here on updateContent uses the definition as it was given, where it would otherwise
    // rebuild it from the label's separate font, size, alignment and colour fields.
    _compatibleMode = true;
}

// Lets go of the atlas, if there is one. With _fontAtlas null, the next updateContent takes the
// system-font path, and createSystemFontSprite changes the label kind.
void Label::applySystemFontChange() {
    if (_fontAtlas) {
        for (Sprite* letter : collectLetterSprites()) {
            if (letter->getParent() != this) removeLetterSprite(letter);
        }
        dropPageBatches();
        releaseFontAtlas();
    }
    _contentDirty = true;
    _systemFontDirty = false;
}

// ---- text and layout settings ----

void Label::setString(const std::string& text) {
    if (text == _originalUTF8String) return;
    _originalUTF8String = text;
    _contentDirty = true;
    std::u16string utf16;
    // The UTF-16 text is replaced only when the conversion succeeds; otherwise the previous one
    // stays in place.
    if (TextUtils::utf8ToUtf16(text, utf16)) _currentUTF16String = utf16;
}

void Label::setDimensions(float width, float height) {
    if (width == _labelWidth && height == _labelHeight) return;
    _labelWidth = width;
    _labelHeight = height;
    _labelDimensions = Size(width, height);
    // A fixed width is also the wrapping width: after setDimensions(200, 0) lines wrap at 200, and
    // setMaxLineWidth(100) returns without any effect until the width is 0 again.
    _maxLineWidth = width;
    _contentDirty = true;
}

void Label::setMaxLineWidth(float maxLineWidth) {
    if (_labelWidth != 0.0f || maxLineWidth == _maxLineWidth) return;
    _maxLineWidth = maxLineWidth;
    _contentDirty = true;
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment == _hAlignment && vAlignment == _vAlignment) return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    _contentDirty = true;
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    if (breakWithoutSpace == _lineBreakWithoutSpaces) return;
    _lineBreakWithoutSpaces = breakWithoutSpace;
    _contentDirty = true;
}

void Label::setLineHeight(float height) {
    if (height == _commonLineHeight) return;
    _commonLineHeight = height;
    _contentDirty = true;
}

float Label::getLineHeight() const {
    // Text shown as a single sprite has no line height of its own to report, so the answer is 0.
    return _textSprite ? 0.0f : _commonLineHeight;
}

void Label::setAdditionalKerning(float space) {
    if (space == _additionalKerning) return;
    _additionalKerning = space;
    _contentDirty = true;
}

int Label::getStringNumLines() {
    if (_contentDirty) updateContent();
    return _currNumLines;
}

// ---- content ----

void Label::updateContent() {
    std::u16string utf16;
    if (TextUtils::utf8ToUtf16(_originalUTF8String, utf16)) _currentUTF16String = utf16;
    // Lines are counted and kernings refreshed from the current UTF-16 text before any layout,
    // because both describe the string that is about to be laid out.
    countLines();
    if (_fontAtlas) refreshKernings(_currentUTF16String);

    if (_textSprite) {
        // Node's version is called directly, past this class's own removeChild, so the two
        // pointers have to be cleared by hand.
        Node::removeChild(_textSprite, true);
        _textSprite = nullptr;
        if (_shadowNode) {
            Node::removeChild(_shadowNode, true);
            _shadowNode = nullptr;
        }
    }

    if (_fontAtlas) {
        layoutGlyphs();
    } else {
        // In compatible mode the caller's whole definition is kept. Otherwise it is refilled on
        // each update, so a changed colour, size or stroke reaches the new texture.
        if (!_compatibleMode) {
            _fontDefinition.fontName = _systemFont;
            _fontDefinition.fontSize = label_numbers::toInt(_systemFontSize);
            _fontDefinition.horizontalAlignment = static_cast<int>(_hAlignment);
            _fontDefinition.verticalAlignment = static_cast<int>(_vAlignment);
            _fontDefinition.dimensions = Size(_labelWidth, _labelHeight);
            _fontDefinition.fillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
            _fontDefinition.fontAlpha = _textColor.a;
            _fontDefinition.shadowEnabled = false;
            if (_currLabelEffect == LabelEffectKind::OUTLINE && _outlineSize > 0) {
                _fontDefinition.strokeEnabled = true;
                _fontDefinition.strokeSize = static_cast<float>(_outlineSize);
                _fontDefinition.strokeColor = Color3B(_effectColor.r, _effectColor.g, _effectColor.b);
                _fontDefinition.strokeAlpha = _effectColor.a;
            } else {
                _fontDefinition.strokeEnabled = false;
            }
        }
        createSystemFontSprite();
    }
    // Cleared before the fallback below, which runs the whole update a second time.
    _contentDirty = false;

    if (!_allLettersValid) {
        // A letter the font cannot show: the whole text goes to the system font.
        _allLettersValid = true;
        if (!_fontConfig.fontFilePath.empty()) {
            _systemFontSize = static_cast<float>(_fontConfig.fontSize);
        } else {
            _systemFontSize = _commonLineHeight * 0.85f;
        }
        releaseFontAtlas();
        updateContent();
    }
}

void Label::createSystemFontSprite() {
    _currentLabelType = LabelFontKind::SYSTEM_FONT;
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return;
    if (!texture->initWithString(_originalUTF8String.c_str(), _fontDefinition)) {
        // Nothing to show (no text, or the device could not render it).
        texture->release();
        setContentSize(Size(0.0f, 0.0f));
        return;
    }
    _textSprite = Sprite::createWithTexture(texture);
    texture->release();
    if (!_textSprite) {
        setContentSize(Size(0.0f, 0.0f));
        return;
    }
    _textSprite->setCameraMask(getCameraMask(), true);
    // With its anchor at the lower left and no offset, the sprite covers the label exactly, and
    // the label takes its content size from it.
    _textSprite->setAnchorPoint(Vec2(0.0f, 0.0f));
    setContentSize(_textSprite->getContentSize());
    if (_blendFuncDirty) _textSprite->setBlendFunc(_blendFunc);
    // Added as an ordinary node child and not as a batched sprite, because it draws with its own
    // texture and not with an atlas page.
    Node::addChild(_textSprite, 0, Node::INVALID_TAG);
    // The sprite is newer than the label's colour and opacity, so both are pushed down to it now.
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

// Callers can remove any child, including the sprites the label tracks. The pointers are cleared
// first, so that none is left to a node that the removal may free.
void Label::removeChild(Node* child, bool cleanup) {
    if (child && child->getParent() == this) {
        if (child == _textSprite) _textSprite = nullptr;
        if (child == _shadowNode) _shadowNode = nullptr;
    }
    SpriteBatchNode::removeChild(child, cleanup);
}

void Label::removeAllChildrenWithCleanup(bool cleanup) {
    _textSprite = nullptr;
    _shadowNode = nullptr;
    SpriteBatchNode::removeAllChildrenWithCleanup(cleanup);
}

// ---- letter sprites ----

std::vector<Sprite*> Label::collectLetterSprites() const {
    // A separate list, so callers may remove letters while walking it. A letter's tag is its index
    // in the text, so children with a negative tag are passed over, and the cast leaves out the
    // page batches, which are children too. The sprites are not retained.
    std::vector<Sprite*> letters;
    for (SpriteBatchNode* batch : _batchNodes) {
        for (Node* child : batch->getChildrenConst()) {
            if (!child || child->getTag() < 0) continue;
            if (auto* sprite = dynamic_cast<Sprite*>(child)) letters.push_back(sprite);
        }
    }
    return letters;
}

// Detaches a letter from its batch and its parent but leaves its quad in place. The parent may
// hold the last reference, so a caller that still needs the sprite must retain it first.
void Label::removeLetterSprite(Sprite* letter, bool cleanup) {
    // The quads belong to the layout, not to the sprite: none is taken out with it.
    letter->setAtlasIndex(Sprite::INDEX_NOT_INITIALIZED);
    if (SpriteBatchNode* batch = letter->getBatchNode()) batch->removeSpriteFromAtlas(letter);
    Node* parent = letter->getParent();
    if (parent == this) {
        Node::removeChild(letter, cleanup);
    } else if (parent) {
        parent->removeChild(letter, cleanup);
    }
}

// Returns the sprite for one letter, making it on first request. The result is null for
// system-font text, an index out of range, or a letter without a valid definition, such as a line
// feed. The label's tree owns the sprite.
Sprite* Label::getLetter(int letterIndex) {
    if (_systemFontDirty || _currentLabelType == LabelFontKind::SYSTEM_FONT) return nullptr;
    if (_contentDirty) updateContent();
    // Checked after the update, because updateContent may just have fallen back to the system font
    // and left a text sprite in place of letters.
    if (_textSprite || letterIndex < 0 || letterIndex >= _limitShowCount) return nullptr;
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) return nullptr;
    const LabelLetterRecord& record = _lettersInfo[static_cast<size_t>(letterIndex)];
    if (!record.definition.validDefinition) return nullptr;
    const auto page = static_cast<size_t>(record.definition.textureID);
    if (page >= _batchNodes.size()) return nullptr;
    SpriteBatchNode* batch = _batchNodes[page];

    for (Sprite* letter : collectLetterSprites()) {
        // Letters are made once per index; asking again returns the same sprite along with
        // whatever the caller has done to it.
        if (letter->getTag() == letterIndex) return letter;
    }

    Texture2D* texture = _fontAtlas ? _fontAtlas->getPage(record.definition.textureID) : nullptr;
    if (!texture) return nullptr;
    const Rect rect(record.definition.U, record.definition.V, record.definition.width,
                    record.definition.height);
    Sprite* letter = Sprite::createWithTexture(texture, rect, false);
    if (!letter) return nullptr;
    letter->setBatchNode(batch);
    // The record holds the glyph's top left corner, while the sprite is placed by its centre: an 8
    // x 12 glyph at (10, 40) goes to (14, 34).
    letter->setPosition(record.position.x + record.definition.width / 2.0f,
                        record.position.y - record.definition.height / 2.0f);
    letter->setOpacity(_realOpacity);
    // The layout has already made this letter's quad, so the sprite is tied to the existing atlas
    // index and no quad is added.
    batch->addSpriteWithoutQuad(letter, record.atlasIndex, letterIndex);
    return letter;
}

void Label::refreshLetterSprites() {
    // A letter sprite writes its quad at its atlas index: one whose letter has no quad now (past
    // the text, a line feed, not placed) would overwrite another letter's, so it leaves. Removals
    // renumber the batch's sprites, so they all happen before the slots are handed out.
    const auto placed = [this](const Sprite* letter) -> const LabelLetterRecord* {
        const int index = letter->getTag();
        if (index >= _limitShowCount || static_cast<size_t>(index) >= _lettersInfo.size()) return nullptr;
        const LabelLetterRecord& record = _lettersInfo[static_cast<size_t>(index)];
        if (!record.definition.validDefinition) return nullptr;
        if (static_cast<size_t>(record.definition.textureID) >= _batchNodes.size()) return nullptr;
        return &record;
    };
    for (Sprite* letter : collectLetterSprites()) {
        if (!placed(letter)) removeLetterSprite(letter);
    }
    for (Sprite* letter : collectLetterSprites()) {
        // Safe to dereference: the pass above has removed each letter for which placed returns
        // null.
        const LabelLetterRecord& record = *placed(letter);
        SpriteBatchNode* batch = _batchNodes[static_cast<size_t>(record.definition.textureID)];
        if (letter->getBatchNode() == batch) continue;
        // The letter now lies on another page: it moves to that page's batch.
        letter->retain();
        // Without the retain above, leaving the old parent could free the sprite. Cleanup is off
        // so that actions running on the letter carry on after the move.
        removeLetterSprite(letter, false);
        letter->setBatchNode(batch);
        batch->addSpriteWithoutQuad(letter, record.atlasIndex, letter->getTag());
        letter->release();
    }
    // Runs last, once no letter changes batch any more, so the indices written here stay valid.
    // Each letter takes the slot, page and texture rectangle of the new layout and is marked dirty
    // to have its quad written again.
    for (Sprite* letter : collectLetterSprites()) {
        const LabelLetterRecord& record = *placed(letter);
        const FontLetterDefinition& definition = record.definition;
        letter->setAtlasIndex(record.atlasIndex);
        letter->setTexture(_fontAtlas ? _fontAtlas->getPage(definition.textureID) : nullptr);
        letter->setTextureRect(Rect(definition.U, definition.V, definition.width, definition.height), false,
                               Size(definition.width, definition.height));
        letter->setDirty(true);
    }
}

// ---- purge and reset of a shared atlas ----

void Label::onPurgeFontAtlas(EventCustom* event) {
    if (!_fontAtlas || _currentLabelType != LabelFontKind::TTF || event->getUserPointer() != _fontAtlas)
        return;
    // Everything that draws with the atlas's pages goes before the reference is given back.
    for (Sprite* letter : collectLetterSprites()) {
        if (letter->getParent() != this) removeLetterSprite(letter);
    }
    dropPageBatches();
    SpriteBatchNode::removeAllChildrenWithCleanup(true);
    _textSprite = nullptr;
    _shadowNode = nullptr;
    // Given back now; the pointer stays until the reset event names the same atlas.
    FontAtlasRegistry::releaseAtlas(_fontAtlas);
}

void Label::onResetFontAtlas(EventCustom* event) {
    if (!_fontAtlas || _currentLabelType != LabelFontKind::TTF || event->getUserPointer() != _fontAtlas)
        return;
    // The reference was already given back at the purge. Clearing the pointer keeps
    // switchFontAtlas from releasing it a second time, or from taking the rebuilt atlas for the
    // one it already holds.
    _fontAtlas = nullptr;
    // A copy, because setTTFConfig overwrites _fontConfig, on failure before it returns, and must
    // not be reading from it at the same time.
    const TTFConfig config = _fontConfig;
    setTTFConfig(config);
}

// ---- node operations ----

std::string Label::getDescription() const {
    std::string utf8;
    TextUtils::utf16ToUtf8(_currentUTF16String, utf8);
    char head[64];
    // Only the fixed head goes through the buffer, at most 37 characters with the longest 32-bit
    // tag; the text is appended as a string, so its length does not matter.
    std::snprintf(head, sizeof(head), "<Label | Tag = %d, Label = '", _tag);
    return std::string(head) + utf8 + "'>";
}

// Callers work in scales that leave out the font factor: with a factor of 0.5, setScaleX(2) stores
// 1.0 on the node and getScaleX divides it back to 2.
void Label::setScaleX(float scaleX) {
    Node::setScaleX(_useDistanceField ? scaleX * _fontScale : scaleX);
}

float Label::getScaleX() const {
    return _useDistanceField ? _scaleX / _fontScale : _scaleX;
}

void Label::setScaleY(float scaleY) {
    Node::setScaleY(_useDistanceField ? scaleY * _fontScale : scaleY);
}

float Label::getScaleY() const {
    return _useDistanceField ? _scaleY / _fontScale : _scaleY;
}

void Label::setScale(float scale) {
    Node::setScale(_useDistanceField ? scale * _fontScale : scale);
}

const Size& Label::getContentSize() const {
    auto* self = const_cast<Label*>(this);
    // A font change is applied first because it marks the content dirty, which the next line then
    // acts on. The size is brought up to date on reading, hence the const_cast in a const method.
    if (_systemFontDirty) self->applySystemFontChange();
    if (_contentDirty) self->updateContent();
    return Node::getContentSize();
}

Rect Label::getBoundingBox() const {
    // Called for its side effect: it brings the layout up to date, so that the box is worked out
    // from the current size.
    getContentSize();
    return Node::getBoundingBox();
}

}  // namespace bolt
