#pragma once

#include <cstdint>
#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {
namespace ui {

class Scale9Sprite;

// The progress bar: shows 0 to 100 percent of one bar image, growing from the left or from the
// right edge. Unsliced, the image's texture rectangle is cut to the percentage (the image is cut,
// not squeezed); sliced, the bar's preferred width is that share of the bar length.
class LoadingBar : public Widget {
public:
    enum class FillDirection : int32_t { LEFT = 0, RIGHT = 1 };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0.0f);
    static LoadingBar* create(const std::string& textureName, TextureSource texType, float percentage = 0.0f);
    // For the object factory, under "LoadingBar".
    static Ref* createInstance();

    ~LoadingBar() override;
    std::string getDescription() const override;

    // An empty name is ignored; the same name again is loaded again.
    void loadTexture(const std::string& texture, TextureSource texType = TextureSource::LOCAL);
    // Clamped to 0..100; before the first fitting only the value is stored.
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    void setDirection(FillDirection direction);
    FillDirection getDirection() const { return _direction; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Clamped to the image; reaches the renderer while slicing is on.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    // ---- widget hooks ----
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override { return _barRendererTextureSize; }

protected:
    LoadingBar();

    void handleSizeChanged() override;
    void createRenderers() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyOwnProperties(Widget* model) override;

    // Shows the stored percentage: a cut texture rectangle or a preferred width.
    void refreshBarLength();
    // Fits the bar to the content size and places it by direction.
    void barRendererScaleChangedWithSize();
    // The bar's anchor and, unsliced, the image's mirroring for the direction.
    void applyDirectionLook();
    // Where the direction puts the bar: its left end at the left edge, or its right end at the
    // bar length; other directions leave it where it is.
    Vec2 barPosition() const;
    void placeBar();

    FillDirection _direction = FillDirection::LEFT;
    float _percent = 100.0f;
    // The length that 100 percent fills; 0 until the bar was first fitted.
    float _totalLength = 0.0f;
    RefPtr<Scale9Sprite> _barRenderer;
    TextureSource _renderBarTexType = TextureSource::LOCAL;
    Size _barRendererTextureSize;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    std::string _textureFile;
    bool _barRendererAdaptDirty = true;
};

}  // namespace ui
}  // namespace bolt
