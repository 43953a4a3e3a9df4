#pragma once

// Turns an editor layout project (XML) into the binary layout form in memory: the same tables a
// ".slb" file holds, written into a FlatBuffers builder that the caller reads and then releases with
// deleteBuilder. Each node's options table is written by the reader of its class
// (NodeReaderProtocol::createOptionsFromXml); the readers append sprite-sheet names to `textures`
// and read `isSimulator`.
//
// Project files are outside input: the text is bounded (kMaxProjectTextSize) and so is the depth of
// the node tree the converter follows (kMaxNodeTreeDepth), so that every converted buffer passes
// the verification that readers of layout buffers start with.

#include <flatbuffers/flatbuffers.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace studio {

struct SlbNodeTree;
struct SlbProjectNodeOptions;
struct SlbNodeAction;
struct SlbAnimationInfo;
struct SlbTimeline;
struct SlbPointFrame;
struct SlbScaleFrame;
struct SlbColorFrame;
struct SlbTextureFrame;
struct SlbEventFrame;
struct SlbIntFrame;
struct SlbBoolFrame;
struct SlbInnerActionFrame;

class SldToSlbConverter {
public:
    // Larger project texts are refused whole.
    static constexpr size_t kMaxProjectTextSize = 16u * 1024u * 1024u;
    // Nodes below this many levels under the root node are dropped (with one log line per
    // conversion). Each level is one nested table of the buffer: the limit keeps a converted tree,
    // its options tables included, inside the nesting that layout verification accepts.
    static constexpr int kMaxNodeTreeDepth = 100;

    static SldToSlbConverter* getInstance();

    // Converts one project file; the converter's builder holding the finished buffer (SlbRoot at its
    // start), or null when the file does not convert. Why a file that is there does not convert (too
    // large, not well-formed XML, naming the line, or without content) goes into `problem` when
    // given, else it is logged as a warning; a file that is not there is the caller's to report.
    // Warnings about the nodes of a converted file (a kind no reader is registered for) name the
    // file and the element's line.
    flatbuffers::FlatBufferBuilder* convertFileToBuilder(const std::string& fileName,
                                                         std::string* problem = nullptr);
    // The same from the file's text already in memory (read up to its first NUL).
    flatbuffers::FlatBufferBuilder* convertContentToBuilder(const std::string& content);
    // The same from a parsed document.
    //
    // A conversion may start another: the readers it looks up by name may run scripts, which may
    // convert a project of their own. The inner conversion gets a builder and sheet lists of its
    // own; the outer one finds its own again when the inner one returns.
    flatbuffers::FlatBufferBuilder* convertDocumentToBuilder(const tinyxml2::XMLDocument& document);
    // Releases the builder of the last conversion; nothing when none is held. While a conversion
    // is under way, only the builder of a conversion that finished inside it is released, never the
    // one being written.
    void deleteBuilder();

    // The operations below write into the current conversion's builder (getBuilder()); without one
    // they write nothing and return a null offset.
    flatbuffers::Offset<SlbNodeTree> convertNodeTree(const tinyxml2::XMLElement* element,
                                                     const std::string& classType);
    flatbuffers::Offset<SlbProjectNodeOptions> convertProjectNodeOptions(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<SlbNodeAction> convertAnimation(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<SlbAnimationInfo> convertAnimationRange(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<SlbTimeline> convertTimeline(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<SlbBoolFrame> convertBoolFrame(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<SlbPointFrame> convertPointFrame(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<SlbScaleFrame> convertScaleFrame(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<SlbColorFrame> convertColorFrame(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<SlbTextureFrame> convertTextureFrame(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<SlbEventFrame> convertEventFrame(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<SlbIntFrame> convertIntFrame(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<SlbInnerActionFrame> convertInnerActionFrame(const tinyxml2::XMLElement* element);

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
    // What belongs to one conversion, set aside while a conversion started inside it runs.
    struct ConversionState {
        std::unique_ptr<flatbuffers::FlatBufferBuilder> builder;
        std::vector<flatbuffers::Offset<flatbuffers::String>> textures;
        std::vector<flatbuffers::Offset<flatbuffers::String>> texturePngs;
        std::string projectVersion;
        std::string sourceName;
        bool depthLimitReported = false;
    };
    void swapState(ConversionState& state);

    SldToSlbConverter();

    // The conversions above, with the name warnings give the project (its file, or a text in memory).
    flatbuffers::FlatBufferBuilder* convertText(const std::string& content, const std::string& sourceName,
                                                std::string* problem);
    flatbuffers::FlatBufferBuilder* convertDocument(const tinyxml2::XMLDocument& document,
                                                    const std::string& sourceName);

    flatbuffers::FlatBufferBuilder* convertContent(const tinyxml2::XMLElement* content);
    flatbuffers::Offset<SlbNodeTree> convertNodeTreeAt(const tinyxml2::XMLElement* element,
                                                       const std::string& classType, int depth);
    // The options table that the reader registered under readerName builds from the element; a
    // null offset when no node reader is registered under that name.
    flatbuffers::Offset<flatbuffers::Table> readerOptions(const std::string& readerName,
                                                          const tinyxml2::XMLElement* element);

    std::unique_ptr<flatbuffers::FlatBufferBuilder> _builder;
    std::string _projectVersion;
    std::string _sourceName;
    bool _depthLimitReported = false;
    // Conversions under way, and the finished builder of the last conversion that ran inside
    // another (the outer one's builder is _builder again by then).
    int _conversions = 0;
    std::unique_ptr<flatbuffers::FlatBufferBuilder> _innerResult;
};

}  // namespace studio
