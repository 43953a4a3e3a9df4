/*
 * Applies the layout editor's list settings to a list view and turns a project element into the
 * options table that carries them. JSON and binary JSON go through the scroll view reader first,
 * then override or add the list's own values. The table path does not call the scroll reader's
 * version: it has its own table type, so it applies panel look, inner size, bounce, direction,
 * margin and common options itself. In a project element and its table, direction and alignment
 * travel as texts, in the two JSON forms as enum numbers.
 */
#include "bolt/editor-support/layout/readers/widgets/ListViewReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>
#include <string>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/ui/scroll/ListView.h"

namespace studio {

// Named, not anonymous: the library may be built as one unity source.
namespace list_view_reader_detail {

const bolt::ObjectFactory::TypeInfo kListViewReaderTypeInfo("ListViewReader",
                                                            &ListViewReader::createInstance);

// The editor's direction and alignment texts. An empty direction is a horizontal list, whose items
// align by the vertical text; "Vertical" a vertical one, aligned by the horizontal text. A text the
// list does not know changes nothing.
void applyDirectionTexts(bolt::ui::ListView* list, const std::string& direction,
                         const std::string& horizontal, const std::string& vertical) {
    // The alignment text of the other axis is ignored: an empty direction with vertical
    // "Align_Bottom" and horizontal "Align_Right" gives HORIZONTAL and ALIGN_BOTTOM. A text such
    // as "Align_Top" matches no branch, so the direction is set but the gravity stays as it was.
    if (direction.empty()) {
        list->setDirection(bolt::ui::ScrollView::ScrollAxis::HORIZONTAL);
        if (vertical.empty()) {
            list->setGravity(bolt::ui::ListView::ItemAlign::ALIGN_TOP);
        } else if (vertical == "Align_Bottom") {
            list->setGravity(bolt::ui::ListView::ItemAlign::ALIGN_BOTTOM);
        } else if (vertical == "Align_VerticalCenter") {
            list->setGravity(bolt::ui::ListView::ItemAlign::ALIGN_VCENTER);
        }
    } else if (direction == "Vertical") {
        list->setDirection(bolt::ui::ScrollView::ScrollAxis::VERTICAL);
        if (horizontal.empty()) {
            list->setGravity(bolt::ui::ListView::ItemAlign::ALIGN_LEFT);
        } else if (horizontal == "Align_Right") {
            list->setGravity(bolt::ui::ListView::ItemAlign::ALIGN_RIGHT);
        } else if (horizontal == "Align_HorizontalCenter") {
            list->setGravity(bolt::ui::ListView::ItemAlign::ALIGN_HCENTER);
        }
    }
}

// A string field absent from the table is a null pointer; it becomes the empty text, which
// applyDirectionTexts takes as horizontal, top or left.
std::string textOf(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

}  // namespace list_view_reader_detail

namespace lvrd = list_view_reader_detail;

ListViewReader::ListViewReader() = default;
ListViewReader::~ListViewReader() = default;

ListViewReader* ListViewReader::getInstance() {
    static ListViewReader* instance = nullptr;
    // Made on the first call and kept in the static. If the allocation fails the result is null,
    // and the next call tries again.
    if (!instance) instance = new (std::nothrow) ListViewReader();
    return instance;
}

bolt::Ref* ListViewReader::createInstance() {
    return getInstance();
}

bool ListViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    // Must name the same table type that createOptionsFromXml writes and setPropsWithOptions
    // reads, as the fields are checked by that layout.
    return verifyOptionsAs<SlbListViewOptions>(verifier, options);
}

// ---- JSON ----

void ListViewReader::setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    // The base reads "direction" too, with a default of 1, so the list's pass has to follow it:
    // without the key the scroll pass sets 1 and the code below then sets 2.
    ScrollViewReader::setPropsFromJson(widget, options);
    auto* list = dynamic_cast<bolt::ui::ListView*>(widget);
    if (!list) return;
    JsonAccessor* json = JsonAccessor::getInstance();
    // Written as a float by the editor; the fraction is dropped.
    list->setDirection(static_cast<bolt::ui::ScrollView::ScrollAxis>(
        bolt::clampToInteger<int32_t>(json->getFloatValue(options, "direction", 2.0f))));
    list->setGravity(static_cast<bolt::ui::ListView::ItemAlign>(json->getIntValue(options, "gravity", 3)));
    list->setItemsMargin(json->getFloatValue(options, "itemMargin", 0.0f));
}

// ---- binary JSON ----

void ListViewReader::setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) {
    ScrollViewReader::setPropsFromBinary(widget, loader, node);
    auto* list = dynamic_cast<bolt::ui::ListView*>(widget);
    if (!list || !loader || !node) return;
    // Walks the children again for the list's keys. Unlike the JSON form, a missing key leaves the
    // list's value alone instead of setting a default.
    forEachBinaryChild(loader, node, [&](stExpBJsonNode*, const char* key, const char* value) {
        if (std::strcmp(key, "direction") == 0) {
            list->setDirection(static_cast<bolt::ui::ScrollView::ScrollAxis>(textToInt(value)));
        } else if (std::strcmp(key, "gravity") == 0) {
            list->setGravity(static_cast<bolt::ui::ListView::ItemAlign>(textToInt(value)));
        } else if (std::strcmp(key, "itemMargin") == 0) {
            list->setItemsMargin(textToFloat(value));
        }
    });
}

// ---- options tables ----

flatbuffers::Offset<flatbuffers::Table> ListViewReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    const PanelXml panel = readPanelXml(element, builder);
    const ScrollXml scroll = readScrollXml(element);
    const char* direction = element->Attribute("DirectionType");
    const char* horizontal = element->Attribute("HorizontalType");
    const char* vertical = element->Attribute("VerticalType");
    // "2.5" is a margin of 2: the editor's margin is a whole number of points.
    const auto margin = static_cast<int32_t>(xmlInt(element->Attribute("ItemMargin")));

    // FlatBuffers cannot create a string while a table is open, so the three texts, and
    // readPanelXml, which is handed the builder, come before the table builder starts. A missing
    // attribute is written as an empty text.
    const auto directionText = builder->CreateString(direction ? direction : "");
    const auto horizontalText = builder->CreateString(horizontal ? horizontal : "");
    const auto verticalText = builder->CreateString(vertical ? vertical : "");

    // Field 13 (the scroll view's direction) stays out: the list's direction is in its texts.
    SlbListViewOptionsBuilder table(*builder);
    table.add_verticalType(verticalText);
    table.add_horizontalType(horizontalText);
    table.add_directionType(directionText);
    table.add_itemMargin(margin);
    table.add_innerNodeSize(&scroll.innerSize);
    addPanelFields(table, panel);
    table.add_bounceEnable(scroll.bounce);
    addPanelFlags(table, panel);
    return flatbuffers::Offset<flatbuffers::Table>(table.Finish().o);
}

void ListViewReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    auto* list = dynamic_cast<bolt::ui::ListView*>(node);
    if (!list || !options) return;
    const SlbListViewOptions* table = optionsAs<SlbListViewOptions>(options);
    const PanelOptions panel = panelOptionsOf(table);
    applyPanelLook(list, panel);
    // A table without an inner size gives 200 by 300, from innerSizeOf.
    list->setInnerContainerSize(innerSizeOf(table->innerNodeSize()));
    list->setBounceEnabled(table->bounceEnable());
    lvrd::applyDirectionTexts(list, lvrd::textOf(table->directionType()),
                              lvrd::textOf(table->horizontalType()), lvrd::textOf(table->verticalType()));
    list->setItemsMargin(static_cast<float>(table->itemMargin()));
    applyPanelCommonAndSize(list, panel);
}

bolt::Node* ListViewReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::ListView* list = bolt::ui::ListView::create();
    // With null options the list is returned as create() left it; a failed create() returns null.
    if (list) setPropsWithOptions(list, options);
    return list;
}

}  // namespace studio
