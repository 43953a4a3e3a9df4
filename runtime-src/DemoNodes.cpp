/*
 * Makes a small texture and three nodes for the demo. The two shape nodes work out their vertices
 * once, in their own coordinates, and keep them as members; a colour update rewrites just the
 * vertex colours, and drawing queues a command that points at that stored geometry. The score node
 * adds points to an integer owned elsewhere and rewrites its label when the number differs from
 * the one shown. Each node is allocated, initialised and autoreleased in one static call, which
 * deletes it and returns null if initialising fails.
 */
#include "DemoNodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/text-and-drawing/Label.h"

namespace mirbolt {

namespace demo_nodes_detail {
// Both nodes hand the renderer model-space vertices; it transforms them on the CPU, so the
// program applies the projection only.
bolt::GLProgramState* quadProgramState() {
    return bolt::GLProgramState::getOrCreateWithGLProgramName(
        bolt::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
}

// The colour is not multiplied by the opacity, which suits the non-premultiplied blending both
// draw methods ask for.
bolt::Color4B displayed(const bolt::Color3B& color, uint8_t opacity) {
    return bolt::Color4B(color.r, color.g, color.b, opacity);
}

// Fractions are cut off, and the factor has to stay between 0 and 1 so that the results fit a
// byte: (255, 210, 40) at 0.6 gives (153, 126, 24).
bolt::Color3B shade(const bolt::Color3B& color, float factor) {
    return bolt::Color3B(static_cast<uint8_t>(color.r * factor), static_cast<uint8_t>(color.g * factor),
                         static_cast<uint8_t>(color.b * factor));
}
}  // namespace demo_nodes_detail

bolt::Texture2D* makeCheckerTexture(int size, int cell) {
    const int side = cell > 0 ? size : 1;
    std::vector<uint8_t> texels(static_cast<std::size_t>(side) * side * 4, 255);
    if (cell > 0) {
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // An odd sum of cell numbers is dark: with cells of 8, texel (8, 0) gives 1 + 0
                // and is dark, while (8, 8) gives 2 and is light.
                const bool dark = ((x / cell) + (y / cell)) % 2 == 1;
                uint8_t* t = &texels[(static_cast<std::size_t>(y) * side + x) * 4];
                t[0] = t[1] = t[2] = dark ? 190 : 255;
            }
        }
    }
    auto* texture = new (std::nothrow) bolt::Texture2D();
    if (!texture || !texture->initWithRawData(
                        texels.data(), static_cast<ssize_t>(texels.size()), bolt::PixelFormat::RGBA8888, side,
                        side, bolt::Size(static_cast<float>(side), static_cast<float>(side)))) {
        BOLT_LOG_ERROR("mirbolt: cannot make the demo texture");
        delete texture;
        return nullptr;
    }
    // Crisp cells, repeated across a node.
    texture->setSamplingParams({GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT});
    texture->autorelease();
    return texture;
}

// ---- QuadNode ----

QuadNode* QuadNode::create(bolt::Texture2D* texture, const bolt::Size& size, const bolt::Color3B& color,
                           float repeatU, float repeatV) {
    auto* node = new (std::nothrow) QuadNode();
    if (node && node->init(texture, size, color, repeatU, repeatV)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// The texture is still null when init refused its arguments, and then there is no retain to undo.
QuadNode::~QuadNode() {
    if (_texture) _texture->release();
}

bool QuadNode::init(bolt::Texture2D* texture, const bolt::Size& size, const bolt::Color3B& color,
                    float repeatU, float repeatV) {
    if (!texture) return false;
    _texture = texture;
    // Balanced by the release in the destructor; makeCheckerTexture returns an autoreleased
    // texture, which the node could not rely on without this.
    _texture->retain();
    setGLProgramState(demo_nodes_detail::quadProgramState());
    setAnchorPoint(bolt::Vec2(0.5f, 0.5f));
    setContentSize(size);
    // V grows downwards while y grows upwards, so the top corners take 0 and the bottom ones
    // repeatV.
    _quad.tl = {bolt::Vec3(0, size.height, 0), bolt::Color4B(), bolt::Tex2F(0, 0)};
    _quad.bl = {bolt::Vec3(0, 0, 0), bolt::Color4B(), bolt::Tex2F(0, repeatV)};
    _quad.tr = {bolt::Vec3(size.width, size.height, 0), bolt::Color4B(), bolt::Tex2F(repeatU, 0)};
    _quad.br = {bolt::Vec3(size.width, 0, 0), bolt::Color4B(), bolt::Tex2F(repeatU, repeatV)};
    setColor(color);
    updateColor();
    return true;
}

void QuadNode::updateColor() {
    const bolt::Color4B c = demo_nodes_detail::displayed(getDisplayedColor(), getDisplayedOpacity());
    _quad.tl.colors = _quad.bl.colors = _quad.tr.colors = _quad.br.colors = c;
}

void QuadNode::draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) {
    // The command and the quad are members because the renderer gets pointers to them, and locals
    // would be gone once this returns.
    _command.init(getGlobalZOrder(), _texture->getName(), getGLProgramState(),
                  bolt::BlendFunc::ALPHA_NON_PREMULTIPLIED, &_quad, 1, transform, flags);
    renderer->queueCommand(&_command);
}

// ---- PolygonNode ----

PolygonNode* PolygonNode::create(bolt::Texture2D* white, int sides, float radius,
                                 const bolt::Color3B& color) {
    auto* node = new (std::nothrow) PolygonNode();
    if (node && node->init(white, sides, radius, color)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

PolygonNode::~PolygonNode() {
    if (_texture) _texture->release();
}

bool PolygonNode::init(bolt::Texture2D* white, int sides, float radius, const bolt::Color3B& color) {
    // The radius test is negated so that NaN is refused too. The cap on sides keeps every index
    // well within 16 bits.
    if (!white || sides < 3 || sides > 1000 || !(radius > 0)) return false;
    _texture = white;
    _texture->retain();
    setGLProgramState(demo_nodes_detail::quadProgramState());
    setAnchorPoint(bolt::Vec2(0.5f, 0.5f));
    setContentSize(bolt::Size(2 * radius, 2 * radius));

    const float pi = 3.14159265358979f;
    _vertices.resize(static_cast<std::size_t>(sides) + 1);
    _vertices[0].vertices = bolt::Vec3(radius, radius, 0);
    for (int i = 0; i < sides; ++i) {
        // The quarter turn puts the first corner at the top: with radius 90 it lies at (90, 180).
        const float angle = 2 * pi * static_cast<float>(i) / static_cast<float>(sides) + pi / 2;
        _vertices[i + 1].vertices =
            bolt::Vec3(radius + radius * std::cos(angle), radius + radius * std::sin(angle), 0);
    }
    for (int i = 0; i < sides; ++i) {
        _indices.push_back(0);
        _indices.push_back(static_cast<uint16_t>(i + 1));
        // The last triangle closes on the first rim vertex: six sides end with 0, 6, 1.
        _indices.push_back(static_cast<uint16_t>(i + 1 == sides ? 1 : i + 2));
    }
    setColor(color);
    updateColor();
    return true;
}

void PolygonNode::updateColor() {
    const uint8_t opacity = getDisplayedOpacity();
    // Needs the vertex list already sized, which is why init fills it before setting the colour.
    _vertices[0].colors = demo_nodes_detail::displayed(getDisplayedColor(), opacity);
    const bolt::Color4B rim =
        demo_nodes_detail::displayed(demo_nodes_detail::shade(getDisplayedColor(), 0.6f), opacity);
    for (std::size_t i = 1; i < _vertices.size(); ++i) _vertices[i].colors = rim;
}

void PolygonNode::draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) {
    bolt::TriangleBatchCommand::Triangles triangles;
    // The struct is local but points into member vectors, which keep their size after init.
    triangles.vertices = _vertices.data();
    triangles.indices = _indices.data();
    triangles.vertexCount = static_cast<ssize_t>(_vertices.size());
    triangles.indexCount = static_cast<ssize_t>(_indices.size());
    _command.init(getGlobalZOrder(), _texture->getName(), getGLProgramState(),
                  bolt::BlendFunc::ALPHA_NON_PREMULTIPLIED, triangles, transform, flags);
    renderer->queueCommand(&_command);
}

// ---- ScoreCounter ----

ScoreCounter* ScoreCounter::create(const std::string& bmfontFile, int* score) {
    auto* node = new (std::nothrow) ScoreCounter();
    if (node && node->init(bmfontFile, score)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

std::string ScoreCounter::textFor(int score) {
    char text[32];
    std::snprintf(text, sizeof text, "Score %05d", score);
    return text;
}

bool ScoreCounter::init(const std::string& bmfontFile, int* score) {
    if (!score) return false;
    _score = score;
    _label = bolt::Label::createWithBMFont(bmfontFile, textFor(*score));
    if (!_label) return false;
    _shown = *score;
    _label->setAnchorPoint(bolt::Vec2(1.0f, 0.0f));
    addChild(_label);
    return true;
}

void ScoreCounter::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ScoreCounter::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void ScoreCounter::update(float delta) {
    // A NaN fails this test as well, so it cannot get into the running total.
    if (!(delta > 0.0f)) return;
    _sinceStep += delta;
    if (_sinceStep >= kStepSeconds) {
        // A stalled frame counts its whole time, in whole steps.
        const float steps = std::floor(_sinceStep / kStepSeconds);
        // Takes off the uncapped step count, so time beyond 1000 steps in one frame earns nothing.
        // A total of 0.25 s gives 2 steps and 20 points, and leaves about 0.05 s.
        _sinceStep -= steps * kStepSeconds;
        *_score += static_cast<int>(std::min(steps, 1000.0f)) * kPointsPerStep;
    }
    // Compares instead of relying on the step above, because other code may add to the same
    // integer, as the grid's tiles do.
    if (*_score != _shown) {
        _shown = *_score;
        _label->setString(textFor(_shown));
    }
}

}  // namespace mirbolt
