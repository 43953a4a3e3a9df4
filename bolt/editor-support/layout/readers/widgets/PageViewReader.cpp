/*
 * Applies the editor's panel settings to a page view by way of an options table. Building,
 * checking and applying all go through the shared panel helpers, but with the page view's own
 * table type, so the three must keep naming the same one. JSON and binary JSON have no override
 * here and run the inherited panel code.
 */
#include "bolt/editor-support/layout/readers/widgets/PageViewReader.h"

#include <new>

#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/scroll/PageView.h"

namespace studio {

// Named, not anonymous: the library may be built as one unity source.
namespace page_view_reader_detail {

const bolt::ObjectFactory::TypeInfo kPageViewReaderTypeInfo("PageViewReader",
                                                            &PageViewReader::createInstance);

}  // namespace page_view_reader_detail

PageViewReader::PageViewReader() = default;
PageViewReader::~PageViewReader() = default;

PageViewReader* PageViewReader::getInstance() {
    static PageViewReader* instance = nullptr;
    // Stays null after a failed allocation, and the next call tries again.
    if (!instance) instance = new (std::nothrow) PageViewReader();
    return instance;
}

bolt::Ref* PageViewReader::createInstance() {
    return getInstance();
}

bool PageViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbPageViewOptions>(verifier, options);
}

flatbuffers::Offset<flatbuffers::Table> PageViewReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    const PanelXml panel = readPanelXml(element, builder);
    // Opened only after readPanelXml has finished with the builder, since FlatBuffers tables
    // cannot be built inside one another.
    SlbPageViewOptionsBuilder table(*builder);
    addPanelFields(table, panel);
    addPanelFlags(table, panel);
    return flatbuffers::Offset<flatbuffers::Table>(table.Finish().o);
}

void PageViewReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    auto* pages = dynamic_cast<bolt::ui::PageView*>(node);
    if (!pages || !options) return;
    const PanelOptions panel = panelOptionsOf(optionsAs<SlbPageViewOptions>(options));
    // The look goes first, common options and size last, as in the scroll and list view readers.
    applyPanelLook(pages, panel);
    applyPanelCommonAndSize(pages, panel);
}

bolt::Node* PageViewReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::PageView* pages = bolt::ui::PageView::create();
    if (pages) setPropsWithOptions(pages, options);
    return pages;
}

}  // namespace studio
