#pragma once

// The reader of bolt::ui::ImageView: one image, optionally drawn in nine slices with its own size
// and cap insets, in the three layout forms. Registered as "ImageViewReader".

#include "bolt/editor-support/layout/readers/WidgetReader.h"

namespace studio {

class ImageViewReader : public WidgetReader {
public:
    static ImageViewReader* getInstance();
    static bolt::Ref* createInstance();

    void setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) override;

    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

}  // namespace studio
