#pragma once

// What the converter's tests share: a node reader of the tests' own, registered under names no
// engine class uses, and the conversion of a project text into a verified buffer.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/foundation/Ref.h"

namespace studio {
namespace converter_test {

// Writes a plain options table holding the element's "Name", and, as the image readers do, lists
// the sprite sheet of every "FileData" child whose resource type is 1.
class ProbeReader : public bolt::Ref, public NodeReaderProtocol {
public:
    static ProbeReader* getInstance() {
        static ProbeReader* instance = new ProbeReader();
        return instance;
    }
    static bolt::Ref* createInstance() { return getInstance(); }

    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override {
        SldToSlbConverter* converter = SldToSlbConverter::getInstance();
        for (const tinyxml2::XMLElement* file = element->FirstChildElement("FileData"); file != nullptr;
             file = file->NextSiblingElement("FileData")) {
            if (converter->resolveResourceType(file->Attribute("Type")) == 1) {
                const char* plist = file->Attribute("Plist");
                converter->textures.push_back(builder->CreateString(plist != nullptr ? plist : ""));
            }
        }
        const char* name = element->Attribute("Name");
        auto nameText = builder->CreateString(name != nullptr ? name : "");
        return flatbuffers::Offset<flatbuffers::Table>(CreateSlbWidgetOptions(*builder, nameText).o);
    }
    void setPropsWithOptions(bolt::Node*, const flatbuffers::Table*) override {}
    bolt::Node* createNodeWithOptions(const flatbuffers::Table*) override { return nullptr; }
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override {
        return verifyOptionsAs<SlbWidgetOptions>(verifier, options);
    }
};

// The probe's own class: ctype "ConverterProbeObjectData".
inline void registerProbe() {
    SldToSlbConverter::getInstance();  // the readers of the editor's classes come first
    bolt::ObjectFactory::TypeInfo registration("ConverterProbeReader", &ProbeReader::createInstance);
    (void)registration;
}

// Resets the converter's process-wide state around each test.
class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerProbe();
        converter()->isSimulator = false;
    }
    void TearDown() override {
        converter()->deleteBuilder();
        converter()->isSimulator = false;
    }

    static SldToSlbConverter* converter() { return SldToSlbConverter::getInstance(); }

    // The root of the converted project, checked to verify as a whole; null when nothing converted.
    const SlbRoot* convert(const std::string& xml) {
        flatbuffers::FlatBufferBuilder* builder = converter()->convertContentToBuilder(xml);
        if (builder == nullptr) return nullptr;
        EXPECT_TRUE(verifyLayoutBuffer(builder->GetBufferPointer(), builder->GetSize()));
        EXPECT_TRUE(converter()->textures.empty());
        return flatbuffers::GetRoot<SlbRoot>(builder->GetBufferPointer());
    }

    // A node's options table of the current conversion read as T once it verifies as T; null when
    // the node has none or they do not verify.
    template <class T>
    static const T* nodeOptions(const SlbNodeTree* node) {
        if (node->options() == nullptr || node->options()->data() == nullptr) return nullptr;
        const auto* data = reinterpret_cast<const flatbuffers::Table*>(node->options()->data());
        flatbuffers::FlatBufferBuilder* builder = converter()->getBuilder();
        flatbuffers::Verifier verifier = makeLayoutVerifier(builder->GetBufferPointer(), builder->GetSize());
        return verifyOptionsAs<T>(verifier, data) ? optionsAs<T>(data) : nullptr;
    }

    // A project whose Content holds the given elements.
    static std::string project(const std::string& content) {
        return "<GameFile><PropertyGroup Version=\"3.10\"/><Content ctype=\"GameProjectContent\"><Content>" +
               content + "</Content></Content></GameFile>";
    }
};

}  // namespace converter_test
}  // namespace studio
