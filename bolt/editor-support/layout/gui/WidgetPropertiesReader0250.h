#pragma once

// Reads JSON UI layout files of editor versions before 0.2.5.0, and files without a version. It owns
// the whole mapping from the old key names to widget properties: a fixed table of editor class names
// and one property operation per widget kind, each applying the common keys first and the colour
// keys last. These files have no binary form.

#include "bolt/editor-support/layout/gui/WidgetPropertiesReader.h"

namespace studio {

class WidgetPropertiesReader0250 : public WidgetPropertiesReader {
public:
    WidgetPropertiesReader0250() = default;

    bolt::ui::Widget* readJsonWidget(const rapidjson::Value& entry) override;
    void applyReaderJson(WidgetReaderProtocol* reader, bolt::ui::Widget* widget,
                         const rapidjson::Value& options) override;
    void applyCustomJson(const std::string& className, bolt::ui::Widget* widget,
                         const rapidjson::Value& customProperties) override;
    bolt::ui::Widget* readBinaryDocument(BJsonLoader* loader, stExpBJsonNode* root,
                                         const std::string& fileName) override;
    bolt::ui::Widget* readBinaryWidget(BJsonLoader* loader, stExpBJsonNode* node) override;
    void applyReaderBinary(WidgetReaderProtocol* reader, bolt::ui::Widget* widget, BJsonLoader* loader,
                           stExpBJsonNode* options) override;

    virtual void applyCommonJson(bolt::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyColorJson(bolt::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyButtonJson(bolt::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyCheckBoxJson(bolt::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyImageViewJson(bolt::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLabelJson(bolt::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLabelAtlasJson(bolt::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLabelBMFontJson(bolt::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLoadingBarJson(bolt::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applySliderJson(bolt::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyTextFieldJson(bolt::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyPanelJson(bolt::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyScrollViewJson(bolt::ui::Widget* widget, const rapidjson::Value& options);

    // "anchorPointX" and "anchorPointY", each only when present (an absent one keeps the widget's
    // own component); nothing when neither is.
    static void applyJsonAnchorPoint(bolt::ui::Widget* widget, const rapidjson::Value& options);
};

}  // namespace studio
