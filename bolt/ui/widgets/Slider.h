#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {

class Sprite;

namespace ui {

class Scale9Sprite;

// The horizontal slider: a bar, a progress image that fills the bar up to the percentage (a whole
// number from 0 to 100) and a ball the user drags. A drag must begin on the ball; from then on the
// ball follows the finger's horizontal position and every touch step reports the percentage, even
// when it did not change. Bar and progress can be sliced; the ball has three plain sprites for its
// normal, pressed and disabled looks.
class Slider : public Widget {
public:
    enum class EventType : int32_t { PERCENT_CHANGED = 0 };
    using ccSliderCallback = std::function<void(Ref*, EventType)>;

    static Slider* create();
    // Both names are image files.
    static Slider* create(const std::string& barTextureName, const std::string& normalBallTextureName);
    // For the object factory, under "Slider".
    static Ref* createInstance();

    ~Slider() override;
    std::string getDescription() const override;

    // ---- images (an empty name is ignored) ----
    // The bar image gives the slider its size while content adaption is ignored.
    void loadBarTexture(const std::string& fileName, TextureSource texType = TextureSource::LOCAL);
    void loadProgressBarTexture(const std::string& fileName, TextureSource texType = TextureSource::LOCAL);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                              const std::string& disabled, TextureSource texType = TextureSource::LOCAL);
    void loadSlidBallTextureNormal(const std::string& normal, TextureSource texType = TextureSource::LOCAL);
    void loadSlidBallTexturePressed(const std::string& pressed, TextureSource texType = TextureSource::LOCAL);
    void loadSlidBallTextureDisabled(const std::string& disabled,
                                     TextureSource texType = TextureSource::LOCAL);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Clamped to the renderer's image; reach the renderer while slicing is on.
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsBarRenderer() const { return _capInsetsBarRenderer; }
    void setCapInsetProgressBarRebderer(const Rect& capInsets);
    const Rect& getCapInsetsProgressBarRebderer() const { return _capInsetsProgressBarRenderer; }

    // Clamped to 0..100; moves the ball and the progress; sends no event.
    void setPercent(int percent);
    int getPercent() const { return _percent; }
    void addEventListener(const ccSliderCallback& callback) { _eventCallbackSlider = callback; }

    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    // ---- widget hooks ----
    // Only the ball takes touches.
    bool hitTest(const Vec2& worldPoint) override;
    bool handleTouchBegan(Touch* touch, Event* event) override;
    void handleTouchMoved(Touch* touch, Event* event) override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

protected:
    Slider();

    void handleSizeChanged() override;
    void createRenderers() override;
    void showNormalState() override;
    void showPressedState() override;
    void showDisabledState() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyOwnProperties(Widget* model) override;

    // The percentage a point of the slider's node space stands for.
    int percentAt(const Vec2& nodePoint) const;
    void percentChangedEvent();
    void barRendererScaleChangedWithSize();
    void progressBarRendererScaleChangedWithSize();
    // Loads one ball sprite; false when the name is empty.
    bool loadBall(Sprite* renderer, std::string& storedName, TextureSource& storedType,
                  const std::string& name, TextureSource texType);

    RefPtr<Scale9Sprite> _barRenderer;
    RefPtr<Scale9Sprite> _progressBarRenderer;
    Size _barTextureSize;
    Size _progressBarTextureSize;
    RefPtr<Sprite> _slidBallNormalRenderer;
    RefPtr<Sprite> _slidBallPressedRenderer;
    RefPtr<Sprite> _slidBallDisabledRenderer;
    RefPtr<Node> _slidBallRenderer;
    // The length in points that 100 percent spans: the content width once the bar was fitted.
    float _barLength = 0.0f;
    int _percent = 0;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    float _zoomScale = 0.1f;
    // The resting scale of the ball.
    Vec2 _sliderBallNormalTextureScale = Vec2(1.0f, 1.0f);
    std::string _textureFile;
    std::string _progressBarTextureFile;
    std::string _slidBallNormalTextureFile;
    std::string _slidBallPressedTextureFile;
    std::string _slidBallDisabledTextureFile;
    Rect _capInsetsBarRenderer;
    Rect _capInsetsProgressBarRenderer;
    ccSliderCallback _eventCallbackSlider;
    TextureSource _barTexType = TextureSource::LOCAL;
    TextureSource _progressBarTexType = TextureSource::LOCAL;
    TextureSource _ballNTexType = TextureSource::LOCAL;
    TextureSource _ballPTexType = TextureSource::LOCAL;
    TextureSource _ballDTexType = TextureSource::LOCAL;
    bool _barRendererAdaptDirty = true;
    bool _progressBarRendererDirty = true;
};

}  // namespace ui
}  // namespace bolt
