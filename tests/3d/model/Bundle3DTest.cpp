/*
 * Checks the reading of model files: binary c3b, text c3t and obj with its material file. Small
 * models are built in memory, written to the test's folder in a chosen format and version, loaded
 * again and compared with what was written. Loading opens the file, and meshes, materials, nodes,
 * skin and animations are then asked for one by one, so one section can fail while another still
 * reads. The later tests feed in cut, damaged or contradictory files and expect a refusal with
 * empty results, not partial ones.
 */
#include "bolt/3d/model/Bundle3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "tests/3d/model/ModelFileFixture.h"
#include "tests/3d/model/ModelWriter.h"

namespace bolt {
namespace {

namespace mw = model_writer;

// The base class supplies write(), which returns the path of the new file, and dir(), the folder
// path with its closing separator.
class Bundle3DTest : public model_test::ModelFileTest {
protected:
    // The flags keep the answer of each step apart, so that a test can tell which section was
    // refused. The data is kept even after a failure, to check that it was left empty.
    struct Loaded {
        bool loaded = false;
        bool meshes = false, materials = false, nodes = false;
        MeshDatas meshDatas;
        MaterialDatas materialDatas;
        NodeDatas nodeDatas;
    };

    // Loads a file and asks for its meshes, materials and nodes, as a 3D sprite does.
    std::unique_ptr<Loaded> loadAll(const std::string& path) {
        auto result = std::make_unique<Loaded>();
        // The bundle ends with this function, so the results must stand on their own without it.
        Bundle3D bundle;
        result->loaded = bundle.load(path);
        // After a refused file the other flags stay false and the lists empty.
        if (!result->loaded) return result;
        result->meshes = bundle.loadMeshDatas(result->meshDatas);
        result->materials = bundle.loadMaterials(result->materialDatas);
        result->nodes = bundle.loadNodes(result->nodeDatas);
        return result;
    }

    // Compares all but the part ids, which differ between formats and are checked by the callers.
    // The floats are compared exactly, since reading must give back the very values written. An
    // ASSERT failing in here leaves only this helper, and the calling test goes on.
    static void expectSameMesh(const MeshData& actual, const mw::Mesh& expected, const std::string& what) {
        ASSERT_EQ(actual.attributes.size(), expected.attributes.size()) << what;
        for (size_t i = 0; i < expected.attributes.size(); ++i) {
            EXPECT_EQ(actual.attributes[i].size, expected.attributes[i].size) << what;
            EXPECT_EQ(actual.attributes[i].type, 5126u) << what;
            EXPECT_EQ(actual.attributes[i].vertexAttrib, Bundle3D::vertexAttribFromName(expected.attributes[i].slot))
                << what;
            // Four bytes per component: a position of three takes 12.
            EXPECT_EQ(actual.attributes[i].attribSizeBytes, 4 * expected.attributes[i].size) << what;
        }
        EXPECT_EQ(actual.vertices, expected.vertices) << what;
        ASSERT_EQ(actual.partIndices.size(), expected.parts.size()) << what;
        ASSERT_EQ(actual.partBoxes.size(), expected.parts.size()) << what;
        for (size_t p = 0; p < expected.parts.size(); ++p) {
            EXPECT_EQ(actual.partIndices[p], expected.parts[p].indices) << what;
            // The six numbers are the minimum corner followed by the maximum, so 0 is the smallest
            // x and 5 the largest z.
            const auto box = expected.box(expected.parts[p]);
            EXPECT_EQ(actual.partBoxes[p]._min.x, box[0]) << what;
            EXPECT_EQ(actual.partBoxes[p]._max.z, box[5]) << what;
        }
    }
};

// The three kinds of file describing one cube give the same vertices, parts and texture.
TEST_F(Bundle3DTest, EveryFormatReadsTheSameCube) {
    // The obj names its material file, so cube.mtl has to be on disk before the obj is read.
    const mw::Model cube = mw::texturedCube();
    const std::string c3b = write("cube.c3b", mw::writeC3b(cube));
    const std::string c3t = write("cube.c3t", mw::writeC3t(cube));
    write("cube.mtl", mw::writeMtl(cube));
    const std::string obj = write("cube.obj", mw::writeObj(cube, "cube.mtl"));

    for (const std::string& path : {c3b, c3t}) {
        auto model = loadAll(path);
        ASSERT_TRUE(model->loaded && model->meshes && model->materials && model->nodes) << path;
        ASSERT_EQ(model->meshDatas.meshDatas.size(), 1u) << path;
        expectSameMesh(*model->meshDatas.meshDatas[0], cube.meshes[0], path);
        EXPECT_EQ(model->meshDatas.meshDatas[0]->partIds, std::vector<std::string>{"cube_part"});
        const MaterialData* material = model->materialDatas.findMaterial("cube_mat");
        ASSERT_NE(material, nullptr) << path;
        ASSERT_EQ(material->textures.size(), 1u);
        // The file holds a name relative to the model, and the loader puts the model's folder in
        // front of it.
        EXPECT_EQ(material->textures[0].filename, dir() + "cube.png");
        EXPECT_EQ(material->textures[0].usage, TextureUsage::DIFFUSE);
        EXPECT_EQ(material->textures[0].wrapS, 10497u);
        ASSERT_EQ(model->nodeDatas.nodes.size(), 1u);
        EXPECT_EQ(model->nodeDatas.nodes[0]->id, "cube");
        ASSERT_EQ(model->nodeDatas.nodes[0]->parts.size(), 1u);
        EXPECT_EQ(model->nodeDatas.nodes[0]->parts[0]->meshPartId, "cube_part");
        EXPECT_EQ(model->nodeDatas.nodes[0]->parts[0]->materialId, "cube_mat");
    }

    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    // An obj is read in one static call that fills all three results, with no bundle to load
    // first.
    ASSERT_TRUE(Bundle3D::loadObj(meshes, materials, nodes, obj));
    ASSERT_EQ(meshes.meshDatas.size(), 1u);
    mw::Mesh expected = cube.meshes[0];
    expected.parts[0].id = "0";
    expectSameMesh(*meshes.meshDatas[0], expected, obj);
    ASSERT_EQ(materials.materials.size(), 1u);
    // Materials and mesh parts of an obj are numbered as text from "0", and the node takes the
    // name of the group. Node and mesh are joined through that "0", so both sides must agree on
    // it.
    EXPECT_EQ(materials.materials[0].id, "0");
    EXPECT_EQ(materials.materials[0].textures[0].filename, dir() + "cube.png");
    ASSERT_EQ(nodes.nodes.size(), 1u);
    EXPECT_EQ(nodes.nodes[0]->id, "cube_part");
    EXPECT_EQ(nodes.nodes[0]->parts[0]->meshPartId, "0");
}

TEST_F(Bundle3DTest, SkinnedArmWithItsAnimation) {
    const mw::Model arm = mw::skinnedArm();
    // The upper-case ending checks in passing that the reader is chosen without regard to case.
    for (const std::string& path : {write("arm.c3b", mw::writeC3b(arm)), write("arm.C3T", mw::writeC3t(arm))}) {
        Bundle3D bundle;
        ASSERT_TRUE(bundle.load(path)) << path;
        NodeDatas nodes;
        ASSERT_TRUE(bundle.loadNodes(nodes)) << path;
        ASSERT_EQ(nodes.skeleton.size(), 1u) << path;
        // Follows the first child from the root: bone0, bone1, bone2. The pointer turns null after
        // a bone without children, and the ASSERT stops the walk there if the chain is too short.
        const NodeData* bone = nodes.skeleton[0].get();
        for (const char* name : {"bone0", "bone1", "bone2"}) {
            ASSERT_NE(bone, nullptr) << path;
            EXPECT_EQ(bone->id, name) << path;
            bone = bone->children.empty() ? nullptr : bone->children[0].get();
        }
        // Elements 12 to 14 of a matrix are its translation, so 13 is y: bone1 sits a third above
        // its parent.
        EXPECT_EQ(nodes.skeleton[0]->children[0]->transform.m[13], 1.0f / 3.0f);
        ASSERT_EQ(nodes.nodes.size(), 1u);
        const ModelData& part = *nodes.nodes[0]->parts[0];
        EXPECT_EQ(part.bones, (std::vector<std::string>{"bone0", "bone1", "bone2"}));
        ASSERT_EQ(part.inverseBindPoses.size(), 3u);
        // Bone2 rests two thirds up, and the inverse bind pose takes that back.
        EXPECT_EQ(part.inverseBindPoses[2].m[13], -2.0f / 3.0f);

        Animation3DData animation;
        ASSERT_TRUE(bundle.loadAnimationData("wave", &animation)) << path;
        EXPECT_EQ(animation.totalTime, 1.0f);
        // Indexing the map adds an empty entry for a missing bone, so the size check fails cleanly
        // in that case.
        ASSERT_EQ(animation.rotationKeys["bone1"].size(), 3u);
        EXPECT_EQ(animation.rotationKeys["bone1"][1]._time, 0.5f);
        // In a quaternion for a quarter turn about z, the z part is sin(45 degrees), the root of
        // one half.
        EXPECT_FLOAT_EQ(animation.rotationKeys["bone1"][1]._key.z, std::sqrt(0.5f));
        // Asked by count, because indexing would create the very entry that should be absent.
        EXPECT_EQ(animation.translationKeys.count("bone1"), 0u);  // rotation only: no other keys
        EXPECT_EQ(animation.scaleKeys.count("bone1"), 0u);
        ASSERT_EQ(animation.translationKeys["bone2"].size(), 2u);
        EXPECT_FLOAT_EQ(animation.translationKeys["bone2"][1]._key.y, 1.0f / 3.0f + 0.1f);
        EXPECT_EQ(animation.scaleKeys["bone2"][1]._key.x, 2.0f);
        // An empty name asks for the first animation, while an unknown name is a failure.
        EXPECT_TRUE(bundle.loadAnimationData("", &animation)) << path;
        EXPECT_FALSE(bundle.loadAnimationData("run", &animation)) << path;
    }
}

TEST_F(Bundle3DTest, TwoMeshesTwoMaterials) {
    const mw::Model model = mw::twoMeshes();
    for (const std::string& path : {write("two.c3b", mw::writeC3b(model)), write("two.c3t", mw::writeC3t(model))}) {
        auto loaded = loadAll(path);
        ASSERT_TRUE(loaded->loaded && loaded->meshes && loaded->materials && loaded->nodes) << path;
        ASSERT_EQ(loaded->meshDatas.meshDatas.size(), 2u);
        expectSameMesh(*loaded->meshDatas.meshDatas[0], model.meshes[0], path);
        expectSameMesh(*loaded->meshDatas.meshDatas[1], model.meshes[1], path);
        ASSERT_EQ(loaded->materialDatas.materials.size(), 2u);
        EXPECT_EQ(loaded->materialDatas.materials[1].id, "blue");
        EXPECT_EQ(loaded->materialDatas.materials[1].textures[0].wrapS, 33071u);
        ASSERT_EQ(loaded->nodeDatas.nodes.size(), 2u);
        // Element 14 is the z translation: the second node stands one unit back, which shows that
        // each node keeps its own transform.
        EXPECT_EQ(loaded->nodeDatas.nodes[1]->transform.m[14], -1.0f);
        EXPECT_EQ(loaded->nodeDatas.nodes[1]->parts[0]->materialId, "blue");
    }
}

// Old files carry no node tree: one is built from the skin, or a placeholder without one.
TEST_F(Bundle3DTest, OldVersionsBuildTheirNodesFromTheSkin) {
    mw::Model arm = mw::skinnedArm();
    Bundle3D bundle;
    // The last two arguments choose the version the writer produces, here 0.2.
    ASSERT_TRUE(bundle.load(write("old.c3b", mw::writeC3b(arm, 0, 2))));
    EXPECT_EQ(bundle.getVersion(), "0.2");
    NodeDatas nodes;
    ASSERT_TRUE(bundle.loadNodes(nodes));
    ASSERT_EQ(nodes.skeleton.size(), 1u);
    EXPECT_EQ(nodes.skeleton[0]->id, "bone0");
    // The file lists only links between bones, and the loader has to turn them back into the chain
    // bone0, bone1, bone2.
    ASSERT_EQ(nodes.skeleton[0]->children.size(), 1u);
    EXPECT_EQ(nodes.skeleton[0]->children[0]->id, "bone1");
    EXPECT_EQ(nodes.skeleton[0]->children[0]->children[0]->id, "bone2");
    ASSERT_EQ(nodes.nodes.size(), 1u);
    // The one node made for the mesh also receives the skin's bones, otherwise the mesh could not
    // follow the skeleton.
    EXPECT_EQ(nodes.nodes[0]->parts[0]->bones.size(), 3u);

    arm.hasSkin = false;
    // The same bundle is loaded again, and the new file takes the place of the old one.
    ASSERT_TRUE(bundle.load(write("unskinned.c3b", mw::writeC3b(arm, 0, 2))));
    NodeDatas placeholder;
    ASSERT_TRUE(bundle.loadNodes(placeholder));
    ASSERT_EQ(placeholder.nodes.size(), 1u);
    ASSERT_EQ(placeholder.nodes[0]->parts.size(), 1u);
    // With no skin to name a mesh part, the placeholder still carries one part, with an empty id.
    EXPECT_EQ(placeholder.nodes[0]->parts[0]->meshPartId, "");

    // More links than any skeleton has are refused before their names are looked up.
    mw::Model crowded = arm;
    crowded.hasSkin = true;
    // One link over the limit of 4096. The copies are all alike, since only their number matters
    // here.
    crowded.skin.links.resize(4097, crowded.skin.links[0]);
    SkinData skin;
    ASSERT_TRUE(bundle.load(write("crowded.c3b", mw::writeC3b(crowded, 0, 2))));
    EXPECT_FALSE(bundle.loadSkinData("", &skin));
    crowded.skin.links.resize(4096);
    ASSERT_TRUE(bundle.load(write("full.c3b", mw::writeC3b(crowded, 0, 2))));
    EXPECT_TRUE(bundle.loadSkinData("", &skin));

    // A skin whose links make a loop is no skeleton.
    arm.hasSkin = true;
    // This link puts bone0 below bone2 and closes the chain into a ring. No bone is left without a
    // parent, so there is no root to start from.
    arm.skin.links.push_back({"bone0", "bone2", mw::identity()});
    ASSERT_TRUE(bundle.load(write("loop.c3b", mw::writeC3b(arm, 0, 2))));
    NodeDatas looped;
    EXPECT_FALSE(bundle.loadNodes(looped));
    // A refused skeleton leaves nothing behind.
    EXPECT_TRUE(looped.skeleton.empty());
}

// 0.3 and 0.4 hold every animation in one counted section; before 0.4 every keyframe carries all
// three values, later ones say by flags which they carry.
TEST_F(Bundle3DTest, CountedAnimationSections) {
    mw::Model arm = mw::skinnedArm();
    mw::Animation still = arm.animations[0];
    // The second animation differs from the first in name and length, so the total time tells
    // which one was read: 1 for the first, 2 for "still".
    still.id = "still";
    still.length = 2.0f;
    arm.animations.push_back(still);
    for (uint8_t minor : {3, 4}) {
        Bundle3D bundle;
        ASSERT_TRUE(bundle.load(write("v0" + std::to_string(minor) + ".c3b", mw::writeC3b(arm, 0, minor))));
        Animation3DData animation;
        ASSERT_TRUE(bundle.loadAnimationData("still", &animation)) << int(minor);
        EXPECT_EQ(animation.totalTime, 2.0f);
        // Bone1 is only rotated. In 0.3 its keyframes hold a translation all the same, so the
        // entry exists, while in 0.4 the flags leave it out.
        EXPECT_EQ(animation.translationKeys.count("bone1"), minor == 3 ? 1u : 0u);
        ASSERT_TRUE(bundle.loadAnimationData("", &animation));
        EXPECT_EQ(animation.totalTime, 1.0f);
        EXPECT_FALSE(bundle.loadAnimationData("run", &animation));
        // The failed lookup also empties the result: the keys of the animation read just before
        // must not pass for those of "run".
        EXPECT_TRUE(animation.rotationKeys.empty());
    }
}

TEST_F(Bundle3DTest, OldTextSkinBuildsTheNodes) {
    // Skin bones a (listed twice: one name, two poses) and b; the hierarchy root r is a node bone.
    const std::string text = R"({"version":[1,2],"mesh":[],"material":[],"skin":[
        {"bones":[{"node":"a","bindshape":[2]},{"node":"b","bindshape":[3]},{"node":"a","bindshape":[4]}]},
        {"id":"r","tansform":[5],"children":[
            {"id":"a","tansform":[1,0,0,0,0,1,0,0,0,0,1,0,7,0,0,1],"children":[{"id":"b","transform":[9]}]}]}]})";
    Bundle3D bundle;
    ASSERT_TRUE(bundle.load(write("skin.c3t", text)));
    EXPECT_EQ(bundle.getVersion(), "1.2");
    SkinData skin;
    ASSERT_TRUE(bundle.loadSkinData("", &skin));
    // Names are kept once, but all three poses stay, so the two lists may differ in length.
    EXPECT_EQ(skin.skinBoneNames, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(skin.inverseBindPoses.size(), 3u);
    EXPECT_EQ(skin.nodeBoneNames, std::vector<std::string>{"r"});
    // Bones of the skin are numbered first, a = 0 and b = 1, and bones found only in the hierarchy
    // follow, so r is 2. The child lists use the same numbers: r holds a, and a holds b.
    EXPECT_EQ(skin.rootBoneIndex, 2);
    EXPECT_EQ(skin.boneChildren[2], std::vector<int>{0});
    EXPECT_EQ(skin.boneChildren[0], std::vector<int>{1});

    NodeDatas nodes;
    ASSERT_TRUE(bundle.loadNodes(nodes));
    ASSERT_EQ(nodes.skeleton.size(), 1u);
    const NodeData& root = *nodes.skeleton[0];
    EXPECT_EQ(root.id, "r");
    // The matrix in the text has a single number, which lands in the first element.
    EXPECT_EQ(root.transform.m[0], 5.0f);
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0]->transform.m[12], 7.0f);
    ASSERT_EQ(root.children[0]->children.size(), 1u);
    EXPECT_TRUE(root.children[0]->children[0]->transform.isIdentity());  // "transform" is not the key
    ASSERT_EQ(nodes.nodes.size(), 1u);
    // The mesh gets the skin's bones. The root r is part of the skeleton but moves no vertices
    // itself, so it is not among them.
    EXPECT_EQ(nodes.nodes[0]->parts[0]->bones, (std::vector<std::string>{"a", "b"}));
}

TEST_F(Bundle3DTest, VersionChoosesWhereBoxesComeFrom) {
    mw::Model cube = mw::texturedCube();
    Bundle3D bundle;
    // 0.5 has no boxes in the file and computes them.
    ASSERT_TRUE(bundle.load(write("v05.c3b", mw::writeC3b(cube, 0, 5))));
    MeshDatas meshes;
    ASSERT_TRUE(bundle.loadMeshDatas(meshes));
    // The cube reaches half a unit from its centre, and the box computed from its vertices must
    // say so.
    EXPECT_EQ(meshes.meshDatas[0]->partBoxes[0]._max.x, 0.5f);
    Animation3DData animation;
    EXPECT_FALSE(bundle.loadAnimationData("", &animation));  // the cube has none
}

TEST_F(Bundle3DTest, LoadChoosesTheReaderByEnding) {
    const std::string bytes = mw::writeC3b(mw::texturedCube());
    Bundle3D bundle;
    // One bundle goes through failures and successes in turn: a refused file must not keep the
    // next good one from loading.
    EXPECT_FALSE(bundle.load(""));
    EXPECT_FALSE(bundle.load(write("cube.bin", bytes)));
    EXPECT_FALSE(bundle.load(write("cube.c3t", bytes)));  // binary bytes are no JSON
    // The ending counts, not its case. The same bytes were refused above under the names .bin and
    // .c3t.
    EXPECT_TRUE(bundle.load(write("CUBE.C3B", bytes)));
    EXPECT_FALSE(bundle.load(dir() + "missing.c3b"));
    EXPECT_FALSE(bundle.load(write("empty.c3b", "")));
    EXPECT_TRUE(bundle.load(write("cube.c3b", bytes)));
    // The folder ends in its separator, so that a file name can be appended directly.
    EXPECT_EQ(bundle.getModelDirectory(), dir());
}

// Texture names come from the file: they may name files beside or below the model, nothing else.
TEST_F(Bundle3DTest, TextureNamesStayInsideTheModelFolder) {
    mw::Model model = mw::twoMeshes();
    const struct {
        std::string name;
        // Whether the texture keeps its path. The last name first goes down into a folder and then
        // climbs out past the model, so looking at the start of a name is not enough.
        bool kept;
    } names[] = {{"tex/red.png", true}, {"../red.png", false}, {"/etc/red.png", false}, {"a/../../red.png", false}};
    for (const auto& n : names) {
        model.materials[0].textures[0].filename = n.name;
        for (const std::string& path : {write("m.c3b", mw::writeC3b(model)), write("m.c3t", mw::writeC3t(model))}) {
            auto loaded = loadAll(path);
            // A refused name does not fail the load: the material stays and only its texture path
            // is emptied.
            ASSERT_TRUE(loaded->materials) << path << " " << n.name;
            EXPECT_EQ(loaded->materialDatas.materials[0].textures[0].filename, n.kept ? dir() + n.name : "")
                << path << " " << n.name;
            // The other material in the same file is untouched by its neighbour's bad name.
            EXPECT_EQ(loaded->materialDatas.materials[1].textures[0].filename, dir() + "blue.png");
        }
    }

    // The obj lies one folder down, so that climbing out of its folder leads to a place that
    // really exists.
    std::filesystem::create_directory(dir() + "sub");
    write("sub/m.mtl", "newmtl a\nmap_Kd ../secret.png\nnewmtl b\nmap_Kd b.png\n");
    // This file defines b as well, with another texture. If the climbing mtllib were followed, the
    // third group would end up with outside.png.
    write("m.mtl", "newmtl b\nmap_Kd outside.png\n");
    const std::string obj = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\ng one\nusemtl a\nf 1 2 3\n"
                            "g two\nusemtl b\nf 1 2 3\nmtllib ../m.mtl\ng three\nusemtl b\nf 1 2 3\n";
    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    ASSERT_TRUE(Bundle3D::loadObj(meshes, materials, nodes, write("sub/m.obj", obj)));
    // One material for each group: a, then b, then b again after the second mtllib.
    ASSERT_EQ(materials.materials.size(), 3u);
    EXPECT_EQ(materials.materials[0].textures[0].filename, "");
    EXPECT_EQ(materials.materials[1].textures[0].filename, dir() + "sub/b.png");
    EXPECT_EQ(materials.materials[2].textures[0].filename, "");  // the climbing mtllib was not read
}

// Model files arrive by hot update: every cut of a file is either refused or reads as the whole.
TEST_F(Bundle3DTest, TruncatedBinaryFilesNeverGivePartialModels) {
    const mw::Model model = mw::twoMeshes();
    const std::string bytes = mw::writeC3b(model);
    auto whole = loadAll(write("whole.c3b", bytes));
    ASSERT_TRUE(whole->meshes && whole->materials && whole->nodes);
    // Tries every length from the empty file up to one byte short of the whole.
    for (size_t length = 0; length < bytes.size(); ++length) {
        const std::string name = "cut" + std::to_string(length) + ".c3b";
        auto cut = loadAll(write(name, bytes.substr(0, length)));
        // A cut near the start is refused at once, which is one of the two allowed outcomes.
        if (!cut->loaded) continue;
        // A cut behind the meshes may leave them readable, but then both must be there with the
        // last one complete. Otherwise the list must be empty.
        if (cut->meshes) {
            ASSERT_EQ(cut->meshDatas.meshDatas.size(), 2u) << length;
            EXPECT_EQ(cut->meshDatas.meshDatas[1]->vertices, whole->meshDatas.meshDatas[1]->vertices) << length;
        } else {
            EXPECT_TRUE(cut->meshDatas.meshDatas.empty()) << length;
        }
        if (cut->nodes) {
            ASSERT_EQ(cut->nodeDatas.nodes.size(), 2u) << length;
            // The part count is checked too, so that a node cut off before its parts does not
            // count as read.
            EXPECT_EQ(cut->nodeDatas.nodes[1]->parts.size(), 1u) << length;
        } else {
            EXPECT_TRUE(cut->nodeDatas.nodes.empty()) << length;
        }
    }
}

// Files that lie about their content: each is refused where it lies, nothing is read past.
TEST_F(Bundle3DTest, HostileBinaryFilesAreRefused) {
    struct Case {
        const char* name;
        // A case spoils either the model before it is written, which gives a well-formed file with
        // wrong content, or the finished bytes, which breaks the file's structure. A null function
        // leaves that stage alone.
        std::function<void(mw::Model&)> change;      // of the model before writing
        std::function<void(std::string&)> corrupt;  // of the bytes after writing
        bool loads, meshes, nodes;
    };
    // Overwrites four bytes at a fixed position. Both values are captured by copy, since the
    // function runs long after this call has returned.
    auto patch32 = [](size_t at, uint32_t value) {
        return [at, value](std::string& bytes) { std::memcpy(&bytes[at], &value, 4); };
    };
    // Byte 3 belongs to the signature, the number of references starts at byte 6, and the length
    // of the first id follows at byte 10. Damage there stops the load itself. Damage in the
    // content fails only its own section: a bad mesh still lets the nodes be read. A vertex of the
    // first mesh is five floats, so 5 * 65537 makes one vertex more than 16-bit indices can reach.
    const Case cases[] = {
        {"signature", nullptr, [](std::string& b) { b[3] = 'x'; }, false, false, false},
        {"reference count past the file", nullptr, patch32(6, 0xFFFFFFFFu), false, false, false},
        {"reference with an empty id", nullptr, patch32(10, 0), false, false, false},
        {"index past the vertices", [](mw::Model& m) { m.meshes[0].parts[0].indices[2] = 4; }, nullptr, true,
         false, true},
        {"attribute of no components", [](mw::Model& m) { m.meshes[1].attributes[1].size = 0; }, nullptr, true,
         false, true},
        {"attribute of 1000 components", [](mw::Model& m) { m.meshes[1].attributes[1].size = 1000; }, nullptr,
         true, false, true},
        {"more vertices than 16-bit indices reach",
         [](mw::Model& m) { m.meshes[0].vertices.resize(5 * 65537, 0.5f); }, nullptr, true, false, true},
        {"part without a mesh part id", [](mw::Model& m) { m.nodes[1].parts[0].meshPartId.clear(); }, nullptr,
         true, true, false},
        {"nodes nested deeper than any model",
         [](mw::Model& m) {
             mw::Node deep;
             deep.id = "leaf";
             // Each round wraps the tree built so far in a new parent, which puts the leaf 300
             // levels below the top.
             for (int i = 0; i < 300; ++i) {
                 mw::Node parent;
                 parent.id = "n";
                 parent.children.push_back(deep);
                 deep = parent;
             }
             m.nodes.push_back(deep);
         },
         nullptr, true, true, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh model, so that no damage carries over into the next one.
        mw::Model model = mw::twoMeshes();
        if (c.change) c.change(model);
        std::string bytes = mw::writeC3b(model);
        if (c.corrupt) c.corrupt(bytes);
        auto loaded = loadAll(write("hostile.c3b", bytes));
        EXPECT_EQ(loaded->loaded, c.loads) << c.name;
        EXPECT_EQ(loaded->meshes, c.meshes) << c.name;
        EXPECT_EQ(loaded->nodes, c.nodes) << c.name;
        // A refused section must come back empty, even if the fault shows up only in its second
        // mesh or node.
        if (!c.meshes) EXPECT_TRUE(loaded->meshDatas.meshDatas.empty()) << c.name;
        if (!c.nodes) EXPECT_TRUE(loaded->nodeDatas.nodes.empty() && loaded->nodeDatas.skeleton.empty()) << c.name;
    }
}

TEST_F(Bundle3DTest, TextLayoutsAndHostileText) {
    struct Case {
        const char* name;
        std::string text;
        bool loads, meshes, materials, nodes;
    };
    // A position alone makes a vertex of three numbers, so the short lists in the cases are easy
    // to count.
    const std::string attributes =
        R"("attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}])";
    // Builds a file in the newer layout, with a version string and the keys "meshes" and "parts".
    // Materials and nodes are missing unless given as extra text, and a missing section counts as
    // a failure to read it.
    auto meshes = [&](const std::string& vertices, const std::string& indices, const std::string& extra = "") {
        return R"({"version":"0.3","meshes":[{)" + attributes + R"(,"vertices":)" + vertices +
               R"(,"parts":[{"id":"p","indices":)" + indices + "}]}]" + extra + "}";
    };
    // Builds the older layout, with the version as two numbers and the data in a "body". It has no
    // node section, yet nodes are expected to load, because the loader makes them up for such
    // files.
    auto oldMesh = [&](const std::string& body) {
        return R"({"version":[1,2],"mesh":[{)" + attributes + R"(,"body":[)" + body + R"(]}],"material":[]})";
    };
    // Six numbers make two vertices, so index 2 is already out of range. Index 65537 would turn
    // into 1 if cut to 16 bits and then look valid, so it has to be checked before it is narrowed.
    // The huge vertexsize must be refused without reserving room for it, and the 100000 open
    // brackets without following them down one by one.
    const Case cases[] = {
        {"good meshes, no materials or nodes", meshes("[0,0,0,1,1,1]", "[0,1,1]"), true, true, false, false},
        {"index past the vertices", meshes("[0,0,0,1,1,1]", "[0,1,2]"), true, false, false, false},
        {"index past 16 bits", meshes("[0,0,0,1,1,1]", "[65537]"), true, false, false, false},
        {"vertex that is not a number", meshes(R"([0,0,"x"])", "[0]"), true, false, false, false},
        {"good nodes", meshes("[0,0,0]", "[0]", R"(,"materials":[],"nodes":[{"id":"n","transform":[1]}])"), true,
         true, true, true},
        {"matrix of 17 numbers",
         meshes("[0,0,0]", "[0]", R"(,"nodes":[{"id":"n","transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,7]}])"), true,
         true, false, false},
        {"part with an empty material id",
         meshes("[0,0,0]", "[0]", R"(,"nodes":[{"id":"n","parts":[{"meshpartid":"p","materialid":""}]}])"), true,
         true, false, false},
        {"bone without its node",
         meshes("[0,0,0]", "[0]",
                R"(,"nodes":[{"id":"n","parts":[{"meshpartid":"p","materialid":"m","bones":[{}]}]}])"),
         true, true, false, false},
        {"old mesh body", oldMesh(R"({"vertexsize":6,"vertices":[1,2,3],"indexnum":3,"indices":[1]})"), true, true,
         true, true},
        {"old mesh: more vertices than vertexsize",
         oldMesh(R"({"vertexsize":3,"vertices":[1,2,3,4],"indexnum":1,"indices":[0]})"), true, false, true, true},
        {"old mesh: more indices than indexnum",
         oldMesh(R"({"vertexsize":3,"vertices":[1,2,3],"indexnum":1,"indices":[0,0]})"), true, false, true, true},
        {"old mesh: vertexsize past the file",
         oldMesh(R"({"vertexsize":4000000000,"vertices":[],"indexnum":0,"indices":[]})"), true, false, true, true},
        {"no version", R"({"meshes":[]})", false, false, false, false},
        {"not JSON", "{\"version\":\"0.3\",", false, false, false, false},
        {"nested past any model", "{\"version\":\"0.3\",\"x\":" + std::string(100000, '[') , false, false, false,
         false},
    };
    for (const Case& c : cases) {
        auto loaded = loadAll(write("model.c3t", c.text));
        EXPECT_EQ(loaded->loaded, c.loads) << c.name;
        EXPECT_EQ(loaded->meshes, c.meshes) << c.name;
        EXPECT_EQ(loaded->materials, c.materials) << c.name;
        EXPECT_EQ(loaded->nodes, c.nodes) << c.name;
        if (!c.meshes) EXPECT_TRUE(loaded->meshDatas.meshDatas.empty()) << c.name;
    }

    // A vertexsize of 6 with three numbers given means two vertices, the second one all zeros.
    // That is why index 1 is allowed here, although the listed numbers cover only vertex 0.
    auto old = loadAll(write("old.c3t", oldMesh(R"({"vertexsize":6,"vertices":[1,2,3],"indexnum":3,"indices":[1]})")));
    ASSERT_TRUE(old->meshes);
    const MeshData& mesh = *old->meshDatas.meshDatas[0];
    EXPECT_EQ(mesh.vertices, (std::vector<float>{1, 2, 3, 0, 0, 0}));   // zero-filled to vertexsize
    EXPECT_EQ(mesh.partIndices[0], (MeshData::IndexArray{1, 0, 0}));    // zero-filled to indexnum
    // A material section that is present but empty reads as a success with no materials.
    EXPECT_TRUE(old->materialDatas.materials.empty());
}

}  // namespace
}  // namespace bolt
