// The renderer's cost per frame for N textured, blended sprites of one material (so they batch into
// one draw), next to the same quads drawn with raw GLES2 in one draw call: own shader, one VBO.
// Both include the GPU work (glFinish) on the headless 960x640 surface.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/commands/QuadCommand.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "sim/GLSurface.h"

namespace bolt {
namespace renderer_bench {

// Times whole frames of the same sprites drawn two ways, by hand-written GL calls and by the
// engine's renderer, on one context made at first use. The raw benchmark is registered first and
// leaves its mean frame time in a shared map, where the renderer's benchmark looks it up by quad
// count to report a ratio. Because the raw run goes round the GL state cache, it resets that cache
// at its end, and the renderer's run sets the projection again before it draws.
constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr float kQuadSize = 16.0f;

// Holds what both benchmarks share. A null renderer means the surface could not be made or made
// current, and each benchmark checks for that before it touches GL. Only the surface is owned
// here; the director and renderer are plain pointers.
struct Context {
    std::unique_ptr<sim::GLSurface> surface;
    Director* director = nullptr;
    Renderer* renderer = nullptr;
    GLuint texture = 0;
};

Context& context() {
    // The lambda runs once, at the first call. A failed set-up is kept as well, so later calls
    // return the same incomplete context instead of trying again.
    static Context c = [] {
        Context made;
        sim::GLSurfaceConfig config;
        config.width = kWidth;
        config.height = kHeight;
        made.surface = sim::GLSurface::create(config);
        if (!made.surface || !made.surface->makeCurrent()) return made;
        Renderer::installDirectorHooks();
        GLViewHooks views;
        views.getDesignResolutionSize = [](const GLView*) { return Size(kWidth, kHeight); };
        views.setViewPortInPoints = [](GLView*, float x, float y, float w, float h) {
            glViewport(GLint(x), GLint(y), GLsizei(w), GLsizei(h));
        };
        installGLViewHooks(views);
        static int view;
        made.director = Director::getInstance();
        // The address of a static int serves as a non-null view handle. The two hooks installed
        // above ignore the view they are passed, and nothing may read through this pointer as a
        // real GLView.
        made.director->setOpenGLView(reinterpret_cast<GLView*>(&view));
        made.director->setProjection(Director::Projection::_2D);
        made.renderer = made.director->getRenderer();
        // A 32x32 texture with soft alpha, premultiplied.
        std::vector<uint8_t> texels(32 * 32 * 4);
        for (int i = 0; i < 32 * 32; ++i) {
            // Alpha rises from 128 in column 0 to 252 in column 31, which still fits a byte. The
            // colours are a, a/2 and a/3, so none exceeds alpha, as premultiplied texels require;
            // column 31 holds 252, 126, 84, 252.
            const uint8_t a = static_cast<uint8_t>(128 + (i % 32) * 4);
            texels[i * 4 + 0] = a;
            texels[i * 4 + 1] = static_cast<uint8_t>(a / 2);
            texels[i * 4 + 2] = static_cast<uint8_t>(a / 3);
            texels[i * 4 + 3] = a;
        }
        glGenTextures(1, &made.texture);
        glstate::bindTexture(made.texture);
        // The texture has one level only. GL's default minifying filter expects mipmaps and would
        // leave the texture incomplete, so a filter without them has to be set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return made;
    }();
    return c;
}

// One sprite: its quad in local space and its place in the world, as a node would hold them.
struct Sprite {
    ColorTexQuad quad;
    Mat4 modelView;
    QuadCommand command;
};

// The fixed seed gives both benchmarks the same positions for the same count. The ranges, up to
// 944 across and 624 up, keep each quad inside the surface. Each sprite has its own allocation, so
// the addresses of its quad and command stay put when the vector grows.
std::vector<std::unique_ptr<Sprite>> makeSprites(int count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(0, kWidth - kQuadSize), y(0, kHeight - kQuadSize);
    std::vector<std::unique_ptr<Sprite>> sprites;
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<Sprite>();
        const Color4B color(255, 255, 255, 255);
        s->quad.tl = {Vec3(0, kQuadSize, 0), color, Tex2F(0, 0)};
        s->quad.bl = {Vec3(0, 0, 0), color, Tex2F(0, 1)};
        s->quad.tr = {Vec3(kQuadSize, kQuadSize, 0), color, Tex2F(1, 0)};
        s->quad.br = {Vec3(kQuadSize, 0, 0), color, Tex2F(1, 1)};
        Mat4::createTranslation(x(random), y(random), 0, &s->modelView);
        sprites.push_back(std::move(s));
    }
    return sprites;
}

// Pixels the last frame covered: both ways must draw the same picture for the times to compare.
double coveredPixels(sim::GLSurface* surface) {
    const std::vector<uint8_t> rgba = surface->readPixels();
    double covered = 0;
    // Alpha is left out of the test, so a pixel cleared to opaque black counts as uncovered.
    for (std::size_t i = 0; i < rgba.size(); i += 4) covered += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
    return covered;
}

// Frame times of the raw runs by quad count, for the ratio printed beside ours.
std::map<int64_t, double>& rawFrameSeconds() {
    static std::map<int64_t, double> times;
    return times;
}

const char* kRawVertexShader =
    "attribute vec4 a_position; attribute vec2 a_texCoord; attribute vec4 a_color;\n"
    "uniform mat4 u_projection; varying vec2 v_texCoord; varying vec4 v_color;\n"
    "void main() { gl_Position = u_projection * a_position; v_texCoord = a_texCoord; v_color = a_color; }\n";
const char* kRawFragmentShader =
    "precision mediump float; uniform sampler2D u_texture; varying vec2 v_texCoord; varying vec4 v_color;\n"
    "void main() { gl_FragColor = v_color * texture2D(u_texture, v_texCoord); }\n";

GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void rawGLES2(benchmark::State& state) {
    Context& c = context();
    if (!c.renderer) {
        state.SkipWithError("no GL surface");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    auto sprites = makeSprites(count);
    // The same world positions, prepared once: raw GL has no nodes to transform.
    std::vector<ColorTexVertex> vertices;
    vertices.reserve(static_cast<std::size_t>(count) * 4);
    for (const auto& s : sprites) {
        for (const ColorTexVertex* v : {&s->quad.tl, &s->quad.bl, &s->quad.tr, &s->quad.br}) {
            ColorTexVertex w = *v;
            // Elements 12 and 13 are the x and y translation of a column-major matrix. The sprites
            // are only translated, so adding them gives the world position without a full
            // multiplication.
            w.vertices.x += s->modelView.m[12];
            w.vertices.y += s->modelView.m[13];
            vertices.push_back(w);
        }
    }
    std::vector<GLushort> indices;
    for (int q = 0; q < count; ++q) {
        // Indices are 16 bits wide, which limits one draw to 16,384 quads; the largest registered
        // count, 10,000, ends at vertex 39,999. Quad 1 yields 4, 5, 6 and 7, 6, 5, two triangles
        // sharing the diagonal from bottom left to top right.
        const GLushort b = static_cast<GLushort>(q * 4);
        for (GLushort i : {0, 1, 2, 3, 2, 1}) indices.push_back(static_cast<GLushort>(b + i));
    }

    const GLuint program = glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER, kRawVertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kRawFragmentShader);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect at the next link, so they are bound before it. The numbers
    // must match the glVertexAttribPointer calls in the loop.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glBindAttribLocation(program, 2, "a_texCoord");
    glLinkProgram(program);
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &projection);

    // Raw GL below: the state cache is told to forget what it knows afterwards.
    glstate::bindVertexArray(0);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        glUniformMatrix4fv(glGetUniformLocation(program, "u_projection"), 1, GL_FALSE, projection.m);
        glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, c.texture);
        glEnable(GL_BLEND);
        // The source factor is one because the texels are already multiplied by alpha; the
        // renderer's run asks for premultiplied blending too.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        // The vertices are uploaded again every frame, as part of the timed cost, while the
        // indices were uploaded once before the loop.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(ColorTexVertex)), vertices.data(),
                     GL_DYNAMIC_DRAW);
        for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
        // A vertex takes 24 bytes: three position floats at 0, four colour bytes at 12 and two
        // texture floats at 16. A change to the layout of ColorTexVertex must be carried into
        // these offsets.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(0));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(16));
        // The element buffer binding belongs to the vertex array object, and array 0 was bound
        // after the index upload, so the buffer is bound again before the draw.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        glFinish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The library may call this function several times while it settles the iteration count; each
    // call overwrites the entry, so the last run's mean remains.
    rawFrameSeconds()[count] = seconds / static_cast<double>(state.iterations());
    state.counters["draw_calls"] = 1;
    state.counters["frame_ms"] = rawFrameSeconds()[count] * 1e3;
    state.counters["covered_px"] = coveredPixels(c.surface.get());

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (GLuint a = 0; a < 3; ++a) glDisableVertexAttribArray(a);
    glDeleteBuffers(2, buffers);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glDeleteProgram(program);
    // The calls above changed bindings and deleted a program without telling the state cache, so
    // its record no longer matches GL and has to be dropped.
    glstate::resetCache();
}
// This registration stands before the renderer's and uses the same counts, so each raw time is
// there when its ratio is worked out.
BENCHMARK(rawGLES2)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void renderer(benchmark::State& state) {
    Context& c = context();
    if (!c.renderer) {
        state.SkipWithError("no GL surface");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    auto sprites = makeSprites(count);
    GLProgramState* programState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    Renderer* r = c.renderer;
    // The raw run reset the state cache, and with it the director's matrix stacks.
    c.director->setProjection(Director::Projection::_2D);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        r->clearFrame();
        // The statistics restart every frame, so the draw call count read after the loop covers
        // the last frame only.
        r->resetDrawStats();
        // What visiting the sprites does: fill each command and queue it.
        for (const auto& s : sprites) {
            // Texture, program state and blend function are the same for every sprite, which lets
            // the commands batch. Filling and queueing them is timed, whereas the raw run starts
            // from vertices prepared beforehand.
            s->command.init(0, c.texture, programState, BlendFunc::ALPHA_PREMULTIPLIED, &s->quad, 1,
                            s->modelView);
            r->queueCommand(&s->command);
        }
        r->drawAllQueues();
        glFinish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double frame = seconds / static_cast<double>(state.iterations());
    state.counters["draw_calls"] = static_cast<double>(r->getDrawCallCount());
    state.counters["frame_ms"] = frame * 1e3;
    state.counters["covered_px"] = coveredPixels(c.surface.get());
    auto raw = rawFrameSeconds().find(count);
    // A renderer frame of 3 ms against a raw one of 2 ms gives 1.5. The counter is left out when
    // no raw run with this count came first, for instance when a filter selects this benchmark
    // alone.
    if (raw != rawFrameSeconds().end() && raw->second > 0) state.counters["vs_raw"] = frame / raw->second;
}
BENCHMARK(renderer)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace renderer_bench
}  // namespace bolt
