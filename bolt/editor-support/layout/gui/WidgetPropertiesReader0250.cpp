#include "bolt/editor-support/layout/gui/WidgetPropertiesReader0250.h"

#include <rapidjson/document.h>

namespace studio {

// Files of this generation have no binary form, and their properties are read by this reader's own
// operations, never by the widget readers.
void WidgetPropertiesReader0250::applyReaderJson(WidgetReaderProtocol*, bolt::ui::Widget*, const rapidjson::Value&) {}
void WidgetPropertiesReader0250::applyCustomJson(const std::string&, bolt::ui::Widget*, const rapidjson::Value&) {}
bolt::ui::Widget* WidgetPropertiesReader0250::readBinaryDocument(BJsonLoader*, stExpBJsonNode*, const std::string&) {
    return nullptr;
}
bolt::ui::Widget* WidgetPropertiesReader0250::readBinaryWidget(BJsonLoader*, stExpBJsonNode*) {
    return nullptr;
}
void WidgetPropertiesReader0250::applyReaderBinary(WidgetReaderProtocol*, bolt::ui::Widget*, BJsonLoader*,
                                                   stExpBJsonNode*) {}

// The widget tree and property operations of this generation are filled in by its own reading.
bolt::ui::Widget* WidgetPropertiesReader0250::readJsonWidget(const rapidjson::Value&) {
    return nullptr;
}
void WidgetPropertiesReader0250::applyCommonJson(bolt::ui::Widget*, const rapidjson::Value&) {}
void WidgetPropertiesReader0250::applyColorJson(bolt::ui::Widget*, const rapidjson::Value&) {}
void WidgetPropertiesReader0250::applyButtonJson(bolt::ui::Widget*, const rapidjson::Value&) {}
void WidgetPropertiesReader0250::applyCheckBoxJson(bolt::ui::Widget*, const rapidjson::Value&) {}
void WidgetPropertiesReader0250::applyImageViewJson(bolt::ui::Widget*, const rapidjson::Value&) {}
void WidgetPropertiesReader0250::applyLabelJson(bolt::ui::Widget*, const rapidjson::Value&) {}
void WidgetPropertiesReader0250::applyLabelAtlasJson(bolt::ui::Widget*, const rapidjson::Value&) {}
void WidgetPropertiesReader0250::applyLabelBMFontJson(bolt::ui::Widget*, const rapidjson::Value&) {}
void WidgetPropertiesReader0250::applyLoadingBarJson(bolt::ui::Widget*, const rapidjson::Value&) {}
void WidgetPropertiesReader0250::applySliderJson(bolt::ui::Widget*, const rapidjson::Value&) {}
void WidgetPropertiesReader0250::applyTextFieldJson(bolt::ui::Widget*, const rapidjson::Value&) {}
void WidgetPropertiesReader0250::applyPanelJson(bolt::ui::Widget*, const rapidjson::Value&) {}
void WidgetPropertiesReader0250::applyScrollViewJson(bolt::ui::Widget*, const rapidjson::Value&) {}
void WidgetPropertiesReader0250::applyJsonAnchorPoint(bolt::ui::Widget*, const rapidjson::Value&) {}

}  // namespace studio
