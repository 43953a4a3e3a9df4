#include "bolt/editor-support/layout/readers/widgets/ListViewReader.h"

#include <cstring>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/scroll/ListView.h"

namespace studio {

namespace {

const bolt::ObjectFactory::TypeInfo kListViewReaderTypeInfo("ListViewReader", &ListViewReader::createInstance);


// The editor's direction and alignment texts. An empty direction is a horizontal list, whose items
// align by the vertical text; "Vertical" a vertical one, aligned by the horizontal text. A text the
// list does not know changes nothing.
void applyListDirectionTexts(bolt::ui::ListView* list, const std::string& direction, const std::string& horizontal,
                         const std::string& vertical) {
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

std::string listTextOf(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

}  // namespace

ListViewReader::ListViewReader() = default;
ListViewReader::~ListViewReader() = default;

ListViewReader* ListViewReader::getInstance() {
    static ListViewReader* instance = nullptr;
    if (!instance) instance = new (std::nothrow) ListViewReader();
    return instance;
}

bolt::Ref* ListViewReader::createInstance() {
    return getInstance();
}

bool ListViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbListViewOptions>(verifier, options);
}

// ---- options tables ----

flatbuffers::Offset<flatbuffers::Table> ListViewReader::createOptionsFromXml(const tinyxml2::XMLElement* element,
                                                                             flatbuffers::FlatBufferBuilder* builder) {
    const PanelXml panel = readPanelXml(element, builder);
    const ScrollXml scroll = readScrollXml(element);
    const char* direction = element->Attribute("DirectionType");
    const char* horizontal = element->Attribute("HorizontalType");
    const char* vertical = element->Attribute("VerticalType");
    // "2.5" is a margin of 2: the editor's margin is a whole number of points.
    const auto margin = static_cast<int32_t>(xmlInt(element->Attribute("ItemMargin")));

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
    list->setInnerContainerSize(innerSizeOf(table->innerNodeSize()));
    list->setBounceEnabled(table->bounceEnable());
    applyListDirectionTexts(list, listTextOf(table->directionType()), listTextOf(table->horizontalType()),
                        listTextOf(table->verticalType()));
    list->setItemsMargin(static_cast<float>(table->itemMargin()));
    applyPanelCommonAndSize(list, panel);
}

bolt::Node* ListViewReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::ListView* list = bolt::ui::ListView::create();
    if (list) setPropsWithOptions(list, options);
    return list;
}

}  // namespace studio
