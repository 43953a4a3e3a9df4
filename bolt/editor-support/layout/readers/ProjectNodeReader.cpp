/*
 * Converts a reference to another layout into a SlbProjectNodeOptions table: the common options,
 * the nested file's name and the speed of its inner action. Two callers' needs are served by the
 * naming mode, which either changes the name to the binary layout's or keeps it as written. The
 * reader creates no node itself; setPropsWithOptions applies the common options to one made
 * elsewhere.
 */
#include "bolt/editor-support/layout/readers/ProjectNodeReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "bolt/editor-support/layout/readers/NodeReader.h"
#include "bolt/editor-support/layout/readers/XmlText.h"

namespace studio {

ProjectNodeReader* ProjectNodeReader::getInstance() {
    // The local static is initialised once, even when several threads make the first call.
    static ProjectNodeReader* instance = new ProjectNodeReader();
    return instance;
}

std::string ProjectNodeReader::binaryLayoutName(const std::string& projectPath) {
    const std::size_t dot = projectPath.rfind('.');
    // Only the last extension is replaced: "ui/Main.v2.csd" becomes "ui/Main.v2.slb", and "Main"
    // without a dot becomes "Main.slb".
    return (dot == std::string::npos ? projectPath : projectPath.substr(0, dot)) + ".slb";
}

flatbuffers::Offset<flatbuffers::Table> ProjectNodeReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    return flatbuffers::Offset<flatbuffers::Table>(
        writeOptionsFromXml(element, builder, NestedFileName::BinaryLayout).o);
}

// Both the element and the builder must be non-null, as they are used without a check.
flatbuffers::Offset<SlbProjectNodeOptions> ProjectNodeReader::writeOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder, NestedFileName naming) {
    const flatbuffers::Offset<SlbWidgetOptions> common(
        NodeReader::getInstance()->createOptionsFromXml(element, builder).o);

    // The speed stays 1 when the element has no InnerActionSpeed.
    float speed = 1.0f;
    if (const tinyxml2::XMLAttribute* attribute = element->FindAttribute("InnerActionSpeed"))
        speed = xmlFloat(attribute->Value());

    bool hasFileName = false;
    std::string fileName;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("FileData"); child != nullptr;
         child = child->NextSiblingElement("FileData")) {
        for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            if (std::strcmp(attribute->Name(), "Path") != 0) continue;
            // With several Path attributes over the FileData children the last one wins.
            fileName = naming == NestedFileName::BinaryLayout ? binaryLayoutName(attribute->Value())
                                                              : attribute->Value();
            hasFileName = true;
        }
    }

    // A project converted in memory always names its nested file, empty when the element gives none.
    const bool writeFileName = hasFileName || naming == NestedFileName::AsWritten;
    // A null offset makes FlatBuffers leave the field out, so a reader of the table gets a null
    // name, which differs from the empty string written for AsWritten.
    const auto fileNameOffset =
        writeFileName ? builder->CreateString(fileName) : flatbuffers::Offset<flatbuffers::String>();
    return CreateSlbProjectNodeOptions(*builder, common, fileNameOffset, speed);
}

// The file name and the speed are not applied here; whoever creates the nested node has to take
// them from the table.
void ProjectNodeReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    if (node == nullptr || options == nullptr) return;
    const SlbWidgetOptions* common = optionsAs<SlbProjectNodeOptions>(options)->nodeOptions();
    if (common != nullptr)
        NodeReader::getInstance()->setPropsWithOptions(node,
                                                       reinterpret_cast<const flatbuffers::Table*>(common));
}

bolt::Node* ProjectNodeReader::createNodeWithOptions(const flatbuffers::Table* /*options*/) {
    // A null result is the normal answer here and does not signal a failure.
    return nullptr;
}

bool ProjectNodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbProjectNodeOptions>(verifier, options);
}

}  // namespace studio
