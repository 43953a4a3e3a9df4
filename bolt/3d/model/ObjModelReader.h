#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bolt {

// Reads Wavefront OBJ geometry and the MTL material files it names: a subset of the keys (v, vt,
// vn, f, g, o, usemtl, mtllib; newmtl, the colours, scalars and map_K* textures), the rest ignored.
// Faces are fanned into triangles and corners with the same indices share one output vertex.
class ObjModelReader {
public:
    // More distinct corners than this cannot be named by 16-bit indices: such a file is refused.
    static constexpr size_t kMaxVertices = 65536;

    struct VertexRef {
        int32_t position = -1;
        int32_t texCoord = -1;
        int32_t normal = -1;
    };

    struct Material {
        std::string name;
        float ambient[3] = {0, 0, 0};
        float diffuse[3] = {0, 0, 0};
        float specular[3] = {0, 0, 0};
        float transmittance[3] = {0, 0, 0};
        float emission[3] = {0, 0, 0};
        float shininess = 1.0f;
        float ior = 1.0f;
        float dissolve = 1.0f;  // d or Tr
        int32_t illum = 0;
        std::string ambientTexname;
        std::string diffuseTexname;
        std::string specularTexname;
        std::string highlightTexname;  // map_Ns
        std::map<std::string, std::string> unknownParameter;

        // Back to the defaults; ior keeps its value (only Ni sets it).
        void reset();
    };

    struct Shape {
        std::string name;
        Material material;
        std::vector<uint16_t> indices;  // three per triangle
    };

    // One file: all shapes index the same output vertex lists.
    struct Shapes {
        std::vector<float> positions;  // three per output vertex
        std::vector<float> normals;    // three per output vertex with a normal
        std::vector<float> texcoords;  // two per output vertex with a texture coordinate
        std::vector<Shape> shapes;

        void reset();
    };

    // Empty text on success. A file that cannot be read (or is empty) gives "Cannot open file [..]";
    // a file past the 16-bit vertex limit, or whose faces name vertices it does not hold, an error too.
    static std::string readObjFile(Shapes& shapes, const char* filename, const char* mtlBasePath);
    // A missing MTL file reads as an empty map and no error: the shapes keep plain materials.
    static std::string readMtlFile(std::map<std::string, Material>& materials, const char* filename,
                                   const char* basePath);
};

}  // namespace bolt
