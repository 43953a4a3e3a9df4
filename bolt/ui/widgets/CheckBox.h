#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {

class Sprite;

namespace ui {

// The two-state toggle: a background box, the box while pressed, the cross (the check mark, shown
// while selected) and the disabled box and cross, each a plain sprite. Every completed tap toggles
// the state and tells the listeners; setSelected changes it silently.
class CheckBox : public Widget {
public:
    enum class EventType : int32_t { SELECTED = 0, UNSELECTED = 1 };
    using ccCheckBoxCallback = std::function<void(Ref*, EventType)>;

    static CheckBox* create();
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled,
                            TextureSource texType = TextureSource::LOCAL);
    static CheckBox* create(const std::string& backGround, const std::string& cross,
                            TextureSource texType = TextureSource::LOCAL);
    // For the object factory, under "CheckBox".
    static Ref* createInstance();

    ~CheckBox() override;
    std::string getDescription() const override;

    // Widget's init, then unselected with the cross hidden.
    bool init() override;
    virtual bool init(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureSource texType = TextureSource::LOCAL);

    // ---- images (an empty name is ignored; the same name and source again is a no-op) ----
    void loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureSource texType = TextureSource::LOCAL);
    // Only the background sets the check box's size (while content adaption is ignored).
    void loadTextureBackGround(const std::string& backGround, TextureSource texType = TextureSource::LOCAL);
    void loadTextureBackGroundSelected(const std::string& backGroundSelected,
                                       TextureSource texType = TextureSource::LOCAL);
    void loadTextureFrontCross(const std::string& cross, TextureSource texType = TextureSource::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& backGroundDisabled,
                                       TextureSource texType = TextureSource::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled,
                                       TextureSource texType = TextureSource::LOCAL);

    // Silent: no listener is told.
    void setSelected(bool selected);
    bool isSelected() const { return _isSelected; }
    void addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }

    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    // ---- widget hooks ----
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    // A completed tap: the widget's ended and click callbacks, then the toggle with its event.
    void notifyTouchEnded() override;

protected:
    CheckBox();

    void handleSizeChanged() override;
    void createRenderers() override;
    void showNormalState() override;
    void showPressedState() override;
    void showDisabledState() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyOwnProperties(Widget* model) override;

    // Loads into one sprite by source; false when the name is empty or a repeat.
    bool loadInto(Sprite* renderer, std::string& storedName, TextureSource& storedType,
                  const std::string& name, TextureSource texType);
    // Fits one sprite to the content size; the background's factors are remembered.
    void fitRenderer(Sprite* renderer, bool isBackground);
    void sendEvent(EventType type);

    RefPtr<Sprite> _backGroundBoxRenderer;
    RefPtr<Sprite> _backGroundSelectedBoxRenderer;
    RefPtr<Sprite> _frontCrossRenderer;
    RefPtr<Sprite> _backGroundBoxDisabledRenderer;
    RefPtr<Sprite> _frontCrossDisabledRenderer;
    // True until init, which always leaves a new check box unselected.
    bool _isSelected = true;
    ccCheckBoxCallback _checkBoxEventCallback;
    TextureSource _backGroundTexType = TextureSource::LOCAL;
    TextureSource _backGroundSelectedTexType = TextureSource::LOCAL;
    TextureSource _frontCrossTexType = TextureSource::LOCAL;
    TextureSource _backGroundDisabledTexType = TextureSource::LOCAL;
    TextureSource _frontCrossDisabledTexType = TextureSource::LOCAL;
    float _zoomScale = 0.1f;
    // The scale last fitted to the background; the cross uses the same.
    Vec2 _backgroundTextureScale = Vec2(1.0f, 1.0f);
    std::string _backGroundFileName;
    std::string _backGroundSelectedFileName;
    std::string _frontCrossFileName;
    std::string _backGroundDisabledFileName;
    std::string _frontCrossDisabledFileName;
    bool _backGroundBoxRendererAdaptDirty = true;
    bool _backGroundSelectedBoxRendererAdaptDirty = true;
    bool _frontCrossRendererAdaptDirty = true;
    bool _backGroundBoxDisabledRendererAdaptDirty = true;
    bool _frontCrossDisabledRendererAdaptDirty = true;
};

}  // namespace ui
}  // namespace bolt
