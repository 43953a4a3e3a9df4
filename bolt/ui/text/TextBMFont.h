#pragma once

#include <cstdint>
#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {

class Label;

namespace ui {

// Text drawn with a bitmap-font description file. Sized to the label while content adaption is
// ignored, stretched to the widget's size otherwise. Text given before the font file does not
// size the widget until the font file is set.
class TextBMFont : public Widget {
public:
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& filename);
    static Ref* createInstance();
    ~TextBMFont() override;

    std::string getDescription() const override;

    // An empty name is ignored.
    void setFntFile(const std::string& fileName);
    void setString(const std::string& value);
    // The text last given (not the label's).
    const std::string& getString() const { return _stringValue; }
    int64_t getStringLength() const;

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

protected:
    TextBMFont();

    void handleSizeChanged() override;
    void createRenderers() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyOwnProperties(Widget* model) override;

    RefPtr<Label> _labelBMFontRenderer;
    bool _fntFileHasInit = false;
    std::string _fntFileName;
    std::string _stringValue;
    bool _labelBMFontRendererAdaptDirty = true;
};

}  // namespace ui
}  // namespace bolt
