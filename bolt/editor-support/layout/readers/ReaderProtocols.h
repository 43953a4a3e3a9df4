#pragma once

// The two interfaces through which every loader reaches every reader. One reader per class, found
// through bolt::ObjectFactory under the class name followed by "Reader".

#include <flatbuffers/flatbuffers.h>
#include <rapidjson/fwd.h>

namespace tinyxml2 {
class XMLElement;
}

namespace bolt {
class Node;
namespace ui {
class Widget;
}
}  // namespace bolt

namespace studio {

class BJsonLoader;
struct stExpBJsonNode;

class NodeReaderProtocol {
public:
    virtual ~NodeReaderProtocol() = default;

    // Builds the reader's options table from the node's element of an editor project file into the
    // conversion's builder; returns the finished table's offset.
    virtual flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* element,
                                                                         flatbuffers::FlatBufferBuilder* builder) = 0;
    // Applies an options table (verified with verifyOptions) to a node.
    virtual void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) = 0;
    // A new autoreleased node of the reader's class with the options applied, or null.
    virtual bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) = 0;
    // Checks, before anything reads it, that the table lies whole inside the verifier's buffer and
    // has this reader's layout. Layout files are outside input: a table that fails is never read.
    virtual bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) = 0;
};

class WidgetReaderProtocol {
public:
    virtual ~WidgetReaderProtocol() = default;

    // The widget's "options" object of a JSON layout.
    virtual void setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) = 0;
    // The widget's node of a binary-JSON layout.
    virtual void setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) = 0;
};

}  // namespace studio
