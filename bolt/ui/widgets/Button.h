#pragma once

#include <cstdint>
#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {

class Label;

namespace ui {

class Scale9Sprite;

// The push button: one of three images (normal, pressed, disabled), each in its own nine-slice
// renderer, and an optional title label drawn above them. The widget base handles the touch and
// calls back; the button only switches images on the press-state hooks and gives press feedback:
// a short zoom of the pressed image and title, or, without a pressed image, a shrink of the whole
// button. Renderers are refitted lazily, at the visit after a size, image or slicing change.
class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureSource texType = TextureSource::LOCAL);
    // For the object factory, under "Button".
    static Ref* createInstance();

    ~Button() override;
    std::string getDescription() const override;

    using Widget::init;
    virtual bool init(const std::string& normalImage, const std::string& selectedImage,
                      const std::string& disableImage, TextureSource texType = TextureSource::LOCAL);

    // ---- images (an empty name is ignored; the same name and source again is a no-op) ----
    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureSource texType = TextureSource::LOCAL);
    void loadTextureNormal(const std::string& normal, TextureSource texType = TextureSource::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureSource texType = TextureSource::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureSource texType = TextureSource::LOCAL);

    // Insets are clamped to the image they apply to and reach the renderer while slicing is on.
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _capInsetsNormal; }
    const Rect& getCapInsetsPressedRenderer() const { return _capInsetsPressed; }
    const Rect& getCapInsetsDisabledRenderer() const { return _capInsetsDisabled; }

    // On: the images are sliced to the custom size (content adaption is switched off meanwhile).
    virtual void setScale9Enabled(bool enable);
    bool isScale9Enabled() const { return _scale9Enabled; }

    Size getNormalTextureSize() const { return _normalTextureSize; }
    // The larger of the title's and the normal image's sizes, per axis.
    virtual Size getUnifiedSize() const;

    // ---- press feedback ----
    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    // ---- title ----
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return static_cast<float>(_titleFontSize); }
    // A name that is an existing file is a font file; any other name a system font.
    void setTitleFontName(const std::string& fontName);
    const std::string& getTitleFontName() const { return _titleFontName; }
    Label* getTitleRenderer() const;

    // ---- widget hooks ----
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

protected:
    Button();

    void handleSizeChanged() override;
    void createRenderers() override;
    void showNormalState() override;
    void showPressedState() override;
    void showDisabledState() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyOwnProperties(Widget* model) override;

    // After the title or the content adaption changed: the size follows the renderer or, sized as
    // a group, fitContentSizeNow.
    void refreshContentSize();
    void fitContentSizeNow() override;
    // Fits one image renderer to the content size; scaleInSize (may be null) receives its scale.
    void fitRenderer(Scale9Sprite* renderer, const Size& textureSize, Vec2* scaleInSize);
    // Runs a 0.05 s zoom to (x, y) on the node after stopping its actions.
    static void zoomTo(Node* node, float scaleX, float scaleY);

    RefPtr<Scale9Sprite> _buttonNormalRenderer;
    RefPtr<Scale9Sprite> _buttonPressedRenderer;
    RefPtr<Scale9Sprite> _buttonDisabledRenderer;
    RefPtr<Label> _titleRenderer;
    float _zoomScale = 0.1f;
    // Used only without a pressed image: the whole button shrinks to this share while pressed.
    float _pressShrinkFactor = 0.96f;
    std::string _normalFileName;
    std::string _pressedFileName;
    std::string _disabledFileName;
    bool _prevIgnoreSize = true;
    bool _scale9Enabled = false;
    Rect _capInsetsNormal;
    Rect _capInsetsPressed;
    Rect _capInsetsDisabled;
    TextureSource _normalTexType = TextureSource::LOCAL;
    TextureSource _pressedTexType = TextureSource::LOCAL;
    TextureSource _disabledTexType = TextureSource::LOCAL;
    Size _normalTextureSize;
    Size _pressedTextureSize;
    Size _disabledTextureSize;
    bool _pressedActionEnabled = false;
    Vec2 _normalTextureScaleInSize = Vec2(1.0f, 1.0f);
    Vec2 _pressedTextureScaleInSize = Vec2(1.0f, 1.0f);
    // The button's own scale saved when the press shrink started; 0 or below: nothing saved.
    Vec2 _savedScale = Vec2(-1.0f, -1.0f);
    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    bool _normalTextureAdaptDirty = true;
    bool _pressedTextureAdaptDirty = true;
    bool _disabledTextureAdaptDirty = true;
    std::string _titleFontName = "Thonburi";
    int32_t _titleFontSize = 10;
    // 0 system font, 1 font file.
    int32_t _titleFontKind = 0;
};

}  // namespace ui
}  // namespace bolt
