#pragma once

#include <cstdint>
#include <string>

#include "bolt/renderer/ColorTexVertex.h"
#include "bolt/renderer/commands/QuadCommand.h"
#include "bolt/scene/sprites/Sprite.h"

namespace bolt {

// A sprite whose quad turns, at every visit, to face the camera being drawn: towards the camera's
// position, or parallel to its view plane. It keeps its own scale and its anchor's world position;
// its own rotation is discarded.
class BillBoard : public Sprite {
public:
    enum class Mode : int32_t {
        FACE_CAMERA_POSITION = 0,  // the quad's normal points at the camera's position
        FACE_CAMERA_PLANE = 1,     // the quad's normal is the reverse of the viewing direction
    };

    // Null when the texture cannot be used or the file cannot be loaded.
    static BillBoard* createWithTexture(Texture2D* texture, Mode mode = Mode::FACE_CAMERA_POSITION);
    static BillBoard* create(const std::string& filename, Mode mode = Mode::FACE_CAMERA_POSITION);
    static BillBoard* create(const std::string& filename, const Rect& rect, Mode mode = Mode::FACE_CAMERA_POSITION);
    // Draws the shared white texture.
    static BillBoard* create(Mode mode = Mode::FACE_CAMERA_POSITION);

    ~BillBoard() override;

    void setMode(Mode mode) { _mode = mode; }
    Mode getMode() const { return _mode; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    BillBoard();

    // Replaces the model-view transform with one whose axes face the visiting camera.
    void updateBillboardTransform();

private:
    Mode _mode = Mode::FACE_CAMERA_POSITION;
    // The quad and its command live with the node: the renderer reads both when the frame is drawn.
    ColorTexQuad _quad;
    QuadCommand _quadCommand;
};

}  // namespace bolt
