#pragma once

#include <cstdint>
#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Color.h"

namespace bolt {

class Node;

namespace ui {

// One run of a RichText: text in a font, an image or any node, with a colour and an opacity. The
// tag is the caller's; the layout does not read it.
class RichElement : public Ref {
public:
    enum class Type : int32_t { TEXT = 0, IMAGE = 1, CUSTOM = 2 };

    ~RichElement() override = default;

    bool init(int tag, const Color3B& color, uint8_t opacity);

    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color3B& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }

protected:
    explicit RichElement(Type type) : _type(type) {}

    Type _type;
    int _tag = 0;
    Color3B _color = Color3B(0, 0, 0);
    uint8_t _opacity = 0;
};

// A run of UTF-8 text. A font name that names an existing file is read as a font file; any other
// name is a system font name.
class RichElementText : public RichElement {
public:
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize);
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
              const std::string& fontName, float fontSize);

    const std::string& getText() const { return _text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }

    RichElementText() : RichElement(Type::TEXT) {}

protected:
    std::string _text;
    std::string _fontName;
    float _fontSize = 0.0f;
};

// An image file, shown as a sprite.
class RichElementImage : public RichElement {
public:
    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity,
                                    const std::string& filePath);
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);

    const std::string& getFilePath() const { return _filePath; }

    RichElementImage() : RichElement(Type::IMAGE) {}

protected:
    std::string _filePath;
};

// Any node, used as it is (retained by the element).
class RichElementCustomNode : public RichElement {
public:
    static RichElementCustomNode* create(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
    // Retains the new node and releases the one held before.
    bool init(int tag, const Color3B& color, uint8_t opacity, Node* customNode);

    Node* getCustomNode() const { return _customNode; }

    ~RichElementCustomNode() override;

    RichElementCustomNode() : RichElement(Type::CUSTOM) {}

protected:
    Node* _customNode = nullptr;
};

}  // namespace ui
}  // namespace bolt
