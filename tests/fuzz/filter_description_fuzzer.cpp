// Filter descriptions come from scripts and files that arrive with updates: any text must be read
// into a description or refused cleanly, and what is read stays within the bounds the filter
// relies on (a few uniforms of one to four values, shader names inside the file tree).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bolt/extra_libs/src/extensions/filters/CustomFilter.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using bolt::extension::FilterDescription;
    FilterDescription description;
    std::string error;
    if (!FilterDescription::read(reinterpret_cast<const char*>(data), size, &description, &error)) return 0;
    if (description.uniforms.size() > FilterDescription::kMaxUniforms) std::abort();
    for (const FilterDescription::UniformValue& uniform : description.uniforms) {
        if (uniform.components < 1 || uniform.components > 4) std::abort();
    }
    for (const std::string* file : {&description.vertexFile, &description.fragmentFile}) {
        if (!file->empty() && !bolt::isNameInsideFileTree(*file)) std::abort();
    }
    return 0;
}
