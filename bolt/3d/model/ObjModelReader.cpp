/*
 * Turns Wavefront OBJ text, and the MTL material files it names, into triangle shapes that share
 * one set of vertex arrays. readObjFile walks the lines and gathers attributes and pending faces
 * in an ObjState; a g or o line, or the end of the text, flushes those faces into a shape. Equal
 * corners are merged through a cache that lasts for the whole file, so shapes can index the same
 * vertices. An error while building shapes stops the reading, empties the result and is returned
 * as text.
 */
#include "bolt/3d/model/ObjModelReader.h"

#include <cstdlib>
#include <cstring>
#include <tuple>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Utils.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace bolt {

namespace obj_reader {

// Lines are read into a fixed buffer of this size; a longer line is cut and ends the reading.
constexpr size_t kMaxLineLength = 8191;
constexpr size_t kMaxWordLength = 4095;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

const char* skipBlanks(const char* token) {
    while (isBlank(*token)) ++token;
    return token;
}

// True when the line starts with `key` followed by a space or a tab; `rest` then points past both.
bool matchKey(const char* line, const char* key, const char*& rest) {
    const size_t length = std::strlen(key);
    // The blank after the key is what keeps "v" from matching a "vn" or "vt" line. A line shorter
    // than the key fails the comparison first, so line[length] is never read beyond the
    // terminator.
    if (std::strncmp(line, key, length) != 0 || !isBlank(line[length])) return false;
    rest = line + length + 1;
    return true;
}

float parseFloat(const char*& token) {
    token = skipBlanks(token);
    // Stopping at the carriage return keeps it out of the last number of a CRLF line. At the end
    // of the line the word is empty and the token stays on the terminator, so a line with too few
    // numbers is not overrun.
    const size_t length = std::strcspn(token, " \t\r");
    const std::string number(token, length);
    token += length;
    return static_cast<float>(utils::stringToDouble(number.c_str()));
}

void parseFloats(const char*& token, float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = parseFloat(token);
}

std::string parseWord(const char* token) {
    token = skipBlanks(token);
    // Takes one word only: "g wheel left" gives the name "wheel".
    size_t length = std::strcspn(token, " \t\r\n");
    if (length > kMaxWordLength) length = kMaxWordLength;
    return std::string(token, length);
}

// OBJ indices count from 1, or back from the last entry when negative.
int32_t fixIndex(int index, size_t count) {
    if (index > 0) return index - 1;
    if (index == 0) return 0;
    // With 8 entries read so far, -1 gives 7 and -8 gives 0. The sum is made in 64 bits so that a
    // large count does not wrap before the index is added.
    return static_cast<int32_t>(static_cast<int64_t>(count) + index);
}

// Reads one corner written as i, i/j, i/j/k or i//k, where j is the texture coordinate and k the
// normal. The counts must be those at the time the face line is read, because negative indices are
// relative to them. Called on a character that is neither a blank nor a line end, it consumes at
// least one character, which lets the caller's loop finish.
ObjModelReader::VertexRef parseCorner(const char*& token, size_t positions, size_t normals, size_t texcoords) {
    ObjModelReader::VertexRef corner;
    auto next = [&token] {
        const int value = std::atoi(token);
        // atoi does not report where it stopped, so the token is moved to the next separator
        // separately.
        token += std::strcspn(token, "/ \t\r");
        return value;
    };
    corner.position = fixIndex(next(), positions);
    if (*token != '/') return corner;
    ++token;
    if (*token == '/') {  // i//k
        ++token;
        corner.normal = fixIndex(next(), normals);
        return corner;
    }
    corner.texCoord = fixIndex(next(), texcoords);
    if (*token != '/') return corner;
    ++token;
    corner.normal = fixIndex(next(), normals);
    return corner;
}

// Calls `handle` with each line of the text as a NUL-terminated string, the way the files were
// always read: at most kMaxLineLength characters, a longer line cut and the reading ended there.
// Blank lines and comments are skipped. `handle` returns false to stop.
template <typename Handler>
void forEachLine(const std::string& text, Handler&& handle) {
    size_t at = 0;
    std::string line;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const bool cut = end - at > kMaxLineLength;
        line.assign(text, at, cut ? kMaxLineLength : end - at);
        // Without a final newline this puts the position one past the size, which also ends the
        // loop.
        at = end + 1;
        const char* token = skipBlanks(line.c_str());
        if (*token != '\0' && *token != '#' && !handle(token)) return;
        if (cut) return;
    }
}

std::string cannotOpen(const std::string& path) {
    return "Cannot open file [" + path + "]\n";
}

// What one OBJ file has accumulated so far. The attribute arrays and the cache live until the file
// is done, since later groups may refer to earlier entries; only the pending faces are emptied by
// a flush.
struct ObjState {
    std::vector<float> v, vn, vt;
    std::vector<std::vector<ObjModelReader::VertexRef>> faceGroup;
    std::map<std::tuple<int32_t, int32_t, int32_t>, uint32_t> vertexCache;
    size_t withNormal = 0;
    size_t withTexcoord = 0;
    std::string error;

    // The output vertex of a corner; false when the corner names an entry the file does not hold
    // or the file outgrows 16-bit indices.
    bool outputVertex(const ObjModelReader::VertexRef& corner, ObjModelReader::Shapes& out, uint16_t& index) {
        // All three indices form the key: corners 1/1 and 1/2 share a position but become two
        // output vertices, because an output vertex carries one texture coordinate.
        const auto key = std::make_tuple(corner.position, corner.normal, corner.texCoord);
        const auto found = vertexCache.find(key);
        if (found != vertexCache.end()) {
            index = static_cast<uint16_t>(found->second);
            return true;
        }
        // The range check runs when faces are flushed, not when they are parsed, so a face may
        // name an entry that appears later in the file but before the flush. For normals and
        // texture coordinates -1 means none; a position is required.
        if (corner.position < 0 || static_cast<size_t>(corner.position) >= v.size() / 3 || corner.normal < -1 ||
            (corner.normal >= 0 && static_cast<size_t>(corner.normal) >= vn.size() / 3) || corner.texCoord < -1 ||
            (corner.texCoord >= 0 && static_cast<size_t>(corner.texCoord) >= vt.size() / 2)) {
            error = "Face names a vertex the file does not hold\n";
            return false;
        }
        const size_t outputIndex = out.positions.size() / 3;
        // Tested before the new vertex is stored, so the narrowing to uint16_t below does not
        // wrap.
        if (outputIndex >= ObjModelReader::kMaxVertices) {
            error = "More vertices than 16-bit indices reach\n";
            return false;
        }
        const float* p = &v[3 * static_cast<size_t>(corner.position)];
        out.positions.insert(out.positions.end(), p, p + 3);
        if (corner.normal >= 0) {
            const float* n = &vn[3 * static_cast<size_t>(corner.normal)];
            out.normals.insert(out.normals.end(), n, n + 3);
            // Normals and texture coordinates are appended only when present, so their arrays can
            // fall behind the positions. The two counters let readObjFile detect that at the end.
            ++withNormal;
        }
        if (corner.texCoord >= 0) {
            const float* t = &vt[2 * static_cast<size_t>(corner.texCoord)];
            out.texcoords.insert(out.texcoords.end(), t, t + 2);
            ++withTexcoord;
        }
        vertexCache.emplace(key, static_cast<uint32_t>(outputIndex));
        index = static_cast<uint16_t>(outputIndex);
        return true;
    }

    // Fans the pending faces into one shape named `name` with `material`.
    bool flush(ObjModelReader::Shapes& out, const std::string& name, const ObjModelReader::Material& material) {
        // Consecutive g and o lines with no faces between them produce no empty shape.
        if (faceGroup.empty()) return true;
        ObjModelReader::Shape shape;
        for (const auto& face : faceGroup) {
            // A face with corners 0 1 2 3 becomes triangles 0 1 2 and 0 2 3. A face with fewer
            // than three corners adds no indices.
            for (size_t k = 2; k < face.size(); ++k) {
                for (const auto* corner : {&face[0], &face[k - 1], &face[k]}) {
                    uint16_t index = 0;
                    // Vertices already appended stay in the output here; the caller discards them
                    // by resetting the shapes on error.
                    if (!outputVertex(*corner, out, index)) return false;
                    shape.indices.push_back(index);
                }
            }
        }
        shape.name = name;
        shape.material = material;
        out.shapes.push_back(std::move(shape));
        faceGroup.clear();
        return true;
    }
};

}  // namespace obj_reader

void ObjModelReader::Material::reset() {
    // The refraction index survives a reset, so in a material file an entry without its own Ni
    // line takes over the one before it.
    const float keptIor = ior;
    *this = Material();
    ior = keptIor;
}

void ObjModelReader::Shapes::reset() {
    positions.clear();
    normals.clear();
    texcoords.clear();
    shapes.clear();
}

std::string ObjModelReader::readObjFile(Shapes& shapes, const char* filename, const char* mtlBasePath) {
    using namespace obj_reader;
    shapes.reset();
    const std::string path = filename != nullptr ? filename : "";
    FileUtils* files = FileUtils::getInstance();
    const std::string text = files != nullptr && !path.empty() ? files->getStringFromFile(path) : std::string();
    // A model file that cannot be read is an error, not an empty model.
    if (text.empty()) return cannotOpen(path);

    ObjState state;
    std::map<std::string, Material> materials;
    Material material;
    std::string name;
    forEachLine(text, [&](const char* token) {
        const char* rest = nullptr;
        if (matchKey(token, "v", rest)) {
            float xyz[3];
            parseFloats(rest, xyz, 3);
            state.v.insert(state.v.end(), xyz, xyz + 3);
        } else if (matchKey(token, "vn", rest)) {
            float xyz[3];
            parseFloats(rest, xyz, 3);
            state.vn.insert(state.vn.end(), xyz, xyz + 3);
        } else if (matchKey(token, "vt", rest)) {
            float uv[2];
            parseFloats(rest, uv, 2);
            state.vt.insert(state.vt.end(), uv, uv + 2);
        } else if (matchKey(token, "f", rest)) {
            std::vector<VertexRef> face;
            rest += std::strspn(rest, " \t\r");
            while (*rest != '\0' && *rest != '\n' && *rest != '\r') {
                // Dividing by the components per entry turns float counts into entry counts: 24
                // floats in v are 8 positions.
                face.push_back(parseCorner(rest, state.v.size() / 3, state.vn.size() / 3, state.vt.size() / 2));
                rest += std::strspn(rest, " \t\r");
            }
            state.faceGroup.push_back(std::move(face));
        } else if (matchKey(token, "usemtl", rest)) {
            const auto found = materials.find(parseWord(rest));
            if (found != materials.end())
                material = found->second;
            else
                material.reset();
        } else if (matchKey(token, "mtllib", rest)) {
            // A material file lies beside or below the model, like its textures.
            const std::string mtlName = parseWord(rest);
            // A refused name leaves no materials, so later usemtl lines fall back to a reset
            // material.
            if (!isNameInsideFileTree(mtlName))
                materials.clear();
            else if (!readMtlFile(materials, mtlName.c_str(), mtlBasePath).empty())
                state.faceGroup.clear();
        } else if (matchKey(token, "g", rest) || matchKey(token, "o", rest)) {
            // The flush comes before the name changes, because the pending faces belong to the
            // previous name. They all take the material that is current at this moment. Returning
            // false ends the walk, with the reason in state.error.
            if (!state.flush(shapes, name, material)) return false;
            name = parseWord(rest);
        }
        return true;
    });
    // The last group has no g or o line after it to close it. After an error it is left alone, so
    // the first message is kept.
    if (state.error.empty()) state.flush(shapes, name, material);

    // Normals and texture coordinates interleave with the positions only when every output
    // vertex has one or none has.
    const size_t vertexCount = shapes.positions.size() / 3;
    // With 4 output vertices, 4 normals or 0 pass, while 3 fail: the arrays could no longer be
    // matched by index.
    if (state.error.empty() && ((state.withNormal != 0 && state.withNormal != vertexCount) ||
                                (state.withTexcoord != 0 && state.withTexcoord != vertexCount)))
        state.error = "Some vertices have normals or texture coordinates and others not\n";
    if (!state.error.empty()) shapes.reset();
    return state.error;
}

std::string ObjModelReader::readMtlFile(std::map<std::string, Material>& materials, const char* filename,
                                        const char* basePath) {
    using namespace obj_reader;
    // Each material file replaces the materials of the one before instead of adding to them.
    materials.clear();
    std::string path = basePath != nullptr ? basePath : "";
    // The two parts are joined without a separator, so a folder in basePath must end with one.
    path += filename != nullptr ? filename : "";
    FileUtils* files = FileUtils::getInstance();
    // An unreadable or empty file is not reported: no line is handled and the map receives only a
    // default material.
    const std::string text = files != nullptr ? files->getStringFromFile(path) : std::string();

    Material material;
    forEachLine(text, [&](const char* token) {
        const char* rest = nullptr;
        auto textureName = [&rest] {
            // Takes the rest of the line, not one word, so file names with spaces stay whole.
            std::string texture(rest);
            while (!texture.empty() && (texture.back() == '\r' || texture.back() == '\n')) texture.pop_back();
            return texture;
        };
        if (matchKey(token, "newmtl", rest)) {
            // A material is stored when the next one begins, so the first newmtl line stores the
            // default one. emplace keeps the earlier entry when a name occurs twice.
            materials.emplace(material.name, material);
            material.reset();
            material.name = parseWord(rest);
        } else if (matchKey(token, "Ka", rest)) {
            parseFloats(rest, material.ambient, 3);
        } else if (matchKey(token, "Kd", rest)) {
            parseFloats(rest, material.diffuse, 3);
        } else if (matchKey(token, "Ks", rest)) {
            parseFloats(rest, material.specular, 3);
        } else if (matchKey(token, "Kt", rest)) {
            parseFloats(rest, material.transmittance, 3);
        } else if (matchKey(token, "Ke", rest)) {
            parseFloats(rest, material.emission, 3);
        } else if (matchKey(token, "Ns", rest)) {
            material.shininess = parseFloat(rest);
        } else if (matchKey(token, "Ni", rest)) {
            material.ior = parseFloat(rest);
        } else if (matchKey(token, "d", rest) || matchKey(token, "Tr", rest)) {
            material.dissolve = parseFloat(rest);
        } else if (matchKey(token, "illum", rest)) {
            material.illum = std::atoi(skipBlanks(rest));
        } else if (matchKey(token, "map_Ka", rest)) {
            material.ambientTexname = textureName();
        } else if (matchKey(token, "map_Kd", rest)) {
            material.diffuseTexname = textureName();
        } else if (matchKey(token, "map_Ks", rest)) {
            material.specularTexname = textureName();
        } else if (matchKey(token, "map_Ns", rest)) {
            material.highlightTexname = textureName();
        } else {
            // An unrecognised key is kept as text, split at the first space, or at the first tab
            // if there is no space. A line with neither is dropped.
            const char* split = std::strchr(token, ' ');
            if (split == nullptr) split = std::strchr(token, '\t');
            if (split != nullptr) material.unknownParameter.emplace(std::string(token, split), std::string(split + 1));
        }
        return true;
    });
    // No newmtl line follows the last material, so it is stored here.
    materials.emplace(material.name, material);
    return std::string();
}

}  // namespace bolt
