// make-demo-model: builds the demo's 3D model, a gem (an octahedron of eight faces, each a triangle
// with a texture coordinate per corner), and paints its texture, a 64x64 image of eight coloured
// bands, one per face, each lighter towards the gem's tips.
//
//   make-demo-model OUT_DIR NAME
//
// writes OUT_DIR/NAME.c3b (the binary model format, version 0.6), whose material names the texture
// NAME.png, and OUT_DIR/NAME.png. The demo turns the gem in a corner of its grid scene under a 3D
// camera:
//
//   make-demo-model bundle/models gem

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bolt/foundation/image/Image.h"
#include "tests/3d/model/ModelWriter.h"
#include "tools/ToolOutput.h"
#include "tools/ToolUsage.h"

namespace make_demo_model {

constexpr int kTextureSize = 64;
constexpr int kFaces = 8;

struct Rgb {
    float r, g, b;
};

// One colour per face, around the gem.
const Rgb kFaceColours[kFaces] = {{0.95f, 0.25f, 0.30f}, {0.98f, 0.60f, 0.15f}, {0.95f, 0.90f, 0.20f},
                                  {0.35f, 0.85f, 0.30f}, {0.20f, 0.80f, 0.85f}, {0.25f, 0.45f, 0.95f},
                                  {0.60f, 0.35f, 0.95f}, {0.95f, 0.35f, 0.80f}};

// The octahedron: the four corners of its waist and its two tips; each face is a waist edge and a
// tip, and its texture coordinates lie in the face's own band of the texture (band f spans v from
// f/8 to (f+1)/8), the tip at the band's top.
model_writer::Model gem(const std::string& textureFile) {
    using namespace model_writer;
    const std::array<std::array<float, 3>, 4> waist = {{{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}}};
    Mesh mesh;
    mesh.attributes = {{3, "GL_FLOAT", "VERTEX_ATTRIB_POSITION"}, {2, "GL_FLOAT", "VERTEX_ATTRIB_TEX_COORD"}};
    Part part{"gem_part", {}};
    for (int face = 0; face < kFaces; ++face) {
        const bool top = face < 4;
        const auto& a = waist[static_cast<size_t>(face % 4)];
        const auto& b = waist[static_cast<size_t>((face + 1) % 4)];
        const float tipY = top ? 1.4f : -1.4f;
        const float v0 = static_cast<float>(face) / kFaces;
        const float v1 = static_cast<float>(face + 1) / kFaces;
        // Counter-clockwise seen from outside.
        const std::array<std::array<float, 5>, 3> corners =
            top ? std::array<std::array<float, 5>, 3>{{{a[0], a[1], a[2], 0.1f, v0}, {0, tipY, 0, 0.5f, v1},
                                                      {b[0], b[1], b[2], 0.9f, v0}}}
                : std::array<std::array<float, 5>, 3>{{{a[0], a[1], a[2], 0.1f, v0}, {b[0], b[1], b[2], 0.9f, v0},
                                                      {0, tipY, 0, 0.5f, v1}}};
        for (const auto& corner : corners) {
            part.indices.push_back(static_cast<uint16_t>(mesh.vertices.size() / 5));
            mesh.vertices.insert(mesh.vertices.end(), corner.begin(), corner.end());
        }
    }
    mesh.parts.push_back(part);

    Model model;
    model.meshes.push_back(mesh);
    model.materials.push_back({"gem_mat", {{"gem_tex", textureFile, "DIFFUSE", "CLAMP", "CLAMP"}}});
    Node node;
    node.id = "gem";
    node.parts.push_back({"gem_part", "gem_mat", {}});
    model.nodes.push_back(node);
    return model;
}

unsigned char channel(float value) {
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Band f of the texture in face f's colour, lighter towards the band's top (the tips).
std::vector<unsigned char> texture() {
    std::vector<unsigned char> rgba(static_cast<size_t>(kTextureSize) * kTextureSize * 4);
    const int band = kTextureSize / kFaces;
    for (int y = 0; y < kTextureSize; ++y) {
        const Rgb& c = kFaceColours[y / band];
        const float light = 0.8f + 0.2f * static_cast<float>(y % band) / static_cast<float>(band - 1);
        for (int x = 0; x < kTextureSize; ++x) {
            unsigned char* texel = &rgba[(static_cast<size_t>(y) * kTextureSize + static_cast<size_t>(x)) * 4];
            texel[0] = channel(c.r * light);
            texel[1] = channel(c.g * light);
            texel[2] = channel(c.b * light);
            texel[3] = 255;
        }
    }
    return rgba;
}

int run(const std::string& outDir, const std::string& name) {
    const std::string modelPath = outDir + "/" + name + ".c3b";
    if (!tool_output::writeFile("make-demo-model", modelPath, model_writer::writeC3b(gem(name + ".png"))))
        return 1;

    std::vector<unsigned char> rgba = texture();
    auto* image = new bolt::Image();
    const std::string imagePath = outDir + "/" + name + ".png";
    const bool saved = image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), kTextureSize,
                                              kTextureSize, 8) &&
                       image->saveToFile(imagePath, false);
    const int saveError = errno;
    image->release();
    if (!saved) {
        tool_output::cannotWrite("make-demo-model", imagePath, saveError);
        return 1;
    }
    return 0;
}

}  // namespace make_demo_model

int main(int argc, char** argv) {
    constexpr char kUsage[] =
        "usage: make-demo-model OUT_DIR NAME\n"
        "Writes the demo's gem, OUT_DIR/NAME.c3b, and paints its texture OUT_DIR/NAME.png.\n";
    const int answered = tool_usage::answer(argc, argv, kUsage);
    if (answered >= 0) return answered;
    if (argc != 3) return tool_usage::wrongUse(kUsage);
    return make_demo_model::run(argv[1], argv[2]);
}
