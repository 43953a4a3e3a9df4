#pragma once

// The reader of cameras placed in a layout (editor class "UserCamera"): a perspective camera with
// its field of view, clip planes and camera flag; its 3D transform and common options are the 3D
// node reader's. Options tables only: the older layout forms have no cameras.

#include <utility>

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/Ref.h"

namespace tinyxml2 {
class XMLAttribute;
}

namespace studio {

class UserCameraReader : public bolt::Ref, public NodeReaderProtocol {
public:
    UserCameraReader() = default;
    ~UserCameraReader() override = default;

    static UserCameraReader* getInstance();
    static bolt::Ref* createInstance();

    // A SlbUserCameraOptions.
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    // The camera flag (on a bolt::Camera), then the 3D node options.
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    // A perspective bolt::Camera with the window's aspect ratio.
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // (near, far) from "ValueX" and "ValueY" of a clip-plane element's attributes; 0 for a missing one.
    static std::pair<float, float> readClipPlane(const tinyxml2::XMLAttribute* attribute);
};

}  // namespace studio
