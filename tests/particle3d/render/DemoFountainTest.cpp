// The demo's fountain (bundle/particles): its script and material give the technique a billboard
// render drawing the droplet texture that our tool paints, with the material's blending and depth,
// and its sparks a ribbon-trail render.

#include <gtest/gtest.h>

#include <memory>

#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/render/PUParticle3DQuadRender.h"
#include "bolt/particle3d/render/PURendererTranslator.h"
#include "bolt/particle3d/render/PURibbonTrailRender.h"
#include "bolt/particle3d/script/PUTranslateManager.h"
#include "bolt/renderer/commands/MeshCommand.h"
#include "tests/particle3d/support/purenderSupport.h"

namespace bolt {
namespace demo_fountain_tests {

class DemoFountainTest : public purender_test::RenderTest {
protected:
    // Until the translate manager makes the renderer translator itself, the test hands it one and
    // takes it back afterwards.
    void SetUp() override {
        purender_test::RenderTest::SetUp();
        PUTranslateManager* manager = PUTranslateManager::getInstance();
        if (!manager->getTranslator(PUTranslateManager::RendererFamily)) {
            manager->setTranslator(PUTranslateManager::RendererFamily,
                                   std::make_unique<PURendererTranslator>());
            _lent = true;
        }
    }
    void TearDown() override {
        if (_lent)
            PUTranslateManager::getInstance()->setTranslator(PUTranslateManager::RendererFamily, nullptr);
        purender_test::RenderTest::TearDown();
    }

private:
    bool _lent = false;
};

TEST_F(DemoFountainTest, TheFountainDrawsTexturedDropletsWithItsMaterialsSettings) {
    const std::string testData = BOLT_TEST_DATA_DIR;
    const std::string bundle = testData.substr(0, testData.rfind("/tests/")) + "/bundle/particles/";
    PUParticleSystem3D* fountain = PUParticleSystem3D::create(bundle + "scripts/fountain.pu");
    ASSERT_NE(fountain, nullptr);
    ASSERT_EQ(fountain->getChildren().size(), 2u);
    auto* technique = dynamic_cast<PUParticleSystem3D*>(fountain->getChildren().front());
    ASSERT_NE(technique, nullptr);
    EXPECT_EQ(technique->getMaterialName(), "DemoFountainDroplet");
    auto* quad = dynamic_cast<PUParticle3DQuadRender*>(technique->getRender());
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->getRenderType(), "Billboard");
    EXPECT_NE(quad->getTexture(), nullptr);
    EXPECT_NE(quad->getTextureFile().find("particles/textures/droplet.png"), std::string::npos);
    EXPECT_TRUE(quad->getMeshCommand()->isDepthTestEnabled());
    EXPECT_FALSE(quad->getMeshCommand()->isDepthWriteEnabled());
    EXPECT_EQ(technique->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);

    // The sparks trail ribbons of the same droplet texture.
    auto* sparks = dynamic_cast<PUParticleSystem3D*>(fountain->getChildren().at(1));
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->getName(), "sparks");
    auto* ribbon = dynamic_cast<PURibbonTrailRender*>(sparks->getRender());
    ASSERT_NE(ribbon, nullptr);
    EXPECT_EQ(ribbon->getMaxChainElements(), 12u);
    EXPECT_EQ(sparks->getPUAffectors().size(), 1u);
}

}  // namespace demo_fountain_tests
}  // namespace bolt
