/*
 * Checks how OBJ text becomes indexed triangles, first as the shapes that ObjModelReader fills in
 * and then as the mesh, material and node data that Bundle3D::loadObj makes. The tests write small
 * models to a folder, read them back through the fixture and compare the lists with values worked
 * out by hand. An empty string from the reader means success, and any other text is an error that
 * must leave the output empty. Positions, normals and texture coordinates are flat float lists
 * shared by the shapes of a file, and each shape holds its own 16-bit indices into them.
 */
#include "bolt/3d/model/ObjModelReader.h"

#include <gtest/gtest.h>

#include "bolt/3d/model/Bundle3D.h"
#include "tests/3d/model/ModelFileFixture.h"

namespace bolt {
namespace {

// Material libraries named by mtllib are looked up in dir(), so a test has to write its MTL file
// before it calls read().
class ObjModelReaderTest : public model_test::ModelFileTest {
protected:
    std::string read(const std::string& obj, ObjModelReader::Shapes& shapes) {
        return ObjModelReader::readObjFile(shapes, write("model.obj", obj).c_str(), dir().c_str());
    }
};

// The corners of a unit square, in order around its edge. OBJ counts them 1 to 4, while the
// expected indices below count from 0.
const char* const kFourVertices = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

TEST_F(ObjModelReaderTest, FacesAreFannedIntoTriangles) {
    struct Case {
        const char* name;
        std::string faces;
        std::vector<uint16_t> indices;
        size_t vertices;
    };
    // Output vertices are numbered by first use, not by their place in the file. In the shared
    // case, "f 1 2 3" makes vertices 0, 1 and 2; "f 3 2 4" then finds 3 and 2 again as 2 and 1 and
    // adds only vertex 3. A face of n corners becomes n - 2 triangles around its first corner, so
    // 1 2 3 4 gives 0 1 2 and 0 2 3.
    const Case cases[] = {
        {"quad", "f 1 2 3 4\n", {0, 1, 2, 0, 2, 3}, 4},
        {"negative indices count back", "f -1 -2 -3\n", {0, 1, 2}, 3},
        {"index 0 is the first vertex", "f 0 2 3\n", {0, 1, 2}, 3},
        {"shared corners share a vertex", "f 1 2 3\nf 3 2 4\n", {0, 1, 2, 2, 1, 3}, 4},
        {"faces of two corners add nothing", "f 1 2\nf 1 2 3\n", {0, 1, 2}, 3},
        {"carriage returns and tabs", "f\t1 2 3\t4 \r\n", {0, 1, 2, 0, 2, 3}, 4},
    };
    for (const Case& c : cases) {
        ObjModelReader::Shapes shapes;
        ASSERT_EQ(read(kFourVertices + c.faces, shapes), "") << c.name;
        ASSERT_EQ(shapes.shapes.size(), 1u) << c.name;
        EXPECT_EQ(shapes.shapes[0].name, "") << c.name;
        EXPECT_EQ(shapes.shapes[0].indices, c.indices) << c.name;
        // Three floats per distinct vertex: the quad has six indices but only 4 * 3 = 12 floats.
        EXPECT_EQ(shapes.positions.size(), 3 * c.vertices) << c.name;
    }
    // -1, -2, -3 after four v lines name the zero-based vertices 3, 2, 1.
    ObjModelReader::Shapes shapes;
    // The index list alone can't show which positions were picked, since any three new corners
    // give 0, 1, 2. The first stored position settles it: -1 means 4 - 1 = 3, the vertex (0, 1,
    // 0).
    ASSERT_EQ(read(std::string(kFourVertices) + "f -1 -2 -3\n", shapes), "");
    EXPECT_EQ(std::vector<float>(shapes.positions.begin(), shapes.positions.begin() + 3),
              (std::vector<float>{0, 1, 0}));
}

TEST_F(ObjModelReaderTest, CornerForms) {
    ObjModelReader::Shapes shapes;
    const std::string obj = std::string(kFourVertices) +
                            "vt 0.25 0.5\nvn 0 0 1\n"
                            "f 1/1/1 2/1/1 3/1/1\n";
    ASSERT_EQ(read(obj, shapes), "");
    // The single vn line is repeated for each vertex that uses it, so that normals run parallel to
    // positions: 3 vertices * 3 floats = 9.
    EXPECT_EQ(shapes.normals.size(), 9u);
    EXPECT_EQ(shapes.texcoords, (std::vector<float>{0.25f, 0.5f, 0.25f, 0.5f, 0.25f, 0.5f}));

    // The same shapes object is read into again on purpose. Old contents must be replaced:
    // appending would give 18 normals and leave the earlier texture coordinates behind.
    ASSERT_EQ(read(std::string(kFourVertices) + "vn 0 0 1\nf 1//1 2//1 3//1\n", shapes), "");
    EXPECT_EQ(shapes.normals.size(), 9u);
    EXPECT_TRUE(shapes.texcoords.empty());
}

TEST_F(ObjModelReaderTest, GroupsNamesAndMaterials) {
    // The first map_Kd line ends in a carriage return, which must not end up in the texture name.
    // The second "red" has another colour and no texture, so it's easy to tell which of the two
    // was used.
    write("m.mtl",
          "newmtl red\nKd 1 0 0\nmap_Kd red.png\r\n"
          "newmtl blue\nKd 0 0 1\nNs 20\nmap_Kd  blue.png\nsharpness 60\n"
          "newmtl red\nKd 0 1 0\n");
    // Three shapes come out of this: g and o both close the shape before them, and a g without a
    // name gives an unnamed one. "usemtl nothing" names no known material and is overruled by
    // "usemtl blue" before any face is read.
    const std::string obj = std::string("mtllib m.mtl\n") + kFourVertices +
                            "g first\nusemtl nothing\nusemtl blue\nf 1 2 3\n"
                            "g \nusemtl red\nf 1 3 4\n"
                            "o last\nf 2 3 4\n";
    ObjModelReader::Shapes shapes;
    ASSERT_EQ(read(obj, shapes), "");
    ASSERT_EQ(shapes.shapes.size(), 3u);
    EXPECT_EQ(shapes.shapes[0].name, "first");
    EXPECT_EQ(shapes.shapes[0].material.name, "blue");
    EXPECT_EQ(shapes.shapes[0].material.shininess, 20.0f);
    EXPECT_EQ(shapes.shapes[0].material.diffuseTexname, " blue.png");  // one separator is dropped
    EXPECT_EQ(shapes.shapes[0].material.unknownParameter.at("sharpness"), "60");
    EXPECT_EQ(shapes.shapes[1].name, "");
    EXPECT_EQ(shapes.shapes[1].material.diffuse[0], 1.0f);  // the first "red" is kept
    EXPECT_EQ(shapes.shapes[1].material.diffuseTexname, "red.png");
    EXPECT_EQ(shapes.shapes[2].name, "last");

    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    ASSERT_TRUE(Bundle3D::loadObj(meshes, materials, nodes, write("model.obj", obj)));
    // The shapes become parts of one mesh rather than separate meshes, and part ids are the shape
    // numbers as text.
    ASSERT_EQ(meshes.meshDatas.size(), 1u);
    EXPECT_EQ(meshes.meshDatas[0]->partIds, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(meshes.meshDatas[0]->attributes.size(), 1u);  // positions only
    // Materials follow the shapes, not the newmtl blocks: entry 2 is the material of "last" and
    // has red.png, though the third block in the MTL file has no texture.
    ASSERT_EQ(materials.materials.size(), 3u);
    EXPECT_EQ(materials.materials[1].id, "1");
    EXPECT_EQ(materials.materials[1].textures[0].filename, dir() + "red.png");
    EXPECT_EQ(materials.materials[2].textures[0].filename, dir() + "red.png");  // o keeps the material
    // There is one node per shape, and it takes the shape's name as its id.
    ASSERT_EQ(nodes.nodes.size(), 3u);
    EXPECT_EQ(nodes.nodes[2]->id, "last");
}

TEST_F(ObjModelReaderTest, PositionsAndTextureCoordinatesInterleave) {
    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    const std::string obj = std::string(kFourVertices) + "vt 0.5 1\nf 1/1 2/1 3/1\n";
    ASSERT_TRUE(Bundle3D::loadObj(meshes, materials, nodes, write("model.obj", obj)));
    const MeshData& mesh = *meshes.meshDatas[0];
    // Three position floats and two texture floats make 5 * 4 = 20 bytes.
    EXPECT_EQ(mesh.getPerVertexSizeInBytes(), 20);
    EXPECT_EQ(mesh.attributes[1].vertexAttrib, 2);
    // Each row of five is x, y, z, u, v, and v is kept as written in the file.
    EXPECT_EQ(mesh.vertices, (std::vector<float>{0, 0, 0, 0.5f, 1, 1, 0, 0, 0.5f, 1, 1, 1, 0, 0.5f, 1}));
    EXPECT_EQ(mesh.partBoxes[0]._max.x, 1.0f);
}

// What cannot be a model is refused, not read as an empty one or past its lists.
TEST_F(ObjModelReaderTest, UnreadableAndHostileFilesAreRefused) {
    // Face i uses positions i, i + 1 and i + 2, so 65537 faces touch all 65539 positions. 16-bit
    // indices reach only 65536 vertices, 0 to 65535.
    std::string tooMany;
    for (int i = 0; i < 65537 + 2; ++i) tooMany += "v " + std::to_string(i) + " 0 0\n";
    for (int i = 1; i <= 65537; ++i) tooMany += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " +
                                                std::to_string(i + 2) + "\n";
    // The index cases miss by one: with four v lines, 5 is one past the end and -5 gives 4 - 5 =
    // -1. A face whose corners differ in having normals is refused because the normals could no
    // longer run parallel to the positions.
    const struct {
        const char* name;
        std::string obj;
    } cases[] = {
        {"empty file", ""},
        {"position past the v lines", std::string(kFourVertices) + "f 1 2 5\n"},
        {"negative index before the first", std::string(kFourVertices) + "f -5 1 2\n"},
        {"normal past the vn lines", std::string(kFourVertices) + "vn 0 0 1\nf 1//1 2//2 3//1\n"},
        {"some corners with normals, some without", std::string(kFourVertices) + "vn 0 0 1\nf 1//1 2//1 3\n"},
        {"more vertices than 16-bit indices reach", tooMany},
    };
    for (const auto& c : cases) {
        ObjModelReader::Shapes shapes;
        EXPECT_NE(read(c.obj, shapes), "") << c.name;
        // A failed read must not hand back the part it had parsed before the error.
        EXPECT_TRUE(shapes.shapes.empty() && shapes.positions.empty()) << c.name;
        MeshDatas meshes;
        MaterialDatas materials;
        NodeDatas nodes;
        EXPECT_FALSE(Bundle3D::loadObj(meshes, materials, nodes, write("model.obj", c.obj))) << c.name;
        EXPECT_TRUE(meshes.meshDatas.empty()) << c.name;
    }
    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    EXPECT_FALSE(Bundle3D::loadObj(meshes, materials, nodes, dir() + "missing.obj"));
}

TEST_F(ObjModelReaderTest, LongLineEndsTheReading) {
    // The text "v 1 2 3" has 7 characters, so the padding brings the line to 9000 before its
    // newline. Without the padding it would be an ordinary vertex line.
    const std::string line = "v 1 2 3" + std::string(9000 - 7, ' ') + "\n";
    ObjModelReader::Shapes shapes;
    // A missing MTL file leaves the materials plain.
    ASSERT_EQ(read(std::string("mtllib none.mtl\n") + kFourVertices + "f 1 2 3\n" + line + "g next\nf 1 2 4\n",
                   shapes),
              "");
    // Reading stops at the long line without an error: what came before is kept, and "g next" with
    // its face is never seen.
    ASSERT_EQ(shapes.shapes.size(), 1u);
    EXPECT_EQ(shapes.shapes[0].indices.size(), 3u);
    EXPECT_EQ(shapes.shapes[0].material.diffuseTexname, "");
}

}  // namespace
}  // namespace bolt
