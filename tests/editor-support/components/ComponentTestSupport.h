#pragma once

// What the scene component tests share: component entries of scene files in both forms, the JSON
// entry's value and the binary entry's child array, handed to a component the way the scene reader
// hands them over.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <vector>

#include "bolt/editor-support/components/ComponentSource.h"
#include "bolt/scene/nodes/Component.h"
#include "tests/editor-support/layout/readers/BinaryJsonImage.h"

namespace studio {
namespace component_test {

// Reads a JSON component entry; the test fails when the text does not parse.
inline bool readJsonEntry(bolt::Component* component, const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.HasParseError()) << text;
    ComponentSource source;
    source.json = &document;
    return component->readComponentData(&source);
}

// Reads a binary component entry whose child array holds `entries` in order.
inline bool readBinaryEntry(bolt::Component* component, const std::vector<reader_test::BJsonEntry>& entries) {
    reader_test::BinaryJsonImage image(entries);
    std::unique_ptr<BJsonLoader> loader = image.load();
    stExpBJsonNode* root = loader->getRootNode();
    ComponentSource source;
    source.children = root->getChildren(loader.get());
    source.childCount = root->getChildCount();
    source.loader = loader.get();
    return component->readComponentData(&source);
}

// A binary entry's child array: the class at position 1, the name at 2, the file data (path, sheet
// list, resource type) at fileDataPosition, and `extra` texts after it.
inline std::vector<reader_test::BJsonEntry> binaryEntry(const std::string& className, const std::string& name,
                                                        int fileDataPosition, const std::string& path,
                                                        const std::string& plist,
                                                        const std::string& resourceType,
                                                        const std::vector<std::string>& extra = {}) {
    using reader_test::BJsonEntry;
    std::vector<BJsonEntry> entries = {BJsonEntry::text("__type", "Component"),
                                       BJsonEntry::text("classname", className),
                                       BJsonEntry::text("name", name)};
    while (static_cast<int>(entries.size()) < fileDataPosition)
        entries.push_back(BJsonEntry::text("unused", ""));
    entries.push_back(BJsonEntry::objectOf(
        "fileData", {BJsonEntry::text("path", path), BJsonEntry::text("plistFile", plist),
                     BJsonEntry::text("resourceType", resourceType)}));
    for (const std::string& text : extra) entries.push_back(BJsonEntry::text("extra", text));
    return entries;
}

// A JSON entry with the file data given as JSON members (for example R"("path": "a.png")").
inline std::string jsonEntry(const std::string& className, const std::string& fileData,
                             const std::string& more = "") {
    return R"({"classname": ")" + className + R"(", "fileData": {)" + fileData + "}" +
           (more.empty() ? "" : ", " + more) + "}";
}

}  // namespace component_test
}  // namespace studio
