#include "bolt/editor-support/layout/gui/WidgetPropertiesReader0300.h"

#include <rapidjson/document.h>

#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/scroll/ListView.h"
#include "bolt/ui/scroll/PageView.h"

namespace studio {

void WidgetPropertiesReader0300::applyReaderJson(WidgetReaderProtocol* reader, bolt::ui::Widget* widget,
                                                 const rapidjson::Value& options) {
    reader->setPropsFromJson(widget, options);
}

void WidgetPropertiesReader0300::applyCustomJson(const std::string& className, bolt::ui::Widget* widget,
                                                 const rapidjson::Value& customProperties) {
    GUIReader::getInstance()->callCustomReader(className, widget, customProperties);
}

void WidgetPropertiesReader0300::applyReaderBinary(WidgetReaderProtocol* reader, bolt::ui::Widget* widget,
                                                   BJsonLoader* loader, stExpBJsonNode* options) {
    reader->setPropsFromBinary(widget, loader, options);
}

void WidgetPropertiesReader0300::applyCustomBinary(const std::string&, bolt::ui::Widget*, BJsonLoader*,
                                                   stExpBJsonNode*) {}

void WidgetPropertiesReader0300::attachChild(bolt::ui::Widget* parent, bolt::ui::Widget* child) {
    using namespace bolt::ui;
    if (auto* pageView = dynamic_cast<PageView*>(parent)) {
        // The pages of a page view are layouts; another widget has no place in it.
        if (auto* page = dynamic_cast<Layout*>(child)) pageView->addPage(page);
        return;
    }
    if (auto* listView = dynamic_cast<ListView*>(parent)) {
        listView->pushBackCustomItem(child);
        return;
    }
    if (auto* layout = dynamic_cast<Layout*>(parent)) {
        const bolt::Vec2& anchor = layout->getAnchorPoint();
        if (child->getPositionType() == Widget::PositionMode::PERCENT) {
            const bolt::Vec2 percent = child->getPositionPercent();
            child->setPositionPercent(bolt::Vec2(percent.x + anchor.x, percent.y + anchor.y));
        }
        const bolt::Vec2& inPoints = layout->getAnchorPointInPoints();
        const bolt::Vec2 position = child->getPosition();
        child->setPosition(bolt::Vec2(position.x + inPoints.x, position.y + inPoints.y));
    }
    parent->addChild(child);
}

// Filled in by the widget-tree reading of this generation.
bolt::ui::Widget* WidgetPropertiesReader0300::readJsonWidget(const rapidjson::Value&) {
    return nullptr;
}
bolt::ui::Widget* WidgetPropertiesReader0300::readBinaryDocument(BJsonLoader*, stExpBJsonNode*, const std::string&) {
    return nullptr;
}
bolt::ui::Widget* WidgetPropertiesReader0300::readBinaryWidget(BJsonLoader*, stExpBJsonNode*) {
    return nullptr;
}

}  // namespace studio
