#pragma once

// The base of every widget reader: what all widgets share in the three layout forms (JSON options,
// binary-JSON nodes, options tables of binary layout files), the begin and end steps of a
// binary-JSON pass with their pending values, the text converters and the resource-path rules.
// Registered as "WidgetReader": it serves plain widgets and widget classes without a reader.

#include <cstdint>
#include <functional>
#include <string>

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"

namespace studio {

// The values of a common options table (SlbWidgetOptions), read once. The project converter always
// stores the structs and strings; where a table from elsewhere lacks one, the value is what the
// converter stores for a missing attribute: position (0, 0), scale (1, 1), anchor (0, 0), white,
// size (0, 0), rotation skew (0, 0), empty texts.
struct CommonOptionValues {
    std::string name;
    int32_t actionTag = 0;
    bolt::Vec2 rotationSkew;
    int32_t zOrder = 0;
    bool visible = true;
    uint8_t alpha = 255;
    int32_t tag = 0;
    bolt::Vec2 position;
    bolt::Vec2 scale{1.0f, 1.0f};
    bolt::Vec2 anchorPoint;
    bolt::Color3B color{255, 255, 255};
    bolt::Size size;
    bool flipX = false;
    bool flipY = false;
    bool ignoreSize = false;
    bool touchEnabled = false;
    std::string customProperty;
    std::string callBackType;
    std::string callBackName;

    static CommonOptionValues read(const SlbWidgetOptions& options);
};

class WidgetReader : public bolt::Ref, public WidgetReaderProtocol, public NodeReaderProtocol {
public:
    WidgetReader();
    ~WidgetReader() override;

    static WidgetReader* getInstance();
    static bolt::Ref* createInstance();

    // JSON: the basic properties; derived readers call it first in their own pass.
    void setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) override;
    // JSON: opacity, colour, anchor point and flips; derived readers call it as their last step.
    virtual void setColorPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options);
    // Binary-JSON: the basic properties between the begin and end steps.
    void setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) override;

    // Options tables: a SlbWidgetOptions. Derived readers build and apply their field 0 through
    // the base singleton.
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* element,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // The relative-layout settings of a common options table (field 20), for widgets and nodes.
    static void applyLayoutComponent(bolt::Node* node, const SlbWidgetOptions* options);
    // Builds a common options table from a node's element of an editor project file. Widgets store
    // their callback type and name; plain nodes leave both out.
    static flatbuffers::Offset<SlbWidgetOptions> buildCommonOptions(const tinyxml2::XMLElement* element,
                                                                    flatbuffers::FlatBufferBuilder* builder,
                                                                    bool withCallbacks);

    // Binary-JSON pass helpers, used by the derived readers' own passes.
    void beginBasicProperties(bolt::ui::Widget* widget);
    void endBasicProperties(bolt::ui::Widget* widget);
    // Applies one of the basic keys; false when the key is not one of them.
    bool setBasicPropFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* child,
                                const char* key, const char* value);
    // Applies one of the colour keys; false when the key is not one of them.
    bool setColorPropFromBinary(bolt::ui::Widget* widget, const char* key, const char* value);
    // Takes one of the nine-slice keys ("capInsetsX", "capInsetsY", "capInsetsWidth",
    // "capInsetsHeight") into insets; false when the key is not one of them.
    bool readBinaryCapInset(const char* key, const char* value, bolt::Rect* insets);
    void applyJsonAnchorPoint(bolt::ui::Widget* widget, const rapidjson::Value& options);

    // A resource name of an older layout: a file (type 0) gets the layout file's directory in front,
    // a sprite-frame name (type 1) stays as it is, any other type gives no name. The binary form
    // takes the value of the node's first child, and a text shorter than 3 characters is no name.
    std::string resolveJsonResourcePath(const rapidjson::Value& object, const char* key, int resourceType);
    std::string resolveBinaryResourcePath(BJsonLoader* loader, stExpBJsonNode* node, int resourceType);

    // Calls visit with each child of a binary-JSON node in file order, with its key and value texts
    // (empty, never null, when the file has none).
    static void forEachBinaryChild(
        BJsonLoader* loader, stExpBJsonNode* node,
        const std::function<void(stExpBJsonNode*, const char*, const char*)>& visit);

    std::function<int32_t(const char*)> textToInt;
    std::function<bool(const char*)> textToBool;
    std::function<float(const char*)> textToFloat;

protected:
    static std::string resourcePathOf(const std::string& text, int resourceType);
    void setLayoutParameterFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node);

    // Values of a binary-JSON pass that wait for its end step. The begin step resets all of them.
    bolt::Vec2 _pendingSizePercent;
    bolt::Vec2 _pendingPositionPercent;
    float _pendingWidth = 0.0f;
    float _pendingHeight = 0.0f;
    bolt::Color3B _pendingColor{0, 0, 0};
    int32_t _pendingOpacity = 255;
    bolt::Vec2 _pendingPosition;
    bool _pendingAdaptScreen = false;
    bolt::Vec2 _pendingAnchorPoint;
};

}  // namespace studio
