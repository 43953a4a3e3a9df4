// make-armature-sheet: paints the parts of the demo's robot character (body, head, arm, leg) into
// one sprite sheet and writes the sheet's property list (frame format 2) beside it. The parts are
// simple shapes with soft edges, drawn here rather than taken from anywhere.
//
//   make-armature-sheet OUT_DIR NAME
//
// writes OUT_DIR/NAME.png and OUT_DIR/NAME.plist, with frames "NAME-body.png", "NAME-head.png",
// "NAME-arm.png" and "NAME-leg.png". The demo's sheet was made with
//
//   make-armature-sheet bundle/armatures robot

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/Value.h"
#include "bolt/foundation/files/Plist.h"
#include "bolt/foundation/image/Image.h"
#include "tools/ToolOutput.h"
#include "tools/ToolUsage.h"

namespace make_armature_sheet {

constexpr int kSheetSize = 128;

struct Rgb {
    float r, g, b;
};

// One part: where it sits on the sheet and how it is painted. `shape` gives, for a point of the
// part (in texels from its top-left corner, at the texel's centre), the signed distance to the
// part's edge (negative inside) and the colour there.
struct Part {
    const char* name;
    int x, y, width, height;
    std::function<float(float, float, Rgb*)> shape;
};

float roundedBox(float px, float py, float halfWidth, float halfHeight, float radius) {
    const float qx = std::fabs(px) - halfWidth + radius;
    const float qy = std::fabs(py) - halfHeight + radius;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float circle(float px, float py, float radius) {
    return std::hypot(px, py) - radius;
}

// A dark rim of `rim` texels round a face of `face`.
Rgb rimmed(float distance, float rim, const Rgb& face) {
    if (distance > -rim) return Rgb{face.r * 0.35f, face.g * 0.35f, face.b * 0.35f};
    return face;
}

std::vector<Part> parts() {
    std::vector<Part> list;
    // The body: a rounded box with a glowing chest light.
    list.push_back(Part{"body", 0, 0, 60, 80, [](float x, float y, Rgb* colour) {
                            const float d = roundedBox(x - 30.0f, y - 40.0f, 29.0f, 39.0f, 10.0f);
                            *colour = rimmed(d, 3.0f, Rgb{0.30f, 0.55f, 0.85f});
                            if (circle(x - 30.0f, y - 30.0f, 7.0f) < 0.0f) *colour = Rgb{1.0f, 0.85f, 0.2f};
                            return d;
                        }});
    // The head: a light disc with two eyes and a mouth.
    list.push_back(Part{"head", 64, 0, 50, 50, [](float x, float y, Rgb* colour) {
                            const float d = circle(x - 25.0f, y - 25.0f, 24.0f);
                            *colour = rimmed(d, 3.0f, Rgb{0.85f, 0.87f, 0.90f});
                            if (circle(x - 17.0f, y - 21.0f, 4.0f) < 0.0f || circle(x - 33.0f, y - 21.0f, 4.0f) < 0.0f)
                                *colour = Rgb{0.1f, 0.1f, 0.15f};
                            if (std::fabs(y - 34.0f) < 1.5f && std::fabs(x - 25.0f) < 8.0f)
                                *colour = Rgb{0.7f, 0.2f, 0.2f};
                            return d;
                        }});
    // An arm: an orange capsule.
    list.push_back(Part{"arm", 64, 52, 18, 60, [](float x, float y, Rgb* colour) {
                            const float d = roundedBox(x - 9.0f, y - 30.0f, 8.0f, 29.0f, 8.0f);
                            *colour = rimmed(d, 2.0f, Rgb{0.95f, 0.55f, 0.15f});
                            return d;
                        }});
    // A leg: a dark grey bar with a foot.
    list.push_back(Part{"leg", 88, 52, 22, 64, [](float x, float y, Rgb* colour) {
                            const float d = std::min(roundedBox(x - 11.0f, y - 28.0f, 7.0f, 27.0f, 3.0f),
                                                     roundedBox(x - 11.0f, y - 57.0f, 10.0f, 6.0f, 3.0f));
                            *colour = rimmed(d, 2.0f, Rgb{0.35f, 0.37f, 0.42f});
                            return d;
                        }});
    return list;
}

std::string rectText(int x, int y, int width, int height) {
    char text[64];
    std::snprintf(text, sizeof text, "{{%d,%d},{%d,%d}}", x, y, width, height);
    return text;
}

std::string sizeText(int width, int height) {
    char text[32];
    std::snprintf(text, sizeof text, "{%d,%d}", width, height);
    return text;
}

unsigned char channel(float value) {
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

int run(const std::string& outDir, const std::string& name) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(kSheetSize) * kSheetSize * 4, 0);
    bolt::ValueMap frames;
    for (const Part& part : parts()) {
        for (int y = 0; y < part.height; ++y) {
            for (int x = 0; x < part.width; ++x) {
                Rgb colour{0, 0, 0};
                const float distance = part.shape(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, &colour);
                // One texel of soft edge.
                const float alpha = std::clamp(0.5f - distance, 0.0f, 1.0f);
                if (alpha <= 0.0f) continue;
                unsigned char* texel =
                    &rgba[(static_cast<std::size_t>(part.y + y) * kSheetSize + static_cast<std::size_t>(part.x + x)) * 4];
                texel[0] = channel(colour.r);
                texel[1] = channel(colour.g);
                texel[2] = channel(colour.b);
                texel[3] = channel(alpha);
            }
        }
        bolt::ValueMap frame;
        frame["frame"] = bolt::Value(rectText(part.x, part.y, part.width, part.height));
        frame["offset"] = bolt::Value(std::string("{0,0}"));
        frame["rotated"] = bolt::Value(false);
        frame["sourceColorRect"] = bolt::Value(rectText(0, 0, part.width, part.height));
        frame["sourceSize"] = bolt::Value(sizeText(part.width, part.height));
        frames[name + "-" + part.name + ".png"] = bolt::Value(frame);
    }

    const std::string imagePath = outDir + "/" + name + ".png";
    if (!tool_output::prepare("make-armature-sheet", imagePath)) return 1;
    auto* image = new bolt::Image();
    const bool saved =
        image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), kSheetSize, kSheetSize, 8) &&
        image->saveToFile(imagePath, false);
    const int saveError = errno;
    image->release();
    if (!saved) {
        tool_output::cannotWrite("make-armature-sheet", imagePath, saveError);
        return 1;
    }

    bolt::ValueMap metadata;
    metadata["format"] = bolt::Value(2);
    metadata["textureFileName"] = bolt::Value(name + ".png");
    metadata["size"] = bolt::Value(sizeText(kSheetSize, kSheetSize));
    bolt::ValueMap sheet;
    sheet["frames"] = bolt::Value(frames);
    sheet["metadata"] = bolt::Value(metadata);
    const std::string plistPath = outDir + "/" + name + ".plist";
    if (!bolt::plist::writeFileAtomically(plistPath, bolt::plist::serializeMap(sheet))) {
        tool_output::cannotWrite("make-armature-sheet", plistPath, errno);
        return 1;
    }
    return 0;
}

}  // namespace make_armature_sheet

int main(int argc, char** argv) {
    constexpr char kUsage[] =
        "usage: make-armature-sheet OUT_DIR NAME\n"
        "Paints the robot's parts into OUT_DIR/NAME.png and writes their sprite sheet OUT_DIR/NAME.plist.\n";
    const int answered = tool_usage::answer(argc, argv, kUsage);
    if (answered >= 0) return answered;
    if (argc != 3) return tool_usage::wrongUse(kUsage);
    return make_armature_sheet::run(argv[1], argv[2]);
}
