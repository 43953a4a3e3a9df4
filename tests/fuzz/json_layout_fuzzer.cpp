// JSON layouts arrive with hot updates: any text read as a layout must build a node tree or be
// refused, within the loader's bounds on depth, node count and nesting, and leave the loader as it
// found it. The text is also the file "in.json" (and the text before it "other.json"), so that a
// document can place itself or another document as a sub-graph.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/scene/nodes/Node.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    bolt::FileUtils::getInstance()->addSearchPath(bolt::fuzz::scratchFolder(), true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bolt::fuzz::writeScratchFile("in.json", data, size);
    bolt::StudioLoader* loader = bolt::StudioLoader::getInstance();
    loader->setJsonPath("");
    bolt::Node* root = loader->loadNodeWithContent(std::string(reinterpret_cast<const char*>(data), size));
    if (!loader->getCallbackRootStack().empty() || loader->getCallbackRoot() != nullptr) std::abort();
    if (root != nullptr) root->cleanup();
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    bolt::fuzz::writeScratchFile("other.json", data, size);
    return 0;
}
