// Binary layout files arrive with hot updates: any bytes read as a ".slb" file must build a node
// tree or be refused without reading outside them, and every build leaves the loader's handler
// roots as it found them. The nodes are plain scene nodes (no GL): the readers here make nodes,
// handler nodes and nested layouts, and the tree walk, the checks and the nesting are the loader's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/layout/loader/WidgetCallBackHandlerProtocol.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/nodes/Node.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

class HandlerNode : public bolt::Node, public studio::WidgetCallBackHandlerProtocol {
public:
    static HandlerNode* create() {
        auto* node = new HandlerNode();
        node->init();
        node->autorelease();
        return node;
    }
};

// Reads its options as the common options table, like the plain node reader.
template <bool Handler>
class FuzzReader : public bolt::Ref, public studio::NodeReaderProtocol {
public:
    static bolt::Ref* createInstance() {
        static FuzzReader* instance = new FuzzReader();
        return instance;
    }
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement*,
                                                                 flatbuffers::FlatBufferBuilder*) override {
        return 0;
    }
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override {
        const auto* common = studio::optionsAs<studio::SlbWidgetOptions>(options);
        if (common->name() != nullptr) node->setName(common->name()->str());
        if (common->customProperty() != nullptr) node->setCustomProperty(common->customProperty()->str());
    }
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override {
        bolt::Node* node = Handler ? HandlerNode::create() : bolt::Node::create();
        if (options != nullptr) setPropsWithOptions(node, options);
        return node;
    }
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override {
        return studio::verifyOptionsAs<studio::SlbWidgetOptions>(verifier, options);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    bolt::FileUtils::getInstance()->addSearchPath(bolt::fuzz::scratchFolder(), true);
    bolt::ObjectFactory* factory = bolt::ObjectFactory::getInstance();
    bolt::ObjectFactory::TypeInfo plain;
    plain.className = "FuzzNodeReader";
    plain.creationFunction = &FuzzReader<false>::createInstance;
    factory->registerType(plain);
    bolt::ObjectFactory::TypeInfo handler;
    handler.className = "FuzzHandlerReader";
    handler.creationFunction = &FuzzReader<true>::createInstance;
    factory->registerType(handler);
    return 0;
}

// The input is "in.slb"; it may nest itself and "other.slb", the input before it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bolt::fuzz::writeScratchFile("in.slb", data, size);
    bolt::StudioLoader* loader = bolt::StudioLoader::getInstance();
    // Every node the callback hears of is alive (attached, or left to the pool) while it hears.
    bolt::Node* root = loader->createNodeFromSlbFile("in.slb", [](bolt::Ref* made) {
        if (made == nullptr || made->getReferenceCount() == 0) std::abort();
    });
    if (!loader->getCallbackRootStack().empty() || loader->getCallbackRoot() != nullptr) std::abort();
    // As a screen leaves its scene: the timelines of nested layouts stop and let their nodes go.
    if (root != nullptr) root->cleanup();
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    bolt::fuzz::writeScratchFile("other.slb", data, size);
    return 0;
}
