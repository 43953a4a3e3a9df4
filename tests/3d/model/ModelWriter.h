/*
 * Turns a Model, a tree of plain values, into file contents held in a string; nothing here touches
 * the disk. Each writer walks the tree from top to bottom and appends as it goes, except that the
 * binary writer first builds every section apart, because its table of offsets comes before the
 * data. Nodes, materials, mesh parts and bones refer to each other by id strings, which the
 * writers copy without looking them up. A model may therefore hold dangling ids or indices out of
 * range, and the file will hold them too.
 */
#pragma once

// Writes model files from a plain description: the binary (.c3b) and text (.c3t) model formats
// and Wavefront OBJ/MTL text. Header-only and free of engine types, so tests, the fuzz seeds and
// the fixture tool (tools/model-write) share it. Three ready models: texturedCube(), skinnedArm()
// and twoMeshes().
//
//   model_writer::Model cube = model_writer::texturedCube();
//   std::string bytes = model_writer::writeC3b(cube);       // newest layout, version 0.6
//   std::string text = model_writer::writeC3t(cube);        // "meshes"/"nodes" layout
//   std::string obj = model_writer::writeObj(cube, "cube.mtl"), mtl = model_writer::writeMtl(cube);

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace model_writer {

using Matrix = std::array<float, 16>;  // column-major, the translation in 12..14

inline Matrix identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}
inline Matrix translation(float x, float y, float z) {
    Matrix m = identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// The size counts floats. Attributes lie in a vertex in list order, so the offset of one is the
// sum of the sizes before it.
struct Attribute {
    int size;
    std::string type;  // "GL_FLOAT"
    std::string slot;  // "VERTEX_ATTRIB_POSITION", ...
};

// Three indices make a triangle. They count vertices, not floats, within the mesh that owns the
// part.
struct Part {
    std::string id;
    std::vector<uint16_t> indices;
};

struct Mesh {
    std::vector<Attribute> attributes;
    std::vector<float> vertices;
    std::vector<Part> parts;

    // The result is in floats, not bytes: position, normal and texture coordinate give 3 + 3 + 2 =
    // 8.
    int stride() const {
        int floats = 0;
        for (const Attribute& a : attributes) floats += a.size;
        return floats;
    }
    // min x, y, z, max x, y, z of the first three floats of the vertices the part names.
    std::array<float, 6> box(const Part& part) const {
        // The start values are inside out so that the first vertex replaces both ends. A part with
        // no usable index returns them unchanged, with the minimum above the maximum.
        std::array<float, 6> b = {99999, 99999, 99999, -99999, -99999, -99999};
        const size_t floats = static_cast<size_t>(stride());
        for (uint16_t index : part.indices) {
            // The whole vertex must fit, not just its position. With 8 floats per vertex and 192
            // floats, index 23 ends at exactly 192 and counts, while 24 is left out. A stride
            // below 3 has no x, y, z to read.
            if (floats < 3 || floats * index + floats > vertices.size()) continue;  // hostile fixtures
            for (int k = 0; k < 3; ++k) {
                const float v = vertices[floats * index + k];
                if (v < b[k]) b[k] = v;
                if (v > b[3 + k]) b[3 + k] = v;
            }
        }
        return b;
    }
};

struct Texture {
    std::string id;
    std::string filename;
    std::string usage = "DIFFUSE";
    std::string wrapU = "REPEAT";
    std::string wrapV = "REPEAT";
};

struct Material {
    std::string id;
    std::vector<Texture> textures;
};

// The name is the id of the node that moves the bone. The matrix undoes that node's rest
// placement, as the values in skinnedArm() show.
struct Bone {
    std::string name;
    Matrix inverseBindPose;
};

// The order of the bones matters: the blend indices in the vertices are positions in this list.
struct NodePart {
    std::string meshPartId;
    std::string materialId;
    std::vector<Bone> bones;
};

// Children are held by value, so a child must be complete before it is copied into its parent;
// later changes to the original don't reach the tree.
struct Node {
    std::string id;
    bool skeleton = false;
    Matrix transform = identity();
    std::vector<NodePart> parts;
    std::vector<Node> children;
};

// The three flags say which channels the key really has. Layouts without flags write all the
// values regardless, so the defaults are neutral: no rotation (x, y, z, w), scale 1 and no
// movement.
struct Keyframe {
    float time = 0;
    bool hasRotation = false, hasScale = false, hasTranslation = false;
    std::array<float, 4> rotation = {0, 0, 0, 1};
    std::array<float, 3> scale = {1, 1, 1};
    std::array<float, 3> translation = {0, 0, 0};
};

struct Track {
    std::string boneId;
    std::vector<Keyframe> keyframes;
};

struct Animation {
    std::string id;
    float length = 0;
    std::vector<Track> tracks;
};

// The skin of old files, from which their node tree is built.
struct Skin {
    std::vector<Bone> bones;  // skin bones with their inverse bind poses
    // One edge of the bone tree, naming both ends by bone name, with the child's placement
    // relative to the parent.
    struct Link {
        std::string child, parent;
        Matrix origin;
    };
    std::string rootName;
    Matrix rootOrigin = identity();
    std::vector<Link> links;
};

struct Model {
    std::vector<Mesh> meshes;
    std::vector<Material> materials;
    std::vector<Node> nodes;
    std::vector<Animation> animations;
    // Only writeC3b() looks at this flag and the skin; the text and OBJ writers leave both out.
    bool hasSkin = false;
    Skin skin;
};

// ---- binary ----

namespace detail {

// Appends values back to back, without padding, in the byte order of the machine that runs it. On
// a little-endian machine u32(3) gives 3, 0, 0, 0.
struct Bytes {
    std::string out;
    void u8(uint8_t v) { out.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }
    void u32(uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
    void f32(float v) { out.append(reinterpret_cast<const char*>(&v), 4); }
    // The length goes first and no terminator follows, so a string may hold zero bytes.
    void str(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        out += s;
    }
    void mat(const Matrix& m) {
        for (float v : m) f32(v);
    }
};

inline bool oneOf(const std::string& v, std::initializer_list<const char*> list) {
    for (const char* s : list)
        if (v == s) return true;
    return false;
}

// Writes the node, its parts and then its children, depth first. Each list is preceded by its
// count, which is all that marks where the list ends.
inline void writeNode(Bytes& b, const Node& node) {
    b.str(node.id);
    b.u8(node.skeleton ? 1 : 0);
    b.mat(node.transform);
    b.u32(static_cast<uint32_t>(node.parts.size()));
    for (const NodePart& part : node.parts) {
        b.str(part.meshPartId);
        b.str(part.materialId);
        b.u32(static_cast<uint32_t>(part.bones.size()));
        for (const Bone& bone : part.bones) {
            b.str(bone.name);
            b.mat(bone.inverseBindPose);
        }
        // The zero has to be written even though no entries follow; without it the next field
        // would be taken for this count.
        b.u32(0);  // uv mappings
    }
    b.u32(static_cast<uint32_t>(node.children.size()));
    for (const Node& child : node.children) writeNode(b, child);
}

// With flags, each key has a byte saying which channels follow, and absent ones take no space.
// Without flags, each key is its time and all ten channel floats, 44 bytes in total.
inline void writeAnimation(Bytes& b, const Animation& animation, bool flags) {
    b.str(animation.id);
    b.f32(animation.length);
    b.u32(static_cast<uint32_t>(animation.tracks.size()));
    for (const Track& track : animation.tracks) {
        b.str(track.boneId);
        b.u32(static_cast<uint32_t>(track.keyframes.size()));
        for (const Keyframe& k : track.keyframes) {
            b.f32(k.time);
            // The channels below must follow in the order rotation, scale, translation. A key with
            // rotation and translation gets 1 | 4 = 5 and then 4 + 3 = 7 floats.
            if (flags) b.u8((k.hasRotation ? 1 : 0) | (k.hasScale ? 2 : 0) | (k.hasTranslation ? 4 : 0));
            if (!flags || k.hasRotation)
                for (float v : k.rotation) b.f32(v);
            if (!flags || k.hasScale)
                for (float v : k.scale) b.f32(v);
            if (!flags || k.hasTranslation)
                for (float v : k.translation) b.f32(v);
        }
    }
}

}  // namespace detail

// The mesh section is always written in the layout of versions 0.3 and later; the version decides
// where part boxes live and how animations are stored and found.
inline std::string writeC3b(const Model& model, uint8_t major = 0, uint8_t minor = 6) {
    using detail::Bytes;
    char versionText[16];
    std::snprintf(versionText, sizeof versionText, "%d.%d", major, minor);
    const std::string version = versionText;
    // Both lists name exceptions, so a version found in neither, such as 0.6 or an unknown one,
    // gets boxes and a section per animation. Versions 0.1 and 0.2 are only in the second list:
    // they get boxes but share one animation section.
    const bool boxesInFile = !detail::oneOf(version, {"0.3", "0.4", "0.5"});
    const bool oneAnimationPerSection = !detail::oneOf(version, {"0.1", "0.2", "0.3", "0.4"});

    // A section is kept whole until all are built, since the offsets in the table depend on the
    // size of every section before it.
    struct Section {
        std::string id;
        uint32_t type;
        std::string bytes;
    };
    std::vector<Section> sections;

    Bytes meshes;
    meshes.u32(static_cast<uint32_t>(model.meshes.size()));
    for (const Mesh& mesh : model.meshes) {
        meshes.u32(static_cast<uint32_t>(mesh.attributes.size()));
        for (const Attribute& a : mesh.attributes) {
            meshes.u32(static_cast<uint32_t>(a.size));
            meshes.str(a.type);
            meshes.str(a.slot);
        }
        // This counts floats, not vertices: the textured cube has 24 vertices of 8 floats and
        // writes 192.
        meshes.u32(static_cast<uint32_t>(mesh.vertices.size()));
        for (float v : mesh.vertices) meshes.f32(v);
        meshes.u32(static_cast<uint32_t>(mesh.parts.size()));
        for (const Part& part : mesh.parts) {
            meshes.str(part.id);
            meshes.u32(static_cast<uint32_t>(part.indices.size()));
            for (uint16_t i : part.indices) meshes.u16(i);
            // The box comes straight after the indices of its own part, six floats with the
            // minimum first.
            if (boxesInFile)
                for (float v : mesh.box(part)) meshes.f32(v);
        }
    }
    sections.push_back({"meshes", 34, meshes.out});

    Bytes materials;
    materials.u32(static_cast<uint32_t>(model.materials.size()));
    for (const Material& material : model.materials) {
        materials.str(material.id);
        // Every material gets the same 14 values, twelve ones and then two zeros; Material has no
        // fields for them.
        for (int i = 0; i < 14; ++i) materials.f32(i < 12 ? 1.0f : 0.0f);  // colours, opacity, shininess
        materials.u32(static_cast<uint32_t>(material.textures.size()));
        for (const Texture& t : material.textures) {
            materials.str(t.id);
            materials.str(t.filename);
            for (float v : {0.0f, 0.0f, 1.0f, 1.0f}) materials.f32(v);  // uv offset and scale
            materials.str(t.usage);
            materials.str(t.wrapU);
            materials.str(t.wrapV);
        }
    }
    sections.push_back({"materials", 16, materials.out});

    Bytes nodes;
    // Only the root nodes are counted here; the nodes below them are counted inside their parents.
    nodes.u32(static_cast<uint32_t>(model.nodes.size()));
    for (const Node& node : model.nodes) detail::writeNode(nodes, node);
    sections.push_back({"nodes", 2, nodes.out});

    // The section depends on the flag alone and not on the version, so a new-layout file can carry
    // a skin as well.
    if (model.hasSkin) {
        Bytes skin;
        skin.str("skin");
        skin.mat(identity());
        skin.u32(static_cast<uint32_t>(model.skin.bones.size()));
        // The bones with their inverse bind poses come first, then the root, then the links that
        // hang the other bones below it.
        for (const Bone& bone : model.skin.bones) {
            skin.str(bone.name);
            skin.mat(bone.inverseBindPose);
        }
        skin.str(model.skin.rootName);
        skin.mat(model.skin.rootOrigin);
        skin.u32(static_cast<uint32_t>(model.skin.links.size()));
        for (const Skin::Link& link : model.skin.links) {
            skin.str(link.child);
            skin.str(link.parent);
            skin.mat(link.origin);
        }
        sections.push_back({"skin", 36, skin.out});
    }

    if (oneAnimationPerSection) {
        for (const Animation& animation : model.animations) {
            Bytes bytes;
            detail::writeAnimation(bytes, animation, true);
            // The id of the animation becomes part of the section name, so "wave" is stored as
            // "waveanimation" and each animation can be found from the table.
            sections.push_back({animation.id + "animation", 3, bytes.out});
        }
    } else if (!model.animations.empty()) {
        // 0.3 and 0.4 count their animations; 0.1 and 0.2 hold exactly one.
        const bool counted = version == "0.3" || version == "0.4";
        Bytes bytes;
        if (counted) bytes.u32(static_cast<uint32_t>(model.animations.size()));
        // Without a count only the first animation is written and any others are dropped; the
        // check for an empty list above makes that first one exist. Of the versions that come
        // here, only 0.4 has the flag byte in its keys.
        for (size_t i = 0; i < (counted ? model.animations.size() : 1); ++i)
            detail::writeAnimation(bytes, model.animations[i], version == "0.4");
        sections.push_back({"animations", 3, bytes.out});
    }

    // The data starts after the header (mark, two version bytes, section count) and the whole
    // table, whose entries are a length, the name, a type and an offset. The textured cube has
    // three sections with names of 6, 9 and 5 characters, so its first offset is 10 + 18 + 21 + 17
    // = 66.
    uint32_t offset = 4 + 2 + 4;
    for (const Section& s : sections) offset += 4 + static_cast<uint32_t>(s.id.size()) + 8;
    Bytes file;
    // The explicit length keeps the zero byte, which a plain C string append would drop.
    file.out.append("C3B\0", 4);
    file.u8(major);
    file.u8(minor);
    file.u32(static_cast<uint32_t>(sections.size()));
    for (const Section& s : sections) {
        file.str(s.id);
        file.u32(s.type);
        // The offset counts from the start of the file and then grows by the size of this section,
        // so it is right only if the data below follows in the same order as the table.
        file.u32(offset);
        offset += static_cast<uint32_t>(s.bytes.size());
    }
    for (const Section& s : sections) file.out += s.bytes;
    return file.out;
}

// ---- text ----

namespace detail {

inline std::string number(float v) {
    char text[32];
    // Nine significant digits are enough to read back exactly the same float.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}
// Nothing is escaped, so the text must not contain quotes, backslashes or control characters if
// the result is to be valid JSON.
inline std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}
template <typename Range>
std::string numbers(const Range& values) {
    std::string out = "[";
    // A length above 1 means that something already follows the bracket, so a comma is due.
    // Indices pass through float as well, which holds every 16-bit integer exactly.
    for (auto v : values) out += (out.size() > 1 ? "," : "") + number(static_cast<float>(v));
    return out + "]";
}

// The skeleton key is written for root nodes only. In skinnedArm() that means bone0 shows it while
// bone1 and bone2, which are also marked, do not; the binary layout writes it for every node.
// Empty parts, bones and children are left out instead of written as empty lists.
inline std::string nodeJson(const Node& node, bool root) {
    std::string out = "{\"id\":" + quoted(node.id);
    if (root) out += std::string(",\"skeleton\":") + (node.skeleton ? "true" : "false");
    out += ",\"transform\":" + numbers(node.transform);
    if (!node.parts.empty()) {
        out += ",\"parts\":[";
        for (size_t i = 0; i < node.parts.size(); ++i) {
            const NodePart& part = node.parts[i];
            out += std::string(i ? "," : "") + "{\"meshpartid\":" + quoted(part.meshPartId) +
                   ",\"materialid\":" + quoted(part.materialId);
            if (!part.bones.empty()) {
                out += ",\"bones\":[";
                for (size_t b = 0; b < part.bones.size(); ++b)
                    out += std::string(b ? "," : "") + "{\"node\":" + quoted(part.bones[b].name) +
                           ",\"transform\":" + numbers(part.bones[b].inverseBindPose) + "}";
                out += "]";
            }
            out += "}";
        }
        out += "]";
    }
    if (!node.children.empty()) {
        out += ",\"children\":[";
        for (size_t i = 0; i < node.children.size(); ++i)
            out += std::string(i ? "," : "") + nodeJson(node.children[i], false);
        out += "]";
    }
    return out + "}";
}

}  // namespace detail

// The "meshes", "materials", "nodes" and "animations" layout of every version but 0.1, 0.2, 1.2.
inline std::string writeC3t(const Model& model, const std::string& version = "0.6") {
    using detail::number;
    using detail::numbers;
    using detail::quoted;
    // The version is only a label here: the layout below stays the same whatever is passed.
    std::string out = "{\"version\":" + quoted(version) + ",\"id\":\"\",\n\"meshes\":[";
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        const Mesh& mesh = model.meshes[m];
        out += std::string(m ? "," : "") + "{\"attributes\":[";
        for (size_t a = 0; a < mesh.attributes.size(); ++a)
            out += std::string(a ? "," : "") + "{\"size\":" + std::to_string(mesh.attributes[a].size) +
                   ",\"type\":" + quoted(mesh.attributes[a].type) +
                   ",\"attribute\":" + quoted(mesh.attributes[a].slot) + "}";
        // The vertices are one flat list of floats, and the box of each part is written for every
        // version, unlike in the binary layout.
        out += "],\n\"vertices\":" + numbers(mesh.vertices) + ",\n\"parts\":[";
        for (size_t p = 0; p < mesh.parts.size(); ++p)
            out += std::string(p ? "," : "") + "{\"id\":" + quoted(mesh.parts[p].id) + ",\"type\":\"TRIANGLES\"" +
                   ",\"indices\":" + numbers(mesh.parts[p].indices) + ",\"aabb\":" + numbers(mesh.box(mesh.parts[p])) +
                   "}";
        out += "]}";
    }
    out += "],\n\"materials\":[";
    for (size_t i = 0; i < model.materials.size(); ++i) {
        const Material& material = model.materials[i];
        // Materials carry just their id and textures here, without the colour values of the binary
        // form.
        out += std::string(i ? "," : "") + "{\"id\":" + quoted(material.id) + ",\"textures\":[";
        for (size_t t = 0; t < material.textures.size(); ++t) {
            const Texture& tex = material.textures[t];
            out += std::string(t ? "," : "") + "{\"id\":" + quoted(tex.id) + ",\"filename\":" + quoted(tex.filename) +
                   ",\"type\":" + quoted(tex.usage) + ",\"wrapModeU\":" + quoted(tex.wrapU) +
                   ",\"wrapModeV\":" + quoted(tex.wrapV) + "}";
        }
        out += "]}";
    }
    out += "],\n\"nodes\":[";
    for (size_t i = 0; i < model.nodes.size(); ++i)
        out += std::string(i ? "," : "") + detail::nodeJson(model.nodes[i], true);
    out += "],\n\"animations\":[";
    for (size_t i = 0; i < model.animations.size(); ++i) {
        const Animation& animation = model.animations[i];
        out += std::string(i ? "," : "") + "{\"id\":" + quoted(animation.id) + ",\"length\":" +
               number(animation.length) + ",\"bones\":[";
        for (size_t t = 0; t < animation.tracks.size(); ++t) {
            const Track& track = animation.tracks[t];
            out += std::string(t ? "," : "") + "{\"boneId\":" + quoted(track.boneId) + ",\"keyframes\":[";
            for (size_t k = 0; k < track.keyframes.size(); ++k) {
                const Keyframe& key = track.keyframes[k];
                out += std::string(k ? "," : "") + "{\"keytime\":" + number(key.time);
                // A missing channel has no key at all, which does the work of the flag byte in the
                // binary layout.
                if (key.hasRotation) out += ",\"rotation\":" + numbers(key.rotation);
                if (key.hasScale) out += ",\"scale\":" + numbers(key.scale);
                if (key.hasTranslation) out += ",\"translation\":" + numbers(key.translation);
                out += "}";
            }
            out += "]}";
        }
        out += "]}";
    }
    return out + "]}\n";
}

// ---- OBJ and MTL ----

// One OBJ group per mesh part, all parts of the first mesh, which must lay out position, then
// normal and/or texture coordinate. Every vertex is written as v (vn, vt) lines and each triangle
// as one face, so the reader's vertex sharing gives back the mesh's own vertex order as long as
// the part indices first name the vertices in increasing order.
inline std::string writeObj(const Model& model, const std::string& mtlName = "") {
    std::string out = "# written by the model fixture writer\n";
    if (!mtlName.empty()) out += "mtllib " + mtlName + "\n";
    // A model without meshes throws std::out_of_range here.
    const Mesh& mesh = model.meshes.at(0);
    const int stride = mesh.stride();
    // Offsets in floats within a vertex, with -1 for an attribute the mesh lacks. The cube gives 3
    // for the normal and 6 for the texture coordinate.
    int normalAt = -1, texAt = -1, at = 0;
    for (const Attribute& a : mesh.attributes) {
        if (a.slot == "VERTEX_ATTRIB_NORMAL") normalAt = at;
        if (a.slot == "VERTEX_ATTRIB_TEX_COORD") texAt = at;
        at += a.size;
    }
    // The division drops an incomplete last vertex. The mesh must have at least one attribute, or
    // the stride is zero.
    const size_t count = mesh.vertices.size() / static_cast<size_t>(stride);
    for (size_t i = 0; i < count; ++i) {
        const float* v = &mesh.vertices[i * static_cast<size_t>(stride)];
        out += "v " + detail::number(v[0]) + " " + detail::number(v[1]) + " " + detail::number(v[2]) + "\n";
        if (normalAt >= 0)
            out += "vn " + detail::number(v[normalAt]) + " " + detail::number(v[normalAt + 1]) + " " +
                   detail::number(v[normalAt + 2]) + "\n";
        if (texAt >= 0) out += "vt " + detail::number(v[texAt]) + " " + detail::number(v[texAt + 1]) + "\n";
    }
    for (size_t p = 0; p < mesh.parts.size(); ++p) {
        const Part& part = mesh.parts[p];
        out += "g " + part.id + "\n";
        // Parts and materials are paired by position, not through the nodes. A part beyond the
        // last material gets no usemtl line.
        if (p < model.materials.size()) out += "usemtl " + model.materials[p].id + "\n";
        // One or two indices left over at the end of a part are skipped.
        for (size_t t = 0; t + 2 < part.indices.size(); t += 3) {
            out += "f";
            for (size_t k = 0; k < 3; ++k) {
                // OBJ counts from 1. One number serves all three lists because each vertex wrote
                // one line to each list in use.
                const std::string i = std::to_string(part.indices[t + k] + 1);
                out += " " + i;
                // The first corner of the cube becomes 1/1/1. With a normal but no texture
                // coordinate it would be 1//1, where the empty middle field keeps the normal in
                // third place.
                if (texAt >= 0 || normalAt >= 0) out += "/" + (texAt >= 0 ? i : std::string());
                if (normalAt >= 0) out += "/" + i;
            }
            out += "\n";
        }
    }
    return out;
}

// One newmtl block per material, its diffuse texture as map_Kd.
inline std::string writeMtl(const Model& model) {
    std::string out;
    for (const Material& material : model.materials) {
        out += "newmtl " + material.id + "\nKa 0.2 0.2 0.2\nKd 0.8 0.8 0.8\nNs 10\nillum 2\n";
        for (const Texture& t : material.textures)
            if (t.usage == "DIFFUSE") out += "map_Kd " + t.filename + "\n";
    }
    return out;
}

// ---- the ready models ----

// A unit cube centred on the origin: 6 faces of 4 vertices (position, normal, texture coordinate),
// one part "cube_part" of 12 triangles, material "cube_mat" with the diffuse texture "cube.png",
// one node "cube".
inline Model texturedCube() {
    Mesh mesh;
    mesh.attributes = {{3, "GL_FLOAT", "VERTEX_ATTRIB_POSITION"},
                       {3, "GL_FLOAT", "VERTEX_ATTRIB_NORMAL"},
                       {2, "GL_FLOAT", "VERTEX_ATTRIB_TEX_COORD"}};
    // Per face: the axis of its normal and the normal's sign; the face spans the two other axes.
    const int faces[6][2] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}, {2, 1}, {2, -1}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Part part{"cube_part", {}};
    for (int f = 0; f < 6; ++f) {
        const int axis = faces[f][0], sign = faces[f][1];
        // Taking the axes in cyclic order makes u cross v point along the positive normal axis:
        // for axis 0 they are y and z.
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int c = 0; c < 4; ++c) {
            float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
            p[axis] = 0.5f * static_cast<float>(sign);
            n[axis] = static_cast<float>(sign);
            p[u] = uv[c][0] - 0.5f;
            // Mirroring v on the negative faces turns the winding round, so the triangles of all
            // six faces run counter-clockwise seen from outside.
            p[v] = (uv[c][1] - 0.5f) * static_cast<float>(sign);
            mesh.vertices.insert(mesh.vertices.end(), {p[0], p[1], p[2], n[0], n[1], n[2], uv[c][0], uv[c][1]});
        }
        // Faces don't share corners, since each needs its own normal. The last face starts at 20
        // and adds 20, 21, 22, 20, 22, 23, so vertices are first named in increasing order, as
        // writeObj() needs.
        const uint16_t b = static_cast<uint16_t>(4 * f);
        for (uint16_t i : {0, 1, 2, 0, 2, 3}) part.indices.push_back(static_cast<uint16_t>(b + i));
    }
    mesh.parts.push_back(part);

    Model model;
    model.meshes.push_back(mesh);
    model.materials.push_back({"cube_mat", {{"cube_tex", "cube.png", "DIFFUSE", "REPEAT", "REPEAT"}}});
    Node node;
    node.id = "cube";
    node.parts.push_back({"cube_part", "cube_mat", {}});
    model.nodes.push_back(node);
    return model;
}

// A box arm one unit long in y, deformed by three bones in a chain bone0 -> bone1 -> bone2, each a
// third of the arm above its parent. Vertices: position, blend weights, blend indices (each ring of
// four vertices follows one bone). One animation "wave" of length 1: bone1 turns about z, bone2
// moves and scales. The skin section is written too, for the old versions that build their nodes
// from it.
inline Model skinnedArm() {
    Mesh mesh;
    mesh.attributes = {{3, "GL_FLOAT", "VERTEX_ATTRIB_POSITION"},
                       {4, "GL_FLOAT", "VERTEX_ATTRIB_BLEND_WEIGHT"},
                       {4, "GL_FLOAT", "VERTEX_ATTRIB_BLEND_INDEX"}};
    const float corners[4][2] = {{-0.1f, -0.1f}, {0.1f, -0.1f}, {0.1f, 0.1f}, {-0.1f, 0.1f}};
    for (int ring = 0; ring < 4; ++ring) {
        // There are four rings but three bones, so the top ring follows bone 2 along with the ring
        // below it. All the weight sits in the first slot, and the other three indices have no
        // effect.
        const float bone = static_cast<float>(ring < 3 ? ring : 2);
        for (const auto& c : corners)
            mesh.vertices.insert(mesh.vertices.end(),
                                 {c[0], static_cast<float>(ring) / 3.0f, c[1], 1, 0, 0, 0, bone, 0, 0, 0});
    }
    Part part{"arm_part", {}};
    for (int ring = 0; ring < 3; ++ring) {
        for (int side = 0; side < 4; ++side) {
            const uint16_t a = static_cast<uint16_t>(4 * ring + side);
            // The remainder closes the ring: side 3 of ring 0 joins vertices 3 and 0 and gives the
            // triangles 3, 0, 4 and 3, 4, 7. The two ends of the arm stay open.
            const uint16_t b = static_cast<uint16_t>(4 * ring + (side + 1) % 4);
            for (uint16_t i : {a, b, static_cast<uint16_t>(b + 4), a, static_cast<uint16_t>(b + 4),
                               static_cast<uint16_t>(a + 4)})
                part.indices.push_back(i);
        }
    }
    mesh.parts.push_back(part);

    Model model;
    model.meshes.push_back(mesh);
    model.materials.push_back({"arm_mat", {{"arm_tex", "arm.png", "DIFFUSE", "CLAMP", "CLAMP"}}});

    const float third = 1.0f / 3.0f;
    // The chain is built from the tip down, because each node is copied into its parent's child
    // list.
    Node bone2{"bone2", true, translation(0, third, 0), {}, {}};
    Node bone1{"bone1", true, translation(0, third, 0), {}, {bone2}};
    Node bone0{"bone0", true, identity(), {}, {bone1}};
    model.nodes.push_back(bone0);
    Node arm;
    arm.id = "arm";
    // The bones stand at heights 0, 1/3 and 2/3, so each inverse bind pose moves down by the same
    // amount. Their order must match the blend indices 0, 1 and 2 in the vertices.
    arm.parts.push_back({"arm_part",
                         "arm_mat",
                         {{"bone0", identity()}, {"bone1", translation(0, -third, 0)}, {"bone2", translation(0, -2 * third, 0)}}});
    model.nodes.push_back(arm);

    Animation wave;
    wave.id = "wave";
    wave.length = 1.0f;
    Track turn{"bone1", {}};
    // The sine and cosine of 45 degrees, half the angle as quaternions need. The middle key is
    // thus a quarter turn about z, and the keys at 0 and 1 return to no rotation.
    const float half = std::sqrt(0.5f);
    for (int k = 0; k < 3; ++k) {
        Keyframe key;
        key.time = 0.5f * static_cast<float>(k);
        key.hasRotation = true;
        key.rotation = k == 1 ? std::array<float, 4>{0, 0, half, half} : std::array<float, 4>{0, 0, 0, 1};
        turn.keyframes.push_back(key);
    }
    Track move{"bone2", {}};
    for (int k = 0; k < 2; ++k) {
        Keyframe key;
        key.time = static_cast<float>(k);
        key.hasTranslation = true;
        // Starts at the node's own offset from its parent, so the first key matches the rest pose,
        // and ends 0.1 higher while the x scale goes from 1 to 2.
        key.translation = {0, third + 0.1f * static_cast<float>(k), 0};
        key.hasScale = true;
        key.scale = {1.0f + static_cast<float>(k), 1, 1};
        move.keyframes.push_back(key);
    }
    wave.tracks = {turn, move};
    model.animations.push_back(wave);

    model.hasSkin = true;
    model.skin.bones = arm.parts[0].bones;
    model.skin.rootName = "bone0";
    // Repeats the chain of the nodes above, so the two must be changed together if a bone moves.
    model.skin.links = {{"bone1", "bone0", translation(0, third, 0)}, {"bone2", "bone1", translation(0, third, 0)}};
    return model;
}

// Two meshes and two materials: a quad (position, texture coordinate) in material "red" and a
// triangle (position, colour) in material "blue", each drawn by its own node.
inline Model twoMeshes() {
    Mesh quad;
    quad.attributes = {{3, "GL_FLOAT", "VERTEX_ATTRIB_POSITION"}, {2, "GL_FLOAT", "VERTEX_ATTRIB_TEX_COORD"}};
    // Four vertices of five floats, running counter-clockwise from the lower left.
    quad.vertices = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1};
    quad.parts.push_back({"quad_part", {0, 1, 2, 0, 2, 3}});
    Mesh triangle;
    triangle.attributes = {{3, "GL_FLOAT", "VERTEX_ATTRIB_POSITION"}, {4, "GL_FLOAT", "VERTEX_ATTRIB_COLOR"}};
    // Three vertices of seven floats, all at z = 1; the node's translation of -1 brings them back
    // to z = 0, the plane of the quad.
    triangle.vertices = {0, 0, 1, 0, 0, 1, 1, 2, 0, 1, 0, 0, 1, 1, 1, 2, 1, 1, 0, 1, 1};
    triangle.parts.push_back({"triangle_part", {0, 1, 2}});

    Model model;
    model.meshes = {quad, triangle};
    model.materials.push_back({"red", {{"red_tex", "red.png", "DIFFUSE", "REPEAT", "REPEAT"}}});
    // The two wrap modes differ, so exchanging U and V would show in the result.
    model.materials.push_back({"blue", {{"blue_tex", "blue.png", "DIFFUSE", "CLAMP", "REPEAT"}}});
    Node quadNode;
    quadNode.id = "quad";
    quadNode.parts.push_back({"quad_part", "red", {}});
    Node triangleNode;
    triangleNode.id = "triangle";
    triangleNode.transform = translation(0, 0, -1);
    triangleNode.parts.push_back({"triangle_part", "blue", {}});
    model.nodes = {quadNode, triangleNode};
    return model;
}

}  // namespace model_writer
