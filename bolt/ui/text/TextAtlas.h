#pragma once

#include <cstdint>
#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {

class Label;

namespace ui {

// Text drawn from a character map: one image of equal cells, one per character code from a first
// character on (score and counter digits). Sized to the label while content adaption is ignored,
// stretched to the widget's size otherwise.
class TextAtlas : public Widget {
public:
    static TextAtlas* create();
    static TextAtlas* create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap);
    static Ref* createInstance();
    ~TextAtlas() override;

    std::string getDescription() const override;

    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                     int itemHeight, const std::string& startCharMap);
    void setString(const std::string& value);
    const std::string& getString() const;
    int64_t getStringLength() const;

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    void adaptRenderers() override;

protected:
    TextAtlas();

    void handleSizeChanged() override;
    void createRenderers() override;
    Widget* createCloneInstance() override;
    void copyOwnProperties(Widget* model) override;

    RefPtr<Label> _labelAtlasRenderer;
    std::string _stringValue;
    std::string _charMapFileName;
    int _itemWidth = 0;
    int _itemHeight = 0;
    std::string _startCharMap;
    bool _labelAtlasRendererAdaptDirty = true;
};

}  // namespace ui
}  // namespace bolt
