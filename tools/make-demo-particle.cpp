// make-demo-particle: paints the texture of the demo's 3D fountain, a 32x32 water droplet: white at
// its heart, turning pale blue towards its rim, its alpha falling smoothly to nothing at the edge.
//
//   make-demo-particle OUT_DIR NAME
//
// writes OUT_DIR/NAME.png. The fountain's material names it:
//
//   make-demo-particle bundle/particles/textures droplet

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bolt/foundation/image/Image.h"
#include "tools/ToolOutput.h"
#include "tools/ToolUsage.h"

namespace make_demo_particle {

// Computes a round sprite in memory and saves it as a PNG. main settles the command line first;
// run then has droplet fill an RGBA buffer, prepares the output path and hands the buffer to an
// Image for saving. Failing to prepare or save gives exit code 1.
constexpr int kTextureSize = 32;

unsigned char channel(float value) {
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

std::vector<unsigned char> droplet() {
    std::vector<unsigned char> rgba(static_cast<size_t>(kTextureSize) * kTextureSize * 4);
    // 15.5, midway between texels 15 and 16, which keeps the droplet symmetric.
    const float centre = (kTextureSize - 1) * 0.5f;
    for (int y = 0; y < kTextureSize; ++y) {
        for (int x = 0; x < kTextureSize; ++x) {
            // Dividing by 16 puts the outermost texel centres just inside the rim: x = 0 gives
            // -15.5 / 16, about -0.97.
            const float dx = (static_cast<float>(x) - centre) / (centre + 0.5f);
            const float dy = (static_cast<float>(y) - centre) / (centre + 0.5f);
            // Without the cap, corners (r about 1.37) would get a negative falloff, which squaring
            // turns positive, making them visible again.
            const float r = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            const float falloff = 1.0f - r * r;
            unsigned char* texel =
                &rgba[(static_cast<size_t>(y) * kTextureSize + static_cast<size_t>(x)) * 4];
            texel[0] = channel(1.0f - 0.45f * r);
            texel[1] = channel(1.0f - 0.20f * r);
            texel[2] = channel(1.0f);
            texel[3] = channel(falloff * falloff);
        }
    }
    return rgba;
}

int run(const std::string& outDir, const std::string& name) {
    std::vector<unsigned char> rgba = droplet();
    const std::string imagePath = outDir + "/" + name + ".png";
    if (!tool_output::prepare("make-demo-particle", imagePath)) return 1;
    auto* image = new bolt::Image();
    const bool saved = image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), kTextureSize,
                                              kTextureSize, 8) &&
                       image->saveToFile(imagePath, false);
    // Copied before release, whose cleanup could overwrite errno.
    const int saveError = errno;
    image->release();
    if (!saved) {
        tool_output::cannotWrite("make-demo-particle", imagePath, saveError);
        return 1;
    }
    return 0;
}

}  // namespace make_demo_particle

int main(int argc, char** argv) {
    constexpr char kUsage[] =
        "usage: make-demo-particle OUT_DIR NAME\n"
        "Paints the fountain's droplet texture, OUT_DIR/NAME.png.\n";
    const int answered = tool_usage::answer(argc, argv, kUsage);
    // A negative answer means the run goes on; otherwise it is the exit code.
    if (answered >= 0) return answered;
    if (argc != 3) return tool_usage::wrongUse(kUsage);
    return make_demo_particle::run(argv[1], argv[2]);
}
