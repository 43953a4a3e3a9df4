#pragma once

// The reader of the editor class "Node3D": a plain node with a 3D position, rotation and scale and
// a camera mask over the common options. The 3D readers (the user camera's among them) hand their
// field 0 to it.

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Vec3.h"

namespace tinyxml2 {
class XMLAttribute;
}

namespace studio {

class Node3DReader : public bolt::Ref, public NodeReaderProtocol {
public:
    Node3DReader() = default;
    ~Node3DReader() override = default;

    static Node3DReader* getInstance();
    static bolt::Ref* createInstance();

    // A SlbNode3DOptions: the common options by the node reader, then the three vectors.
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    // The 3D transform and camera mask first, the common options last: their position and their
    // scale and skews (where not the usual defaults) override x and y of the 3D values.
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // "ValueX", "ValueY", "ValueZ" of an element's attributes, from the first one on; 0 for a
    // component no attribute names.
    static bolt::Vec3 getVec3Attribute(const tinyxml2::XMLAttribute* attribute);
    // The file of the 3D readers' "FileData" children: the last "Path" given, the type 1 for a
    // "Type" of "Normal" and 0 otherwise, no plist.
    static flatbuffers::Offset<SlbResourceData> createFileDataFromXml(const tinyxml2::XMLElement* element,
                                                                      flatbuffers::FlatBufferBuilder* builder);
};

}  // namespace studio
