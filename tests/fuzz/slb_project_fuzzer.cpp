// Editor layout projects arrive by hot update and are converted in memory: every input must
// convert or be refused cleanly, every buffer the converter finishes must pass the verification
// that readers of layout buffers start with, and every node's options table must pass its own
// reader's verification.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ComAudioReader.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/foundation/Ref.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bool optionsVerify(flatbuffers::Verifier& verifier, const std::string& className,
                   const flatbuffers::Table* data) {
    if (className == "ProjectNode")
        return studio::verifyOptionsAs<studio::SlbProjectNodeOptions>(verifier, data);
    if (className == "SimpleAudio")
        return studio::ComAudioReader::getInstance()->verifyOptions(verifier, data);
    bolt::Ref* object = bolt::ObjectFactory::getInstance()->createObject(
        studio::SldToSlbConverter::mapEditorClassName(className) + "Reader");
    auto* reader = dynamic_cast<studio::NodeReaderProtocol*>(object);
    // Options are written only by a reader of the class.
    return reader != nullptr && reader->verifyOptions(verifier, data);
}

void checkTree(const uint8_t* buffer, size_t size, const studio::SlbNodeTree* node) {
    if (node->options() != nullptr && node->options()->data() != nullptr) {
        flatbuffers::Verifier verifier = studio::makeLayoutVerifier(buffer, size);
        const auto* data = reinterpret_cast<const flatbuffers::Table*>(node->options()->data());
        if (!optionsVerify(verifier, node->classname()->str(), data)) std::abort();
    }
    for (const studio::SlbNodeTree* child : *node->children()) checkTree(buffer, size, child);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    studio::SldToSlbConverter* converter = studio::SldToSlbConverter::getInstance();
    std::string text(reinterpret_cast<const char*>(data), size);
    flatbuffers::FlatBufferBuilder* builder = converter->convertContentToBuilder(text);
    if (builder != nullptr) {
        const uint8_t* buffer = builder->GetBufferPointer();
        if (!studio::verifyLayoutBuffer(buffer, builder->GetSize())) std::abort();
        if (!converter->textures.empty()) std::abort();
        const studio::SlbRoot* root = flatbuffers::GetRoot<studio::SlbRoot>(buffer);
        if (root->nodeTree() != nullptr) checkTree(buffer, builder->GetSize(), root->nodeTree());
    }
    converter->deleteBuilder();
    return 0;
}
