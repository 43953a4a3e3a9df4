#include "bolt/editor-support/layout/readers/widgets/ScrollViewReader.h"

#include <cstring>
#include <new>

#include <tinyxml2.h>

#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/scroll/ScrollView.h"

namespace studio {

namespace {

const bolt::ObjectFactory::TypeInfo kScrollViewReaderTypeInfo("ScrollViewReader", &ScrollViewReader::createInstance);

}  // namespace

ScrollViewReader::ScrollViewReader() = default;
ScrollViewReader::~ScrollViewReader() = default;

ScrollViewReader* ScrollViewReader::getInstance() {
    static ScrollViewReader* instance = nullptr;
    if (!instance) instance = new (std::nothrow) ScrollViewReader();
    return instance;
}

bolt::Ref* ScrollViewReader::createInstance() {
    return getInstance();
}

bool ScrollViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbScrollViewOptions>(verifier, options);
}

// ---- options tables ----

ScrollViewReader::ScrollXml ScrollViewReader::readScrollXml(const tinyxml2::XMLElement* element) {
    ScrollXml scroll;
    scroll.bounce = xmlBool(element->Attribute("IsBounceEnabled"));
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("InnerNodeSize"); child;
         child = child->NextSiblingElement("InnerNodeSize")) {
        scroll.innerSize = SlbSize(xmlFloat(child->Attribute("Width")), xmlFloat(child->Attribute("Height")));
    }
    return scroll;
}

bolt::Size ScrollViewReader::innerSizeOf(const SlbSize* size) {
    return size ? bolt::Size(size->width(), size->height()) : bolt::Size(200.0f, 300.0f);
}

flatbuffers::Offset<flatbuffers::Table> ScrollViewReader::createOptionsFromXml(const tinyxml2::XMLElement* element,
                                                                               flatbuffers::FlatBufferBuilder* builder) {
    const PanelXml panel = readPanelXml(element, builder);
    const ScrollXml scroll = readScrollXml(element);
    int32_t direction = 0;
    if (const char* text = element->Attribute("ScrollDirectionType")) {
        if (std::strcmp(text, "Vertical") == 0) {
            direction = 1;
        } else if (std::strcmp(text, "Horizontal") == 0) {
            direction = 2;
        } else if (std::strcmp(text, "Vertical_Horizontal") == 0) {
            direction = 3;
        }
    }

    SlbScrollViewOptionsBuilder table(*builder);
    table.add_direction(direction);
    table.add_innerNodeSize(&scroll.innerSize);
    addPanelFields(table, panel);
    table.add_bounceEnable(scroll.bounce);
    addPanelFlags(table, panel);
    return flatbuffers::Offset<flatbuffers::Table>(table.Finish().o);
}

void ScrollViewReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    auto* scroll = dynamic_cast<bolt::ui::ScrollView*>(node);
    if (!scroll || !options) return;
    const SlbScrollViewOptions* table = optionsAs<SlbScrollViewOptions>(options);
    const PanelOptions panel = panelOptionsOf(table);
    applyPanelLook(scroll, panel);
    scroll->setInnerContainerSize(innerSizeOf(table->innerNodeSize()));
    scroll->setDirection(static_cast<bolt::ui::ScrollView::ScrollAxis>(table->direction()));
    scroll->setBounceEnabled(table->bounceEnable());
    applyPanelCommonAndSize(scroll, panel);
}

bolt::Node* ScrollViewReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::ScrollView* scroll = bolt::ui::ScrollView::create();
    if (scroll) setPropsWithOptions(scroll, options);
    return scroll;
}

}  // namespace studio
