#include "bolt/director/DeprecatedMatrixStack.h"

#include "bolt/director/Director.h"

namespace bolt {

namespace deprecated_matrix_detail {
// The old API kept a "current mode" switch; only the model-view mode was ever used.
constexpr Director::MatrixStackType kCurrentStack = Director::MatrixStackType::MODELVIEW;
}  // namespace deprecated_matrix_detail

void kmGLPushMatrix() {
    Director::getInstance()->pushMatrix(deprecated_matrix_detail::kCurrentStack);
}

void kmGLPopMatrix() {
    Director::getInstance()->popMatrix(deprecated_matrix_detail::kCurrentStack);
}

void kmGLLoadMatrix(const Mat4& matrix) {
    Director::getInstance()->loadMatrix(deprecated_matrix_detail::kCurrentStack, matrix);
}

void kmGLTranslatef(float x, float y, float z) {
    Mat4 translation;
    Mat4::createTranslation(x, y, z, &translation);
    Director::getInstance()->multiplyMatrix(deprecated_matrix_detail::kCurrentStack, translation);
}

}  // namespace bolt
