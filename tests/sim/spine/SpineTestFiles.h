// Skeleton and atlas files of our own for tests, benchmarks and the demo: a small three-bone
// skeleton and a generated one of many bones and regions. Header-only so that any test program can
// include it without linking anything.
#pragma once

#include <cstdio>
#include <string>

namespace spinetest {

// Atlas of the three-bone skeleton: one page (64 x 64 pixels) with the regions "body" (32 x 32 at
// 0,0), "arm" (16 x 32 at 32,0) and "hand" (16 x 16 at 48,0, packed turned) and "glow" (16 x 16 at
// 32,32).
inline std::string threeBoneAtlas(const std::string& pageImage = "skeleton.png") {
    return "# three-bone skeleton\n"
           "page 64 64 " +
           pageImage +
           "\n"
           "region 0 0 32 32 0 body\n"
           "region 32 0 16 32 0 arm\n"
           "region 48 0 16 16 1 hand\n"
           "region 32 32 16 16 0 glow\n";
}

// Bones: "root" at the origin; "upper" child of root at (10, 0) turned 90 degrees, length 40;
// "lower" child of upper at (40, 0) turned -90 degrees, scaled (2, 1), length 30.
// Slots in draw order: "body" (root, region "body" 32 x 32 centred), "arm" (upper, region "arm"
// 16 x 32 at (20, 0) along the bone), "hand" (lower, region "hand"), "glow" (root, additive, region
// "glow" at (0, 24)), "cape" (root, a two-triangle mesh on region "body", no setup attachment...
// set by the "wave" animation).
// Animations:
//   "walk" (1 s): upper rotates 0 -> 90 (linear) over 1 s; root translates (0,0) -> (10,0); user
//                 event "step" (int 7, float 0.5, string "left") at 0.5 s.
//   "jump" (1 s): root translates y 0 -> 20 stepped at 0 then 20 at 0.5; body colour to
//                 (1, 0, 0, 0.5) linear over 1 s; lower scale x1 -> x2 linear.
//   "wave" (2 s): cape shows the mesh from 0 s, hides it at 1 s; draw order puts "glow" first at 1 s;
//                 upper rotates 0 -> -90 -> 0 (0, 1, 2 s).
inline std::string threeBoneSkeletonJson() {
    return R"({
  "skeleton": { "width": 64, "height": 96 },
  "bones": [
    { "name": "root" },
    { "name": "upper", "parent": "root", "x": 10, "y": 0, "rotation": 90, "length": 40 },
    { "name": "lower", "parent": "upper", "x": 40, "y": 0, "rotation": -90, "scaleX": 2, "length": 30 }
  ],
  "slots": [
    { "name": "body", "bone": "root", "attachment": "body" },
    { "name": "arm", "bone": "upper", "attachment": "arm" },
    { "name": "hand", "bone": "lower", "attachment": "hand", "color": "ffffff80" },
    { "name": "glow", "bone": "root", "attachment": "glow", "additive": true },
    { "name": "cape", "bone": "root" }
  ],
  "skins": {
    "default": {
      "body": { "body": { "width": 32, "height": 32 } },
      "arm": { "arm": { "x": 20, "width": 16, "height": 32 } },
      "hand": { "hand": { "width": 16, "height": 16 } },
      "glow": { "glow": { "y": 24, "width": 16, "height": 16 } },
      "cape": { "cape": { "type": "mesh", "path": "body",
                          "vertices": [ -8, -8, 8, -8, 8, 8, -8, 8 ],
                          "uvs": [ 0, 1, 1, 1, 1, 0, 0, 0 ],
                          "triangles": [ 0, 1, 2, 2, 3, 0 ] } }
    }
  },
  "events": { "step": { "int": 1, "float": 0.25, "string": "none" } },
  "animations": {
    "walk": {
      "bones": {
        "upper": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 90 } ] },
        "root": { "translate": [ { "time": 0, "x": 0, "y": 0 }, { "time": 1, "x": 10, "y": 0 } ] }
      },
      "events": [ { "time": 0.5, "name": "step", "int": 7, "float": 0.5, "string": "left" } ]
    },
    "jump": {
      "bones": {
        "root": { "translate": [ { "time": 0, "x": 0, "y": 0, "curve": "stepped" },
                                 { "time": 0.5, "x": 0, "y": 20 }, { "time": 1, "x": 0, "y": 0 } ] },
        "lower": { "scale": [ { "time": 0, "x": 1, "y": 1 }, { "time": 1, "x": 2, "y": 1 } ] }
      },
      "slots": {
        "body": { "color": [ { "time": 0, "color": "ffffffff" }, { "time": 1, "color": "ff000080" } ] }
      }
    },
    "wave": {
      "bones": {
        "upper": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": -90 }, { "time": 2, "angle": 0 } ] }
      },
      "slots": {
        "cape": { "attachment": [ { "time": 0, "name": "cape" }, { "time": 1, "name": null } ] }
      },
      "drawOrder": [ { "time": 1, "order": [ "glow", "body", "arm", "hand", "cape" ] } ]
    }
  }
})";
}

// Atlas of the generated skeleton: one page of regionCount 16 x 16 regions "r0", "r1", ... in rows
// of 16 (page 256 pixels wide, as tall as the rows need, at least 16).
inline std::string generatedAtlas(int regionCount, const std::string& pageImage = "generated.png") {
    int rows = (regionCount + 15) / 16;
    std::string text = "page 256 " + std::to_string(rows < 1 ? 16 : rows * 16) + " " + pageImage + "\n";
    for (int i = 0; i < regionCount; ++i)
        text += "region " + std::to_string((i % 16) * 16) + " " + std::to_string((i / 16) * 16) +
                " 16 16 0 r" + std::to_string(i) + "\n";
    return text;
}

// A chain of boneCount bones ("b0" the root, each the parent of the next, 8 units apart, turned
// 5 degrees) and regionCount slots spread over the bones, each showing region "r<i>" (16 x 16).
// One looping animation "move" (2 s) rotates every bone (0 -> 10 -> 0 degrees) and translates the
// root, so that every bone's world transform changes every frame.
inline std::string generatedSkeletonJson(int boneCount, int regionCount) {
    if (boneCount < 1) boneCount = 1;
    std::string json = "{\"bones\":[{\"name\":\"b0\"}";
    for (int i = 1; i < boneCount; ++i)
        json += ",{\"name\":\"b" + std::to_string(i) + "\",\"parent\":\"b" + std::to_string(i - 1) +
                "\",\"x\":8,\"rotation\":5,\"length\":8}";
    json += "],\"slots\":[";
    for (int i = 0; i < regionCount; ++i)
        json += std::string(i ? "," : "") + "{\"name\":\"s" + std::to_string(i) + "\",\"bone\":\"b" +
                std::to_string(i * boneCount / (regionCount > 0 ? regionCount : 1)) +
                "\",\"attachment\":\"r" + std::to_string(i) + "\"}";
    json += "],\"skins\":{\"default\":{";
    for (int i = 0; i < regionCount; ++i)
        json += std::string(i ? "," : "") + "\"s" + std::to_string(i) + "\":{\"r" + std::to_string(i) +
                "\":{\"width\":16,\"height\":16}}";
    json += "}},\"animations\":{\"move\":{\"bones\":{";
    for (int i = 0; i < boneCount; ++i) {
        json +=
            std::string(i ? "," : "") + "\"b" + std::to_string(i) +
            "\":{\"rotate\":[{\"time\":0,\"angle\":0},{\"time\":1,\"angle\":10},{\"time\":2,\"angle\":0}]";
        if (i == 0)
            json +=
                ",\"translate\":[{\"time\":0,\"x\":0,\"y\":0},{\"time\":1,\"x\":20,\"y\":5},{\"time\":2,"
                "\"x\":0,\"y\":0}]";
        json += "}";
    }
    json += "}}}}";
    return json;
}

// Writes text to path; false when the file cannot be written.
inline bool writeTextFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace spinetest
