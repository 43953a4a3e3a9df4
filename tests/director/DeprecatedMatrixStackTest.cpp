#include <gtest/gtest.h>

#include "bolt/director/DeprecatedMatrixStack.h"
#include "bolt/director/Director.h"
#include "tests/director/FakeDirectorHooks.h"

namespace bolt {
namespace deprecated_matrix_stack_test {

using Kind = Director::MatrixStackType;

class DeprecatedMatrixStackTest : public fake_director::DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        makeDirector();
        director->resetMatrixStack();
    }
};

TEST_F(DeprecatedMatrixStackTest, TranslateAfterPushChangesOnlyThePushedCopyAndPopRestores) {
    Mat4 scale;
    Mat4::createScale(2, 3, 4, &scale);
    kmGLLoadMatrix(scale);
    EXPECT_EQ(director->getMatrix(Kind::MODELVIEW), scale);

    kmGLPushMatrix();
    kmGLTranslatef(5, 6, 7);
    Mat4 translation;
    Mat4::createTranslation(5, 6, 7, &translation);
    // The translation is applied after the top: top x T, so it is scaled by the top.
    EXPECT_EQ(director->getMatrix(Kind::MODELVIEW), scale * translation);
    const Vec4 origin = director->getMatrix(Kind::MODELVIEW) * Vec4(0, 0, 0, 1);
    EXPECT_FLOAT_EQ(origin.x, 10);
    EXPECT_FLOAT_EQ(origin.y, 18);
    EXPECT_FLOAT_EQ(origin.z, 28);

    kmGLPopMatrix();
    EXPECT_EQ(director->getMatrix(Kind::MODELVIEW), scale);
}

TEST_F(DeprecatedMatrixStackTest, OnlyTheModelViewStackIsTouched) {
    Mat4 translation;
    Mat4::createTranslation(1, 2, 3, &translation);
    kmGLPushMatrix();
    kmGLLoadMatrix(translation);
    kmGLTranslatef(4, 5, 6);
    EXPECT_FALSE(director->getMatrix(Kind::MODELVIEW).isIdentity());
    EXPECT_TRUE(director->getMatrix(Kind::PROJECTION).isIdentity());
    EXPECT_TRUE(director->getMatrix(Kind::TEXTURE).isIdentity());

    // Popping past the bottom keeps the bottom entry, as the director's own pop does.
    kmGLPopMatrix();
    kmGLPopMatrix();
    EXPECT_TRUE(director->getMatrix(Kind::MODELVIEW).isIdentity());
}

}  // namespace deprecated_matrix_stack_test
}  // namespace bolt
