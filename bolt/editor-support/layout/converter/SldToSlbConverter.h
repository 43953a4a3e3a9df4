#pragma once

// Turns an editor layout project (XML) into the binary layout form in memory: the same tables a
// ".slb" file holds, written into a FlatBuffers builder that the caller reads and then releases with
// deleteBuilder. Each node's options table is written by the reader of its class
// (NodeReaderProtocol::createOptionsFromXml); the readers append sprite-sheet names to `textures`
// and read `isSimulator`.

#include <memory>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

namespace tinyxml2 {
class XMLElement;
}

namespace studio {

struct SlbNodeTree;
struct SlbProjectNodeOptions;
struct SlbNodeAction;
struct SlbAnimationInfo;

class SldToSlbConverter {
public:
    static SldToSlbConverter* getInstance();

    // Converts one project file; the converter's builder holding the finished buffer (SlbRoot at its
    // start), or null when the file does not convert.
    flatbuffers::FlatBufferBuilder* convertFileToBuilder(const std::string& fileName);
    // The same from the file's text already in memory.
    flatbuffers::FlatBufferBuilder* convertContentToBuilder(const std::string& content);
    void deleteBuilder();

    flatbuffers::Offset<SlbNodeTree> convertNodeTree(const tinyxml2::XMLElement* element, const std::string& classType);
    flatbuffers::Offset<SlbProjectNodeOptions> convertProjectNodeOptions(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<SlbNodeAction> convertAnimation(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<SlbAnimationInfo> convertAnimationRange(const tinyxml2::XMLElement* element);

    static std::string mapEditorClassName(const std::string& className);
    // The "Type" attribute of an image reference: "Normal"/"Default" 0, "MarkedSubImage" 0 in
    // simulator mode else 1, anything else 1.
    int resolveResourceType(const char* typeText) const;

    flatbuffers::FlatBufferBuilder* getBuilder() const { return _builder.get(); }

    // Sprite-sheet plists of resources of type 1 met during the current conversion (builder string
    // offsets); written as the root's textures and emptied after each conversion.
    std::vector<flatbuffers::Offset<flatbuffers::String>> textures;
    std::vector<flatbuffers::Offset<flatbuffers::String>> texturePngs;
    // Set by the in-memory loading entries; never cleared.
    bool isSimulator = false;

private:
    SldToSlbConverter();

    std::unique_ptr<flatbuffers::FlatBufferBuilder> _builder;
    std::string _projectVersion;
};

}  // namespace studio
