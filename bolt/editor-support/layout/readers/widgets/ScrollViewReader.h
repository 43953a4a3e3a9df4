#pragma once

// The reader of scroll views: everything a panel has (LayoutReader), then the size of the inner
// container, the scroll direction and the bounce flag. The base of the list-view reader.

#include "bolt/editor-support/layout/readers/widgets/LayoutReader.h"

namespace bolt {
namespace ui {
class ScrollView;
}
}  // namespace bolt

namespace studio {

class ScrollViewReader : public LayoutReader {
public:
    ScrollViewReader();
    ~ScrollViewReader() override;

    static ScrollViewReader* getInstance();
    static bolt::Ref* createInstance();

    void setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) override;

    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

protected:
    // The scroll view's part of an editor project element: attribute "IsBounceEnabled" and child
    // element "InnerNodeSize" (the list view reads these too; the scroll direction is the scroll
    // view's alone).
    struct ScrollXml {
        SlbSize innerSize{200.0f, 300.0f};
        bool bounce = false;
    };
    static ScrollXml readScrollXml(const tinyxml2::XMLElement* element);

    // The inner container's size of a table, (200, 300) as the converter starts it when absent.
    static bolt::Size innerSizeOf(const SlbSize* size);
};

}  // namespace studio
