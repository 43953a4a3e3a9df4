#pragma once

#include <cstdint>
#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/renderer/FontDefinition.h"
#include "bolt/text-and-drawing/LabelProtocol.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {

class Label;

namespace ui {

// The text widget: one label as its renderer. A font name that names an existing file is a font
// file (TTF), any other a system font name. While content adaption is ignored the widget takes the
// label's size; otherwise the label lays its text out within the widget's size and is stretched
// when its size still differs. It can enlarge the label while pressed.
class Text : public Widget {
public:
    enum class Type : int32_t { SYSTEM = 0, TTF = 1 };

    static Text* create();
    static Text* create(const std::string& textContent, const std::string& fontName, int fontSize);
    static Ref* createInstance();
    ~Text() override;

    using Widget::init;
    virtual bool init(const std::string& textContent, const std::string& fontName, int fontSize);
    std::string getDescription() const override;

    void setString(const std::string& text);
    const std::string& getString() const;
    int64_t getStringLength() const;

    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    // 0 system font, 1 font file.
    int getType() const { return static_cast<int>(_type); }

    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;

    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }

    void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 255), const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    void enableOutline(const Color4B& outlineColor, int outlineSize = 1);
    // Only a font-file text glows; with a system font the call does nothing.
    void enableGlow(const Color4B& glowColor);
    void disableEffect();

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    // The size of the text without the widget's dimensions; the label's dimensions stay as they were.
    virtual Size getAutoRenderSize();
    // The scale last applied to the label to fit the content size.
    const Vec2& getNormalScale() const { return _normalScale; }

protected:
    Text();

    void handleSizeChanged() override;
    void createRenderers() override;
    void showNormalState() override;
    void showPressedState() override;
    void showDisabledState() override {}
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyOwnProperties(Widget* model) override;

    bool _touchScaleChangeEnabled = false;
    Vec2 _normalScale = Vec2(1.0f, 1.0f);
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    float _onSelectedScaleOffset = 0.5f;
    RefPtr<Label> _labelRenderer;
    bool _labelRendererAdaptDirty = true;
    Type _type = Type::SYSTEM;
};

}  // namespace ui
}  // namespace bolt
