#pragma once

#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {
namespace ui {

class Scale9Sprite;

// The static image widget: one image in one nine-slice renderer, optionally sliced with cap
// insets. It has no press looks and takes no touches unless asked to. The image gives the widget
// its size while content adaption is ignored; switching slicing on stretches it to the custom size.
class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& imageFileName, TextureSource texType = TextureSource::LOCAL);
    // For the object factory, under "ImageView".
    static Ref* createInstance();

    ~ImageView() override;
    std::string getDescription() const override;

    bool init() override;
    virtual bool init(const std::string& imageFileName, TextureSource texType = TextureSource::LOCAL);

    // An empty name is ignored; the same name and source again is a no-op.
    void loadTexture(const std::string& fileName, TextureSource texType = TextureSource::LOCAL);
    // Crops the unsliced image; nothing while slicing is on or no image is loaded.
    void setTextureRect(const Rect& rect);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Clamped to the image; reaches the renderer while slicing is on.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    // ---- widget hooks ----
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override { return _imageTextureSize; }

protected:
    ImageView();

    void handleSizeChanged() override;
    void createRenderers() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyOwnProperties(Widget* model) override;

    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    RefPtr<Scale9Sprite> _imageRenderer;
    std::string _textureFile;
    TextureSource _imageTexType = TextureSource::LOCAL;
    Size _imageTextureSize;
    bool _imageRendererAdaptDirty = true;
};

}  // namespace ui
}  // namespace bolt
