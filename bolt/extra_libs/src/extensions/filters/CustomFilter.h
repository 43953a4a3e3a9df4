#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bolt/extra_libs/src/extensions/filters/Filter.h"

namespace bolt {
namespace extension {

// What a filter description says: a JSON object naming a vertex ("vert") and a fragment ("frag")
// shader file, optionally the key the program is shared under ("shaderName"), and uniform values
// (a number, or an array of 2 to 4 numbers) under any other name. Descriptions come from scripts
// and files that arrive with updates, so they are bounded: the text's size and nesting, the number
// of uniforms, and the shader names, which stay inside the bundle or update folder.
struct FilterDescription {
    static constexpr std::size_t kMaxTextBytes = 64 * 1024;
    static constexpr std::size_t kMaxUniforms = 64;

    struct UniformValue {
        std::string name;
        int components = 1;  // 1 = float, 2 to 4 = vec2 to vec4
        float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };

    std::string vertexFile;
    std::string fragmentFile;
    std::string programKey;
    bool hasProgramKey = false;
    // In the order the text lists them. Members of other kinds (strings, booleans, objects, arrays
    // of another length or with other than numbers) are left out.
    std::vector<UniformValue> uniforms;

    // Fills `out` from the text; false (with `error` saying why, `out` left as it was) for a text
    // that is not a JSON object within the bounds, a "vert", "frag" or "shaderName" that is not a
    // string, or a shader name that leaves the file tree.
    static bool read(const char* text, std::size_t size, FilterDescription* out,
                     std::string* error = nullptr);
};

// The filter whose shaders and uniform values come from a description handed over by a script.
// Only the first description that builds a program decides the program; later ones change the
// uniform values. A description that cannot be read empties the uniforms and keeps the rest.
class CustomFilter : public Filter {
public:
    static CustomFilter* create();
    static CustomFilter* create(const std::string& description);

    // Takes the description and builds the program (from the cache when the key holds one).
    void setParameter(const char* description);

    const FilterDescription& getDescription() const { return _description; }
    // Why the last description was refused; empty when it was taken.
    const std::string& getParseError() const { return _parseError; }

protected:
    CustomFilter() = default;
    // Null when the fragment shader cannot be read (or a source fails to compile).
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;

    std::string _vertexFile;
    std::string _fragmentFile;
    // The program key points into this string while it is set.
    std::string _programKeyText;
    FilterDescription _description;
    std::string _parseError;
};

}  // namespace extension
}  // namespace bolt
