#include "bolt/3d/sprite/BillBoard.h"

namespace bolt {

BillBoard::BillBoard() = default;
BillBoard::~BillBoard() = default;
BillBoard* BillBoard::createWithTexture(Texture2D*, Mode) { return nullptr; }
BillBoard* BillBoard::create(const std::string&, Mode) { return nullptr; }
BillBoard* BillBoard::create(const std::string&, const Rect&, Mode) { return nullptr; }
BillBoard* BillBoard::create(Mode) { return nullptr; }
void BillBoard::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    Sprite::visit(renderer, parentTransform, parentFlags);
}
void BillBoard::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Sprite::draw(renderer, transform, flags);
}
void BillBoard::updateBillboardTransform() {}

}  // namespace bolt
