/*
 * Adds scrolling to what the panel reader applies: inner container size, direction and bounce. The
 * two JSON forms call the panel reader and then set their own keys; the table form uses the panel
 * helpers directly, with the scroll settings between the look and the final common options. The
 * list reader builds on this code: it calls both JSON passes and shares readScrollXml and
 * innerSizeOf, so a change here reaches list views too.
 */
#include "bolt/editor-support/layout/readers/widgets/ScrollViewReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/ui/scroll/ScrollView.h"

namespace studio {

// Named, not anonymous: the library may be built as one unity source.
namespace scroll_view_reader_detail {

const bolt::ObjectFactory::TypeInfo kScrollViewReaderTypeInfo("ScrollViewReader",
                                                              &ScrollViewReader::createInstance);

}  // namespace scroll_view_reader_detail

ScrollViewReader::ScrollViewReader() = default;
ScrollViewReader::~ScrollViewReader() = default;

ScrollViewReader* ScrollViewReader::getInstance() {
    static ScrollViewReader* instance = nullptr;
    // Null when memory runs out; the static then stays null and the next call tries again.
    if (!instance) instance = new (std::nothrow) ScrollViewReader();
    return instance;
}

bolt::Ref* ScrollViewReader::createInstance() {
    return getInstance();
}

bool ScrollViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbScrollViewOptions>(verifier, options);
}

// ---- JSON ----

void ScrollViewReader::setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    // Comes before the cast check, so a widget that is no scroll view still gets the panel's
    // properties.
    LayoutReader::setPropsFromJson(widget, options);
    auto* scroll = dynamic_cast<bolt::ui::ScrollView*>(widget);
    if (!scroll) return;
    JsonAccessor* json = JsonAccessor::getInstance();
    // Missing keys read as 200 by 200, unlike the table form, where an absent size is 200 by 300.
    scroll->setInnerContainerSize(bolt::Size(json->getFloatValue(options, "innerWidth", 200.0f),
                                             json->getFloatValue(options, "innerHeight", 200.0f)));
    // Written as a float by the editor; the fraction is dropped.
    const int direction = bolt::clampToInteger<int32_t>(json->getFloatValue(options, "direction", 1.0f));
    scroll->setDirection(static_cast<bolt::ui::ScrollView::ScrollAxis>(direction));
    scroll->setBounceEnabled(json->getBoolValue(options, "bounceEnable", false));
    setColorPropsFromJson(widget, options);
}

// ---- binary JSON ----

void ScrollViewReader::setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader,
                                          stExpBJsonNode* node) {
    LayoutReader::setPropsFromBinary(widget, loader, node);
    auto* scroll = dynamic_cast<bolt::ui::ScrollView*>(widget);
    if (!scroll || !loader || !node) return;

    // A key that is absent leaves the inner container as large as it is.
    bolt::Size inner = scroll->getInnerContainerSize();
    forEachBinaryChild(loader, node, [&](stExpBJsonNode*, const char* key, const char* value) {
        if (std::strcmp(key, "innerWidth") == 0) {
            inner.width = textToFloat(value);
        } else if (std::strcmp(key, "innerHeight") == 0) {
            inner.height = textToFloat(value);
        } else if (std::strcmp(key, "direction") == 0) {
            scroll->setDirection(static_cast<bolt::ui::ScrollView::ScrollAxis>(textToInt(value)));
        } else if (std::strcmp(key, "bounceEnable") == 0) {
            scroll->setBounceEnabled(textToBool(value));
        }
    });
    // Width and height come as separate keys, so both are gathered and set once. With an inner
    // size of 200 by 300 and only "innerWidth" 640 in the node, the container becomes 640 by 300.
    scroll->setInnerContainerSize(inner);
}

// ---- options tables ----

ScrollViewReader::ScrollXml ScrollViewReader::readScrollXml(const tinyxml2::XMLElement* element) {
    ScrollXml scroll;
    scroll.bounce = xmlBool(element->Attribute("IsBounceEnabled"));
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("InnerNodeSize"); child;
         child = child->NextSiblingElement("InnerNodeSize")) {
        // The last InnerNodeSize wins; with none, ScrollXml's own initial size stands.
        scroll.innerSize = SlbSize(xmlFloat(child->Attribute("Width")), xmlFloat(child->Attribute("Height")));
    }
    return scroll;
}

bolt::Size ScrollViewReader::innerSizeOf(const SlbSize* size) {
    return size ? bolt::Size(size->width(), size->height()) : bolt::Size(200.0f, 300.0f);
}

flatbuffers::Offset<flatbuffers::Table> ScrollViewReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    // Read before the table builder starts: FlatBuffers allows no string or other table to be
    // created while one is open, and the panel's parts go into the same builder.
    const PanelXml panel = readPanelXml(element, builder);
    const ScrollXml scroll = readScrollXml(element);
    // 0 stays for a missing or unknown text. "Vertical_Horizontal" becomes 3, and
    // setPropsWithOptions casts that number straight to ScrollAxis, so these values must match the
    // enumerators.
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
    // A struct field is stored inline: its bytes are copied at this call, and the local is not
    // needed later.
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
    // A null options table leaves the scroll view as create() made it, and the caller still gets
    // the node.
    if (scroll) setPropsWithOptions(scroll, options);
    return scroll;
}

}  // namespace studio
