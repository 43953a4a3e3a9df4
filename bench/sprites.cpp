// The sprite benchmark: N sprites cut from one generated sprite sheet, each moving and rotating
// every frame, drawn by the director's frame loop on a headless 960x640 surface. With --batch on
// the sprites are children of sprite batch nodes (one atlas draw each); with --batch off they are
// plain children of the scene and the renderer merges their quads. Prints one line of figures:
//
//   sprites count=N frames=M batch=on|off frame_ms=<mean> draw_calls=<per frame> peak_kb=<VmHWM>
//
// Frame time covers the sprites' update, the director's frame and the GPU's work (glFinish).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteBatchNode.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "sim/GLSurface.h"

namespace bolt {
namespace sprites_bench {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kFrameSize = 32;   // pixels of one sheet frame
constexpr int kSheetFrames = 4;  // per side: 16 frames in a 128x128 sheet
constexpr int kWarmUpFrames = 10;
constexpr float kStep = 1.0f / 60.0f;

struct Options {
    int count = 1000;
    int frames = 300;
    bool batch = true;
};

void usage() {
    std::fprintf(stderr, "usage: sprites [--count N] [--frames M] [--batch on|off]\n");
}

bool parsePositive(const char* text, int limit, int* out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!text[0] || *end || value < 1 || value > limit) return false;
    *out = static_cast<int>(value);
    return true;
}

// Accepts "--flag value" and "--flag=value".
bool parseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        std::string value;
        const std::size_t equals = flag.find('=');
        if (equals != std::string::npos) {
            value = flag.substr(equals + 1);
            flag = flag.substr(0, equals);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return false;
        }
        if (flag == "--count") {
            if (!parsePositive(value.c_str(), 1000000, &options->count)) return false;
        } else if (flag == "--frames") {
            if (!parsePositive(value.c_str(), 1000000, &options->frames)) return false;
        } else if (flag == "--batch") {
            if (value != "on" && value != "off") return false;
            options->batch = value == "on";
        } else {
            return false;
        }
    }
    return true;
}

long peakResidentKilobytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof(line), status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kilobytes = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kilobytes;
}

void installViewHooks() {
    GLViewHooks views;
    views.getDesignResolutionSize = [](const GLView*) { return Size(kWidth, kHeight); };
    views.getVisibleSize = [](const GLView*) { return Size(kWidth, kHeight); };
    views.setViewPortInPoints = [](GLView*, float x, float y, float w, float h) {
        glViewport(GLint(x), GLint(y), GLsizei(w), GLsizei(h));
    };
    installGLViewHooks(views);
}

// A 128x128 sheet of 16 soft-edged discs in different colours, straight alpha, with its frames
// registered in the sprite-frame cache as "bench_00.png" to "bench_15.png".
Texture2D* makeSheet() {
    const int side = kFrameSize * kSheetFrames;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int frame = (y / kFrameSize) * kSheetFrames + x / kFrameSize;
            const float dx = (x % kFrameSize) - kFrameSize / 2.0f + 0.5f;
            const float dy = (y % kFrameSize) - kFrameSize / 2.0f + 0.5f;
            const float edge = kFrameSize / 2.0f - std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy) * 0.3f;
            const float distance = std::sqrt(dx * dx + dy * dy);
            const float alpha = std::clamp(edge - distance, 0.0f, 1.0f);
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * side + x) * 4];
            p[0] = static_cast<unsigned char>(80 + frame * 10);
            p[1] = static_cast<unsigned char>(255 - frame * 12);
            p[2] = static_cast<unsigned char>((frame * 53) % 256);
            p[3] = static_cast<unsigned char>(alpha * 255.0f);
        }
    }
    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), side, side, 8, false)) {
        texture = Director::getInstance()->getTextureCache()->addImage(image, "/bench_sprite_sheet");
    }
    image->release();
    if (!texture) return nullptr;

    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    for (int i = 0; i < kSheetFrames * kSheetFrames; ++i) {
        const Rect rect((i % kSheetFrames) * kFrameSize, (i / kSheetFrames) * kFrameSize, kFrameSize,
                        kFrameSize);
        char name[32];
        std::snprintf(name, sizeof(name), "bench_%02d.png", i);
        frames->addSpriteFrame(SpriteFrame::createWithTexture(texture, rect), name);
    }
    return texture;
}

struct Mover {
    Sprite* sprite;
    float x, y, vx, vy, spin;
};

int run(const Options& options) {
    sim::GLSurfaceConfig config;
    config.width = kWidth;
    config.height = kHeight;
    std::string error;
    // Kept to the end of the process: the director and its textures outlive this function.
    static std::unique_ptr<sim::GLSurface> surface;
    surface = sim::GLSurface::create(config, &error);
    if (!surface || !surface->makeCurrent()) {
        std::fprintf(stderr, "sprites: no GL surface: %s\n", error.c_str());
        return 1;
    }

    // The director takes its renderer, texture cache and action manager from these tables.
    Renderer::installDirectorHooks();
    TextureCache::installDirectorHooks();
    ActionManager::installDirectorHooks();
    installViewHooks();
    Director* director = Director::getInstance();
    static int view;
    director->setOpenGLView(reinterpret_cast<GLView*>(&view));
    director->setProjection(Director::Projection::_2D);
    installSceneGraphHooks();

    Texture2D* sheet = makeSheet();
    if (!sheet) {
        std::fprintf(stderr, "sprites: no sprite sheet\n");
        return 1;
    }

    Scene* scene = Scene::create();
    // An atlas holds at most MAX_QUADS quads, so large counts take several batch nodes.
    std::vector<SpriteBatchNode*> batches;
    const int perBatch = static_cast<int>(TextureAtlas::MAX_QUADS);
    if (options.batch) {
        for (int made = 0; made < options.count; made += perBatch) {
            SpriteBatchNode* batch =
                SpriteBatchNode::createWithTexture(sheet, std::min(perBatch, options.count - made));
            if (!batch) {
                std::fprintf(stderr, "sprites: no batch node\n");
                return 1;
            }
            scene->addChild(batch);
            batches.push_back(batch);
        }
    }

    std::mt19937 random(12345);
    std::uniform_real_distribution<float> across(0.0f, kWidth), up(0.0f, kHeight);
    std::uniform_real_distribution<float> speed(-120.0f, 120.0f), spin(-180.0f, 180.0f);
    std::vector<Mover> movers;
    movers.reserve(static_cast<std::size_t>(options.count));
    for (int i = 0; i < options.count; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "bench_%02d.png", i % (kSheetFrames * kSheetFrames));
        Sprite* sprite = Sprite::createWithSpriteFrameName(name);
        if (!sprite) {
            std::fprintf(stderr, "sprites: no sprite\n");
            return 1;
        }
        Mover m{sprite, across(random), up(random), speed(random), speed(random), spin(random)};
        sprite->setPosition(m.x, m.y);
        if (options.batch) {
            batches[static_cast<std::size_t>(i / perBatch)]->addChild(sprite);
        } else {
            scene->addChild(sprite);
        }
        movers.push_back(m);
    }
    director->runWithScene(scene);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    Renderer* renderer = director->getRenderer();
    double measuredSeconds = 0.0;
    int64_t drawCalls = 0;
    for (int frame = 0; frame < kWarmUpFrames + options.frames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        for (Mover& m : movers) {
            m.x += m.vx * kStep;
            m.y += m.vy * kStep;
            if (m.x < 0 || m.x > kWidth) m.vx = -m.vx;
            if (m.y < 0 || m.y > kHeight) m.vy = -m.vy;
            m.sprite->setPosition(m.x, m.y);
            m.sprite->setRotation(m.sprite->getRotation() + m.spin * kStep);
        }
        director->drawScene();
        glFinish();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        const auto end = std::chrono::steady_clock::now();
        if (frame >= kWarmUpFrames) {
            measuredSeconds += std::chrono::duration<double>(end - start).count();
            drawCalls += renderer->getDrawCallCount();
        }
    }

    std::printf("sprites count=%d frames=%d batch=%s frame_ms=%.3f draw_calls=%.1f peak_kb=%ld\n",
                options.count, options.frames, options.batch ? "on" : "off",
                measuredSeconds * 1000.0 / options.frames, static_cast<double>(drawCalls) / options.frames,
                peakResidentKilobytes());
    std::fflush(stdout);
    return 0;
}

}  // namespace sprites_bench
}  // namespace bolt

int main(int argc, char** argv) {
    bolt::sprites_bench::Options options;
    if (!bolt::sprites_bench::parseOptions(argc, argv, &options)) {
        bolt::sprites_bench::usage();
        return 2;
    }
    return bolt::sprites_bench::run(options);
}
