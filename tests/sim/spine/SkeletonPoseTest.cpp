/*
 * Checks the geometry a skeleton produces: bone world transforms, attachment corners and texture
 * coordinates, then skins, setup pose and load scale. Most of the tests start from the three-bone
 * fixture, whose world transforms are ready on arrival; others read JSON of their own to isolate a
 * case. Changes to bones or to the skeleton position reach world values through
 * spSkeleton_updateWorldTransform, so it has to run between an edit and a check. Expected numbers
 * are worked out by hand from the setup values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/sim/spine/SpineTestSupport.h"

using namespace spinetest;

namespace {

// Expected world transform of a bone. A local point maps to x' = a * x + b * y + worldX and y' = c
// * x + d * y + worldY, so a and c form the bone's x axis and b and d its y axis.
struct BoneWorld {
    const char* bone;
    float a, b, c, d, worldX, worldY;
};

// A failed ASSERT in here leaves just this helper, and the caller goes on with its next row. The
// trace names the bone in the output.
void expectWorld(const ThreeBones& fixture, const BoneWorld& row) {
    SCOPED_TRACE(row.bone);
    const spBone* bone = fixture.bone(row.bone);
    ASSERT_NE(bone, nullptr);
    EXPECT_NEAR(bone->a, row.a, 1e-4f);
    EXPECT_NEAR(bone->b, row.b, 1e-4f);
    EXPECT_NEAR(bone->c, row.c, 1e-4f);
    EXPECT_NEAR(bone->d, row.d, 1e-4f);
    EXPECT_NEAR(bone->worldX, row.worldX, 1e-3f);
    EXPECT_NEAR(bone->worldY, row.worldY, 1e-3f);
}

}  // namespace

// root at the origin; upper at (10, 0) turned 90 degrees; lower 40 along upper, turned back -90
// degrees and scaled (2, 1): its x axis points along the world x axis, twice as long.
TEST(SkeletonPose, ChainComposesParentTransforms) {
    ThreeBones fixture;
    ASSERT_TRUE(fixture.skeleton);
    const BoneWorld setup[] = {
        {"root", 1, 0, 0, 1, 0, 0},
        {"upper", 0, -1, 1, 0, 10, 0},
        {"lower", 2, 0, 0, 1, 10, 40},
    };
    for (const BoneWorld& row : setup) expectWorld(fixture, row);

    // Moving the skeleton, turning the middle bone and scaling the root carry down the chain.
    fixture.skeleton->x = 100;
    fixture.bone("upper")->rotation = 0;
    fixture.bone("root")->scaleX = 0.5f;
    // The three edits above change local values; the world values stay as they were until this
    // call.
    spSkeleton_updateWorldTransform(fixture.skeleton.get());
    // Halving root's x scale puts upper at 100 + 0.5 * 10 = 105 and lower at 105 + 0.5 * 40 = 125.
    // Lower's own -90 degree turn and scale (2, 1) give the local matrix 0, 1, -2, 0, and root's
    // scale then halves its first row to 0, 0.5.
    const BoneWorld posed[] = {
        {"root", 0.5f, 0, 0, 1, 100, 0},
        {"upper", 0.5f, 0, 0, 1, 105, 0},
        {"lower", 0, 0.5f, -2, 0, 125, 0},
    };
    for (const BoneWorld& row : posed) expectWorld(fixture, row);

    // This restores the bones; the skeleton's own x is put back by hand on the next line. Both
    // need the update that follows before the setup rows can match again.
    spSkeleton_setBonesToSetupPose(fixture.skeleton.get());
    fixture.skeleton->x = 0;
    spSkeleton_updateWorldTransform(fixture.skeleton.get());
    for (const BoneWorld& row : setup) expectWorld(fixture, row);
}

TEST(SkeletonPose, WorldToLocalInvertsLocalToWorld) {
    ThreeBones fixture;
    ASSERT_TRUE(fixture.skeleton);
    EXPECT_NEAR(spBone_getWorldRotation(fixture.bone("upper")), 90, 1e-3f);
    // Upper's 90 degrees and lower's own -90 cancel out.
    EXPECT_NEAR(spBone_getWorldRotation(fixture.bone("lower")), 0, 1e-3f);
    EXPECT_NEAR(spBone_getWorldScaleX(fixture.bone("lower")), 2, 1e-4f);
    EXPECT_NEAR(spBone_getWorldScaleY(fixture.bone("lower")), 1, 1e-4f);
    float worldX, worldY, localX, localY;
    // Lower sits at (10, 40) with x doubled, so (3, 4) lands at (2 * 3 + 10, 4 + 40) = (16, 44).
    // The inverse below has to undo both the offset and the scale.
    spBone_localToWorld(fixture.bone("lower"), 3, 4, &worldX, &worldY);
    EXPECT_NEAR(worldX, 16, 1e-3f);
    EXPECT_NEAR(worldY, 44, 1e-3f);
    spBone_worldToLocal(fixture.bone("lower"), worldX, worldY, &localX, &localY);
    EXPECT_NEAR(localX, 3, 1e-3f);
    EXPECT_NEAR(localY, 4, 1e-3f);
}

TEST(SkeletonPose, RegionCornersFollowTheirBone) {
    ThreeBones fixture;
    ASSERT_TRUE(fixture.skeleton);
    spSlot* arm = fixture.slot("arm");
    ASSERT_NE(arm->attachment, nullptr);
    ASSERT_EQ(arm->attachment->type, SP_ATTACHMENT_REGION);
    auto* region = static_cast<spRegionAttachment*>(arm->attachment);
    float vertices[8];
    spRegionAttachment_computeWorldVertices(region, arm->bone, vertices);
    // 16 x 32 centred 20 along upper, which points up: the quad lies across the bone.
    const float expected[8] = {26, 12, -6, 12, -6, 28, 26, 28};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(vertices[i], expected[i], 1e-3f) << i;
    // Its page coordinates: the region 32,0 16 x 32 on a 64 x 64 page.
    const float uvs[8] = {0.5f, 0.5f, 0.5f, 0, 0.75f, 0, 0.75f, 0.5f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(region->uvs[i], uvs[i]) << i;
    EXPECT_EQ(static_cast<spAtlasRegion*>(region->rendererObject),
              spAtlas_findRegion(fixture.atlas.get(), "arm"));

    // A region packed turned: its corners start at the rectangle's top-left.
    auto* hand = static_cast<spRegionAttachment*>(fixture.slot("hand")->attachment);
    // The order moves on by one corner compared with the upright region above, which starts at the
    // bottom-left of its rectangle.
    const float turned[8] = {0.75f, 0, 1, 0, 1, 0.25f, 0.75f, 0.25f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(hand->uvs[i], turned[i]) << i;
}

TEST(SkeletonPose, MeshesFollowTheirBones) {
    ThreeBones fixture;
    ASSERT_TRUE(fixture.skeleton);
    ASSERT_EQ(fixture.slot("cape")->attachment, nullptr);
    // The cape slot is empty in the setup pose, so the mesh has to be attached by name before it
    // can be measured.
    ASSERT_TRUE(spSkeleton_setAttachment(fixture.skeleton.get(), "cape", "cape"));
    spSlot* cape = fixture.slot("cape");
    ASSERT_EQ(cape->attachment->type, SP_ATTACHMENT_MESH);
    auto* mesh = static_cast<spMeshAttachment*>(cape->attachment);
    EXPECT_EQ(mesh->verticesCount, 8);
    EXPECT_EQ(mesh->trianglesCount, 6);
    // Counted in floats, two per vertex, which is the room the output buffer below needs.
    EXPECT_EQ(spAttachment_worldVerticesLength(mesh), 8);
    fixture.skeleton->x = 5;
    spSkeleton_updateWorldTransform(fixture.skeleton.get());
    float vertices[8];
    spMeshAttachment_computeWorldVertices(mesh, cape, vertices);
    // A square from -8 to 8 in both directions, with the skeleton's x of 5 added: x runs from -3
    // to 13 and y is unchanged.
    const float expected[8] = {-3, -8, 13, -8, 13, 8, -3, 8};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(vertices[i], expected[i], 1e-4f) << i;
    // uvs 0..1 of region "body" (0,0 32 x 32 on a 64 page).
    const float uvs[8] = {0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(mesh->uvs[static_cast<std::size_t>(i)], uvs[i]) << i;
}

// Each vertex in the list is a bone count, then bone index, x, y and weight per bone. The first
// reads as one bone, index 0, at (2, 3) with weight 1; the second as two bones, both holding (4,
// 0) with weight 0.5.
TEST(SkeletonPose, SkinnedVerticesBlendTheirBones) {
    // Vertex 0 on root only; vertex 1 half root, half upper (which is turned 90 degrees at (10, 0)).
    const char* json = R"({
      "bones": [ { "name": "root" }, { "name": "upper", "parent": "root", "x": 10, "rotation": 90 } ],
      "slots": [ { "name": "s", "bone": "root", "attachment": "m" } ],
      "skins": { "default": { "s": { "m": { "type": "skinnedmesh",
          "vertices": [ 1, 0, 2, 3, 1,   2, 0, 4, 0, 0.5, 1, 4, 0, 0.5 ],
          "uvs": [ 0, 0, 1, 1 ], "triangles": [ 0, 1, 0 ] } } } } })";
    std::string error;
    DataPtr data = readSkeleton(json, nullptr, &error);
    ASSERT_TRUE(data) << error;
    SkeletonPtr skeleton(spSkeleton_create(data.get()));
    // This skeleton is created directly and not through the fixture, so its world transforms have
    // to be computed before any vertices are.
    spSkeleton_updateWorldTransform(skeleton.get());
    spSlot* slot = skeleton->slots[0];
    ASSERT_EQ(slot->attachment->type, SP_ATTACHMENT_SKINNED_MESH);
    auto* mesh = static_cast<spSkinnedMeshAttachment*>(slot->attachment);
    // Four floats are two uv pairs, and so two vertices, which matches the four output floats
    // below.
    EXPECT_EQ(mesh->uvsCount, 4);
    float vertices[4];
    spSkinnedMeshAttachment_computeWorldVertices(mesh, slot, vertices);
    EXPECT_NEAR(vertices[0], 2, 1e-4f);
    EXPECT_NEAR(vertices[1], 3, 1e-4f);
    // root puts (4, 0) at (4, 0); upper puts it at (10, 4): half of each.
    EXPECT_NEAR(vertices[2], 7, 1e-4f);
    EXPECT_NEAR(vertices[3], 2, 1e-4f);
}

TEST(SkeletonPose, SetupPoseSkinsAndAttachments) {
    ThreeBones fixture;
    ASSERT_TRUE(fixture.skeleton);
    spSkeleton* skeleton = fixture.skeleton.get();
    // Slot colours and flags from the file.
    EXPECT_NEAR(fixture.slot("hand")->a, 128 / 255.0f, 1e-6f);
    EXPECT_TRUE(fixture.slot("glow")->data->additiveBlending);
    EXPECT_FALSE(fixture.slot("body")->data->additiveBlending);
    ASSERT_EQ(skeleton->drawOrder.size(), 5u);
    EXPECT_EQ(skeleton->drawOrder[0], fixture.slot("body"));

    // The setters return 1 on success and 0 when the name is not found. An empty skin name counts
    // as not found.
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton, "missing"), 0);
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton, ""), 0);
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton, "default"), 1);
    EXPECT_EQ(skeleton->skin, fixture.data->defaultSkin);
    EXPECT_EQ(spSkeleton_setAttachment(skeleton, "arm", "no such attachment"), 0);
    // A null name is a valid request that clears the slot, unlike the unknown name above, which is
    // refused.
    EXPECT_EQ(spSkeleton_setAttachment(skeleton, "arm", nullptr), 1);
    EXPECT_EQ(fixture.slot("arm")->attachment, nullptr);
    fixture.slot("body")->r = 0;
    // Attachment, colour and draw order are now all disturbed, so the single reset below has to
    // restore the three together.
    std::swap(skeleton->drawOrder[0], skeleton->drawOrder[1]);
    spSkeleton_setSlotsToSetupPose(skeleton);
    EXPECT_NE(fixture.slot("arm")->attachment, nullptr);
    EXPECT_EQ(fixture.slot("body")->r, 1);
    EXPECT_EQ(skeleton->drawOrder[0], fixture.slot("body"));
}

TEST(SkeletonPose, ScaleAppliesToPositionsAndSizes) {
    AtlasPtr atlas = readAtlas(threeBoneAtlas());
    std::string error;
    // The last argument is the load scale: lower's x goes from 40 to 20 and the body region's
    // width from 32 to 16.
    DataPtr data = readSkeleton(threeBoneSkeletonJson(), atlas.get(), &error, 0.5f);
    ASSERT_TRUE(data) << error;
    spBoneData* lower = spSkeletonData_findBone(data.get(), "lower");
    EXPECT_FLOAT_EQ(lower->x, 20);
    EXPECT_FLOAT_EQ(lower->length, 15);
    EXPECT_FLOAT_EQ(lower->scaleX, 2);  // scales are not sizes
    auto* body = static_cast<spRegionAttachment*>(
        spSkin_getAttachment(data->defaultSkin, spSkeletonData_findSlotIndex(data.get(), "body"), "body"));
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->width, 16);
    // The left edge of a centred region lies at minus half its scaled width, -16 / 2 = -8.
    EXPECT_FLOAT_EQ(body->offset[0], -8);
}

TEST(SkeletonPose, GeneratedSkeletonHasItsBonesAndRegions) {
    // The region count given to the atlas matches the slot count given to the skeleton below, so
    // the attachments find their regions.
    AtlasPtr atlas = readAtlas(generatedAtlas(20));
    ASSERT_TRUE(atlas);
    std::string error;
    DataPtr data = readSkeleton(generatedSkeletonJson(30, 20), atlas.get(), &error);
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(data->bones.size(), 30u);
    EXPECT_EQ(data->slots.size(), 20u);
    SkeletonPtr skeleton(spSkeleton_create(data.get()));
    int regions = 0;
    // Adds 1 for a slot showing a region and 0 otherwise; the null test comes first because a slot
    // may be empty.
    for (spSlot* slot : skeleton->drawOrder)
        regions += slot->attachment && slot->attachment->type == SP_ATTACHMENT_REGION;
    EXPECT_EQ(regions, 20);
    ASSERT_NE(spSkeletonData_findAnimation(data.get(), "move"), nullptr);
    EXPECT_FLOAT_EQ(spSkeletonData_findAnimation(data.get(), "move")->duration, 2);
}

TEST(SkeletonPose, SkinsSwapAttachmentsOfTheSameName) {
    const char* json = R"({
      "bones": [ { "name": "root" } ],
      "slots": [ { "name": "hat", "bone": "root", "attachment": "hat" },
                 { "name": "cape", "bone": "root", "attachment": "cape" },
                 { "name": "empty", "bone": "root" } ],
      "skins": {
        "default": { "cape": { "cape": { "width": 1 } } },
        "gold": { "hat": { "hat": { "width": 2 } }, "cape": { "cape": { "width": 3 } } },
        "iron": { "hat": { "hat": { "width": 4 } } } } })";
    std::string error;
    DataPtr data = readSkeleton(json, nullptr, &error);
    ASSERT_TRUE(data) << error;
    SkeletonPtr skeleton(spSkeleton_create(data.get()));
    // The widths in the JSON are all different, so a width tells which skin supplied the
    // attachment, and -1 stands for an empty slot. The cast holds because the attachments here
    // give no type and are read as regions.
    auto width = [&](const char* slot) {
        spAttachment* attachment = spSkeleton_findSlot(skeleton.get(), slot)->attachment;
        return attachment ? static_cast<spRegionAttachment*>(attachment)->width : -1.0f;
    };
    // Without a skin only the default skin's attachments show.
    EXPECT_EQ(width("hat"), -1);
    EXPECT_EQ(width("cape"), 1);
    ASSERT_TRUE(spSkeleton_setSkinByName(skeleton.get(), "gold"));
    // The hat slot was empty until now, so setting the first skin has to fill slots from their
    // setup attachment names, not just swap what is already shown.
    EXPECT_EQ(width("hat"), 2);
    EXPECT_EQ(width("cape"), 3);
    EXPECT_EQ(width("empty"), -1);
    // A skin without the cape leaves the cape the slot shows.
    ASSERT_TRUE(spSkeleton_setSkinByName(skeleton.get(), "iron"));
    EXPECT_EQ(width("hat"), 4);
    // The width of 3 comes from gold, the previous skin.
    EXPECT_EQ(width("cape"), 3);
    spSkeleton_setSlotsToSetupPose(skeleton.get());
    EXPECT_EQ(width("cape"), 1);  // the setup attachment falls back to the default skin
    // Slot index 0 is the hat. The lookup by slot name has to find the current skin's attachment,
    // iron's.
    EXPECT_EQ(spSkeleton_getAttachmentForSlotName(skeleton.get(), "hat", "hat"),
              spSkin_getAttachment(spSkeletonData_findSkin(data.get(), "iron"), 0, "hat"));
}
