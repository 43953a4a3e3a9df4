#pragma once

// What the particle tests share: the sprite-frame fixture's director, texture cache, bundle folder
// and headless surface; a dictionary builder for particle lists; base64 for embedded images; and a
// way to draw a node as a scene would.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bolt/effects/particles/ParticleBatchNode.h"
#include "bolt/effects/particles/ParticleSystem.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"
#include "bolt/foundation/Value.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace bolt {
namespace particle_test {

inline std::string base64(const std::string& bytes) {
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = uint8_t(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

inline std::string asText(const image_fixtures::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A gravity-mode list: 10 particles living 2 s, every other setting 0 until a test sets it.
inline ValueMap gravityList() {
    ValueMap list;
    list["maxParticles"] = Value(10);
    list["emitterType"] = Value(0);
    list["particleLifespan"] = Value(2.0f);
    return list;
}

class ParticleTest : public sprite_frame_test::FrameFilesTest {
protected:
    void SetUp() override {
        FrameFilesTest::SetUp();
        if (HasFatalFailure()) return;
        std::srand(1);
    }

    // Draws the node as a scene would onto a cleared frame; the statistics count this frame only.
    void render(Node* node) {
        renderer->clearFrame();
        renderer->resetDrawStats();
        node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->drawAllQueues();
    }

    // A 4x4 opaque white texture, without premultiplied alpha.
    Texture2D* whiteTexture() {
        image_fixtures::Bytes rgba(4 * 4 * 4, 255);
        const auto bytes = image_fixtures::encodeRgbaPng(4, 4, rgba);
        file_test_folders::TempFolders::write(folders.bundle + "white.png", asText(bytes));
        return textures->addImage("white.png");
    }
};

}  // namespace particle_test
}  // namespace bolt
