// Labels through the director's frame on the headless 960x640 surface:
//
// - ttfLabel: one 1,000-letter outline-font label (DejaVu Sans Bold, 14 points, wrapped at 940
//   points) whose text changes every frame, so every frame lays it out again. Arg 0 keeps to
//   letters the atlas already holds; arg 1 brings 8 letters the atlas has never seen each frame, so
//   the atlas renders and uploads them.
// - bitmapLabels: 500 small bitmap-font labels (the demo's score font at half size). Arg 0 leaves
//   their texts alone; arg 1 gives each a new number every frame.
//
// Counters: frame_ms (the label work, the director's frame and the GPU's, glFinish included),
// draw_calls per frame, atlas_uploads per frame (texture uploads, glTexImage2D and glTexSubImage2D,
// counted while the frames run: for these scenes they are all font-atlas page uploads),
// first_frame_uploads (the uploads of making the labels and drawing them once before timing, which
// fills the atlas) and lit_px (pixels the last frame lit, to show that the labels drew).

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/SceneBenchSupport.h"
#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"
#include "bolt/text-and-drawing/FontFreeType.h"
#include "bolt/text-and-drawing/Label.h"
#include "sim/GLSurface.h"

// The two texture-upload entry points, wrapped to count calls: the engine's libraries are linked
// into this program, so their GL calls resolve here first and are passed on to the GL library.
namespace label_bench_uploads {
long uploads = 0;
}  // namespace label_bench_uploads

extern "C" {
void glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const void* pixels) {
    using Fn = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glTexImage2D"));
    ++label_bench_uploads::uploads;
    if (next) next(target, level, internalformat, width, height, border, format, type, pixels);
}

void glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,
                     GLenum format, GLenum type, const void* pixels) {
    using Fn = void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
    static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glTexSubImage2D"));
    ++label_bench_uploads::uploads;
    if (next) next(target, level, xoffset, yoffset, width, height, format, type, pixels);
}
}

namespace bolt {
namespace label_bench {

using bench_support::kHeight;
using bench_support::kWidth;
constexpr int kLetters = 1000;
constexpr int kNewLettersPerFrame = 8;
constexpr int kNewLetterFrames = 100;
constexpr int kBitmapLabels = 500;

const std::string kTitleFont = MIRBOLT_BUNDLE_FONTS "DejaVuSans-Bold.ttf";
const std::string kScoreFont = MIRBOLT_BUNDLE_FONTS "score.fnt";

using Context = bench_support::SceneBenchContext;
using bench_support::drawFrame;

Context& context() {
    return bench_support::sceneBenchContext();
}

// An empty scene, running, for the nodes. The previous run's scene goes first, and with it its
// labels, their atlases and their textures, so every run starts cold.
Scene* runScene(Director* director) {
    Scene* scene = bench_support::runEmptyScene(director);
    director->getTextureCache()->removeUnusedTextures();
    return scene;
}

// 1,000 letters (spaces between words not counted) that differ from frame to frame.
std::string asciiText(int frame) {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr int kAlphabetSize = sizeof kAlphabet - 1;
    std::string text;
    for (int i = 0; i < kLetters; ++i) {
        if (i > 0 && i % 7 == 0) text.push_back(' ');
        text.push_back(kAlphabet[(i * 11 + frame * 7) % kAlphabetSize]);
    }
    return text;
}

// Code points the font draws beyond ASCII, for letters the atlas has not seen.
std::vector<char32_t> extraLetters(std::size_t wanted) {
    std::vector<char32_t> letters;
    FontFreeType* font = FontFreeType::create(kTitleFont, 14, GlyphCollection::DYNAMIC, nullptr);
    if (!font) return letters;
    for (const auto& range : {std::pair<char32_t, char32_t>{0x00C0, 0x052F}, {0x1E00, 0x1EFF}}) {
        for (char32_t c = range.first; c <= range.second && letters.size() < wanted; ++c) {
            int width = 0;
            int height = 0;
            int advance = 0;
            Rect rect;
            if (font->renderGlyph(static_cast<unsigned short>(c), width, height, rect, advance) &&
                advance > 0)
                letters.push_back(c);
        }
    }
    font->release();
    return letters;
}

std::string utf8Of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

// Pixels the last frame lit: the labels must have drawn for the times to mean anything.
double litPixels(sim::GLSurface* surface) {
    const std::vector<uint8_t> rgba = surface->readPixels();
    double lit = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) > 64;
    return lit;
}

void report(benchmark::State& state, double seconds, long drawCalls, long uploads, long firstUploads) {
    state.counters["lit_px"] = litPixels(context().surface.get());
    const double frames = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = seconds * 1e3 / frames;
    state.counters["draw_calls"] = static_cast<double>(drawCalls) / frames;
    state.counters["atlas_uploads"] = static_cast<double>(uploads) / frames;
    state.counters["first_frame_uploads"] = static_cast<double>(firstUploads);
}

void ttfLabel(benchmark::State& state) {
    Context& c = context();
    if (!c.renderer) {
        state.SkipWithError("no GL surface");
        return;
    }
    const bool newLetters = state.range(0) != 0;
    std::vector<char32_t> extra;
    if (newLetters) {
        extra = extraLetters(static_cast<std::size_t>(kNewLettersPerFrame) * (kNewLetterFrames + 1));
        if (extra.size() < static_cast<std::size_t>(kNewLettersPerFrame) * (kNewLetterFrames + 1)) {
            state.SkipWithError("the font has too few letters beyond ASCII");
            return;
        }
    }
    Scene* scene = runScene(c.director);
    const long before = label_bench_uploads::uploads;
    Label* label = Label::createWithTTF(asciiText(0), kTitleFont, 14, Size(940, 0));
    if (!label) {
        state.SkipWithError("the outline font cannot be used");
        return;
    }
    label->setAnchorPoint(Vec2(0, 1));
    label->setPosition(10, kHeight - 10);
    scene->addChild(label);
    // Each frame's text: the ASCII letters, with the frame's share of new letters in front.
    std::size_t nextExtra = 0;
    const auto textFor = [&](int frame) {
        std::string text;
        if (newLetters) {
            for (int i = 0; i < kNewLettersPerFrame; ++i) text += utf8Of(extra[nextExtra++]);
            // The new letters replace as many ASCII ones, so the label keeps 1,000.
            return text + asciiText(frame).substr(kNewLettersPerFrame);
        }
        return asciiText(frame);
    };

    label->setString(textFor(0));
    drawFrame(c.director);
    const long firstUploads = label_bench_uploads::uploads - before;

    int frame = 1;
    double seconds = 0;
    long drawCalls = 0;
    const long uploadsBefore = label_bench_uploads::uploads;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        label->setString(textFor(frame++));
        drawFrame(c.director);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        drawCalls += static_cast<long>(c.renderer->getDrawCallCount());
    }
    report(state, seconds, drawCalls, label_bench_uploads::uploads - uploadsBefore, firstUploads);
    // Letters and the spaces between words.
    state.counters["utf16_units"] = static_cast<double>(label->getStringLength());
}
BENCHMARK(ttfLabel)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ttfLabel)->Arg(1)->Iterations(kNewLetterFrames)->UseRealTime()->Unit(benchmark::kMillisecond);

void bitmapLabels(benchmark::State& state) {
    Context& c = context();
    if (!c.renderer) {
        state.SkipWithError("no GL surface");
        return;
    }
    const bool changing = state.range(0) != 0;
    Scene* scene = runScene(c.director);
    const long before = label_bench_uploads::uploads;
    std::vector<Label*> labels;
    constexpr int kColumns = 20;
    for (int i = 0; i < kBitmapLabels; ++i) {
        Label* label = Label::createWithBMFont(kScoreFont, "x" + std::to_string(i));
        if (!label) {
            state.SkipWithError("the bitmap font cannot be used");
            return;
        }
        label->setScale(0.5f);
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(4.0f + static_cast<float>(i % kColumns) * 47.0f,
                           4.0f + static_cast<float>(i / kColumns) * 25.0f);
        scene->addChild(label);
        labels.push_back(label);
    }

    drawFrame(c.director);
    const long firstUploads = label_bench_uploads::uploads - before;

    int frame = 1;
    double seconds = 0;
    long drawCalls = 0;
    const long uploadsBefore = label_bench_uploads::uploads;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (changing) {
            for (std::size_t i = 0; i < labels.size(); ++i)
                labels[i]->setString(std::to_string((static_cast<int>(i) * 37 + frame) % 1000));
        }
        ++frame;
        drawFrame(c.director);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        drawCalls += static_cast<long>(c.renderer->getDrawCallCount());
    }
    report(state, seconds, drawCalls, label_bench_uploads::uploads - uploadsBefore, firstUploads);
}
BENCHMARK(bitmapLabels)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace label_bench
}  // namespace bolt
