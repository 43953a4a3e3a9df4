// Feeds arbitrary bytes to the scene components that read files named by scene data (the render
// and the attribute component), as a binary component entry (the root's children) when the
// binary-JSON reader accepts them, and as a JSON component entry when the bounded JSON parser
// accepts them, as the scene reader parses its files.

#include <rapidjson/document.h>

#include <cstdint>
#include <vector>

#include "bolt/editor-support/components/ComAttribute.h"
#include "bolt/editor-support/components/ComRender.h"
#include "bolt/editor-support/components/ComponentSource.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/JsonText.h"
#include "tests/fuzz/FuzzSupport.h"

namespace studio {
namespace scene_component_fuzz {

void readWithEveryComponent(const ComponentSource& source) {
    ComponentSource copy = source;
    ComRender::create()->readComponentData(&copy);
    ComAttribute::create()->readComponentData(&copy);
}

}  // namespace scene_component_fuzz
}  // namespace studio

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bolt::AutoreleasePool pool("scene-component-fuzz");
    // The reader blanks "null" texts in place, so it gets a copy of exactly the input's size.
    std::vector<char> image(data, data + size);
    studio::BJsonLoader loader;
    if (loader.loadBinaryData(image.data(), image.size())) {
        studio::stExpBJsonNode* root = loader.getRootNode();
        studio::ComponentSource source;
        source.children = root->getChildren(&loader);
        source.childCount = root->getChildCount();
        source.loader = &loader;
        studio::scene_component_fuzz::readWithEveryComponent(source);
    }

    rapidjson::Document document;
    if (bolt::JsonText::parse(&document, reinterpret_cast<const char*>(data), size)) {
        studio::ComponentSource source;
        source.json = &document;
        studio::scene_component_fuzz::readWithEveryComponent(source);
    }
    return 0;
}
