#pragma once

// The demo's drawing nodes. Until sprites and shapes arrive from their own library, these draw
// straight through the renderer: one quad command, or one triangles command.

#include <cstdint>
#include <string>
#include <vector>

#include "bolt/renderer/ColorTexVertex.h"
#include "bolt/renderer/commands/QuadCommand.h"
#include "bolt/renderer/commands/TrianglesCommand.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {
class Label;
}  // namespace bolt

namespace mirbolt {

// A procedural texture: a checkerboard of two greys (cells of `cell` texels) that repeats, or one
// white texel when cell is 0. Autoreleased; null when GL refuses it.
bolt::Texture2D* makeCheckerTexture(int size, int cell);

// A rectangle showing its texture, tinted by the node's colour and opacity. The texture repeats
// `repeatU` by `repeatV` times across it.
class QuadNode : public bolt::Node {
public:
    static QuadNode* create(bolt::Texture2D* texture, const bolt::Size& size, const bolt::Color3B& color,
                            float repeatU = 1.0f, float repeatV = 1.0f);

    void draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) override;

protected:
    QuadNode() = default;
    ~QuadNode() override;
    bool init(bolt::Texture2D* texture, const bolt::Size& size, const bolt::Color3B& color, float repeatU,
              float repeatV);
    void updateColor() override;

    bolt::Texture2D* _texture = nullptr;
    bolt::ColorTexQuad _quad;
    bolt::QuadCommand _command;
};

// A regular polygon drawn as a fan: the centre takes the node's colour, the rim a darker shade of it.
class PolygonNode : public bolt::Node {
public:
    static PolygonNode* create(bolt::Texture2D* white, int sides, float radius, const bolt::Color3B& color);

    void draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) override;

protected:
    PolygonNode() = default;
    ~PolygonNode() override;
    bool init(bolt::Texture2D* white, int sides, float radius, const bolt::Color3B& color);
    void updateColor() override;

    bolt::Texture2D* _texture = nullptr;
    std::vector<bolt::ColorTexVertex> _vertices;
    std::vector<uint16_t> _indices;
    bolt::TriangleBatchCommand _command;
};

// The demo's score in a bitmap-font label: "Score " and the score, refreshed from `score` each frame
// the score has changed. While it runs, the score gains `pointsPerStep` every `stepSeconds` of game
// time. The node's position is the text's bottom-right corner.
class ScoreCounter : public bolt::Node {
public:
    static constexpr float kStepSeconds = 0.1f;
    static constexpr int kPointsPerStep = 10;

    // Null when the font cannot be used. `score` must outlive the node.
    static ScoreCounter* create(const std::string& bmfontFile, int* score);

    void onEnter() override;
    void onExit() override;
    void update(float delta) override;

    bolt::Label* getLabel() const { return _label; }
    static std::string textFor(int score);

protected:
    ScoreCounter() = default;
    bool init(const std::string& bmfontFile, int* score);

    bolt::Label* _label = nullptr;  // a child
    int* _score = nullptr;
    int _shown = -1;
    float _sinceStep = 0.0f;
};

}  // namespace mirbolt
