/*
 * Turns a renderer object of a parsed particle script into a render installed on its technique.
 * translateNode reads the technique from the parent node's context, builds the texture path from
 * the technique's material and creates the render class that matches the object's name. It then
 * feeds the properties of the object's body to that render, in script order. The finished render
 * goes to the technique and into the node's own context.
 */
#include "bolt/particle3d/render/PURendererTranslator.h"

#include <string>

#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/emitters/PUEmitterPropertyValues.h"
#include "bolt/particle3d/render/PUBeamRender.h"
#include "bolt/particle3d/render/PUParticle3DBoxRender.h"
#include "bolt/particle3d/render/PUParticle3DModelRender.h"
#include "bolt/particle3d/render/PUParticle3DQuadRender.h"
#include "bolt/particle3d/render/PURibbonTrailRender.h"
#include "bolt/particle3d/script/PUMaterial.h"
#include "bolt/particle3d/script/PUScriptKeywordTable.h"
#include "bolt/particle3d/script/PUScriptWarnings.h"

namespace bolt {

namespace renderer_translator_detail {

// Returns the index of the word as the enumeration value, so the order of a table gives its words
// their meaning: oriented_self sits at index 2 and becomes the value 2. The match is exact, case
// included. Without a match out stays unwritten, so callers may read it only after true.
template <typename Enum, size_t N>
bool lookUpWord(const char* const (&words)[N], const std::string& word, Enum& out) {
    for (size_t i = 0; i < N; ++i) {
        if (word == words[i]) {
            out = static_cast<Enum>(i);
            return true;
        }
    }
    return false;
}

// In the order of the enumerations' values.
const char* const kBillboardTypes[] = {"point",          "oriented_common",      "oriented_self",
                                       "oriented_shape", "perpendicular_common", "perpendicular_self"};
const char* const kBillboardOrigins[] = {"top_left",    "top_center",    "top_right",
                                         "center_left", "center",        "center_right",
                                         "bottom_left", "bottom_center", "bottom_right"};
const char* const kRotationTypes[] = {"texcoord", "vertex"};

// The property value readers every family translator shares.
using pu_emitter_values::propertyBool;
using pu_emitter_values::propertyColour;
using pu_emitter_values::propertyFloat;
using pu_emitter_values::propertyString;
using pu_emitter_values::propertyUInt;
using pu_emitter_values::propertyVec3;

// Some settings have a short keyword and a longer one; both lead to the same setter.
bool either(const PUPropertyAbstractNode* property, unsigned shortKeyword, unsigned longKeyword) {
    return PUScriptTranslator::isKeyword(property, shortKeyword) ||
           PUScriptTranslator::isKeyword(property, longKeyword);
}

// The locals are scratch space for the value readers. For numbers and flags the setter runs only
// after the reader returned true, so a malformed value keeps what the render had.
void applyBeamProperty(PUBeamRender* render, const PUPropertyAbstractNode* property) {
    float real = 0.0f;
    unsigned count = 0;
    bool flag = false;
    std::string word;
    if (either(property, KW_UPDATE_INTERVAL, KW_BEAM_UPDATE_INTERVAL)) {
        if (propertyFloat(property, real)) render->setUpdateInterval(real);
    } else if (PUScriptTranslator::isKeyword(property, KW_BEAM_DEVIATION)) {
        if (propertyFloat(property, real)) render->setDeviation(real);
    } else if (either(property, KW_NUMBER_OF_SEGMENTS, KW_BEAM_NUMBER_SEGMENTS)) {
        if (propertyUInt(property, count)) render->setNumberOfSegments(count);
    } else if (PUScriptTranslator::isKeyword(property, KW_BEAM_JUMP_SEGMENTS)) {
        if (propertyBool(property, flag)) render->setJump(flag);
    } else if (PUScriptTranslator::isKeyword(property, KW_BEAM_TEXCOORD_DIRECTION)) {
        if (propertyString(property, word) && word == "tcd_u")
            render->setTexCoordDirection(PUBillboardChain::TCD_U);
        if (word == "tcd_v") render->setTexCoordDirection(PUBillboardChain::TCD_V);
    } else if (either(property, KW_USE_VERTEX_COLOURS, KW_BEAM_VERTEX_COLOURS)) {
        if (propertyBool(property, flag)) render->setUseVertexColours(flag);
    } else if (either(property, KW_MAX_ELEMENTS, KW_BEAM_MAX_ELEMENTS)) {
        if (propertyUInt(property, count)) render->setMaxElements(count);
    }
}

void applyRibbonTrailProperty(PURibbonTrailRender* render, const PUPropertyAbstractNode* property) {
    float real = 0.0f;
    unsigned count = 0;
    bool flag = false;
    Vec4 colour;
    if (either(property, KW_USE_VERTEX_COLOURS, KW_RIBBONTRAIL_VERTEX_COLOURS)) {
        if (propertyBool(property, flag)) render->setUseVertexColours(flag);
    } else if (either(property, KW_MAX_ELEMENTS, KW_RIBBONTRAIL_MAX_ELEMENTS)) {
        if (propertyUInt(property, count)) render->setMaxChainElements(count);
    } else if (PUScriptTranslator::isKeyword(property, KW_RIBBONTRAIL_LENGTH)) {
        if (propertyFloat(property, real)) render->setTrailLength(real);
    } else if (PUScriptTranslator::isKeyword(property, KW_RIBBONTRAIL_WIDTH)) {
        if (propertyFloat(property, real)) render->setTrailWidth(real);
    } else if (either(property, KW_RANDOM_INITIAL_COLOUR, KW_RIBBONTRAIL_RANDOM_INITIAL_COLOUR)) {
        if (propertyBool(property, flag)) render->setRandomInitialColour(flag);
    } else if (either(property, KW_INITIAL_COLOUR, KW_RIBBONTRAIL_INITIAL_COLOUR)) {
        if (propertyColour(property, colour)) render->setInitialColour(colour);
    } else if (either(property, KW_COLOUR_CHANGE, KW_RIBBONTRAIL_COLOUR_CHANGE)) {
        if (propertyColour(property, colour)) render->setColourChange(colour);
    }
}

// Visits the direct children in script order, so the later of two equal properties is applied
// last. The type test has to come before the static_cast, which checks nothing itself.
template <typename Apply>
void forEachProperty(const PUObjectAbstractNode* object, Apply apply) {
    for (const auto& child : object->children) {
        if (child->type == PUAbstractNode::Property)
            apply(static_cast<const PUPropertyAbstractNode*>(child.get()));
    }
}

}  // namespace renderer_translator_detail

std::string PURendererTranslator::modelFileOf(const std::string& meshName) {
    const size_t dot = meshName.rfind('.');
    return (dot == std::string::npos ? std::string() : meshName.substr(0, dot + 1)) + "c3b";
}

// Cuts at the last slash twice. For fx/scripts/fire.pu the first cut leaves fx/scripts, the next
// slash is at index 2, and the first 3 characters, fx/, go in front of textures/. A path with
// fewer than two slashes, such as scripts/fire.pu, gets the plain fallback.
std::string PURendererTranslator::textureFolderOf(const std::string& scriptFile) {
    const std::string fallback = "textures/";
    const size_t last = scriptFile.rfind('/');
    if (last == std::string::npos) return fallback;
    const std::string scriptFolder = scriptFile.substr(0, last);
    const size_t parent = scriptFolder.rfind('/');
    if (parent == std::string::npos) return fallback;
    return scriptFolder.substr(0, parent + 1) + fallback;
}

// The enumeration locals start without a value. They are read only once lookUpWord has returned
// true, which the short-circuit conditions ensure, so an unknown word leaves the render's setting
// alone.
void PURendererTranslator::applyBillboardProperty(PUParticle3DQuadRender* render,
                                                  const PUPropertyAbstractNode* property) {
    using namespace renderer_translator_detail;
    using Quad = PUParticle3DQuadRender;
    std::string word;
    unsigned count = 0;
    Vec3 vector;
    if (isKeyword(property, KW_BILLBOARD_TYPE)) {
        Quad::Type type;
        if (propertyString(property, word) && lookUpWord(kBillboardTypes, word, type))
            render->setBillboardType(type);
    } else if (isKeyword(property, KW_BILLBOARD_ORIGIN)) {
        Quad::Origin origin;
        if (propertyString(property, word) && lookUpWord(kBillboardOrigins, word, origin)) {
            render->setBillboardOrigin(origin);
        }
    } else if (isKeyword(property, KW_BILLBOARD_ROTATION_TYPE)) {
        Quad::RotationType type;
        if (propertyString(property, word) && lookUpWord(kRotationTypes, word, type)) {
            render->setBillboardRotationType(type);
        }
    } else if (isKeyword(property, KW_COMMON_DIRECTION)) {
        vector = render->getCommonDirection();
        if (propertyVec3(property, vector)) render->setCommonDirection(vector);
    } else if (isKeyword(property, KW_COMMON_UP_VECTOR)) {
        vector = render->getCommonUpVector();
        if (propertyVec3(property, vector)) render->setCommonUpVector(vector);
    } else if (isKeyword(property, KW_TEXTURE_COORDS_ROWS)) {
        // Stored as 16 bits; a count that wraps to 0 leaves the grid as it was.
        if (propertyUInt(property, count) && (count & 0xFFFFu) != 0) {
            render->setTextureCoordsRows(static_cast<uint16_t>(count));
        }
    } else if (isKeyword(property, KW_TEXTURE_COORDS_COLUMNS)) {
        // The same 16-bit rule as for the rows: 65536 has zero low bits and is skipped, while
        // 65537 is stored as 1.
        if (propertyUInt(property, count) && (count & 0xFFFFu) != 0) {
            render->setTextureCoordsColumns(static_cast<uint16_t>(count));
        }
    }
}

// The parent object has to be translated first, since the technique is read from its context.
// Without a technique no render is made and the node's context becomes null; a null node or one
// that is not an object is left untouched.
void PURendererTranslator::translateNode(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    using namespace renderer_translator_detail;
    // The member outlives the call. Without this reset, an object that yields no render would
    // install the one from the previous translation on its own technique.
    _render = nullptr;
    if (!node || node->type != PUAbstractNode::Object) return;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    const std::string& type = object->name;
    auto* technique = object->parent ? object->parent->contextAs<PUParticleSystem3D>() : nullptr;
    if (technique) {
        PUMaterial* material = PUMaterialLibrary::getInstance()->getMaterial(technique->getMaterialName());
        const std::string texture =
            material ? textureFolderOf(object->file) + material->textureFile : std::string();
        if (type == "Billboard") {
            // The typed pointer is kept beside _render because the billboard setters are not part
            // of PURender. If creation gives null, the properties are still visited but not
            // applied.
            PUParticle3DQuadRender* quad = PUParticle3DQuadRender::create(texture);
            _render = quad;
            forEachProperty(object, [quad](const PUPropertyAbstractNode* property) {
                if (quad) applyBillboardProperty(quad, property);
            });
        } else if (type == "Beam") {
            PUBeamRender* beam = PUBeamRender::create(texture);
            _render = beam;
            forEachProperty(object, [beam](const PUPropertyAbstractNode* property) {
                if (beam) applyBeamProperty(beam, property);
            });
        } else if (type == "RibbonTrail") {
            PURibbonTrailRender* ribbon = PURibbonTrailRender::create(texture);
            _render = ribbon;
            forEachProperty(object, [ribbon](const PUPropertyAbstractNode* property) {
                if (ribbon) applyRibbonTrailProperty(ribbon, property);
            });
        } else if (type == "Box") {
            _render = PUParticle3DBoxRender::create(texture);
        } else if (type == "Sphere") {
            _render = PUSphereRender::create(texture);
        } else if (type != "Entity") {
            warnUnknownKind(object);
        } else {
            // Each mesh name makes the render anew; the model is the binary file of that name.
            forEachProperty(object, [this, &texture](const PUPropertyAbstractNode* property) {
                // The model file must be known to create the render, so here a property makes it
                // instead of configuring it. With two mesh names the second result replaces the
                // first in _render and is the one considered for installing; with none, nothing is
                // installed.
                std::string mesh;
                if (!isKeyword(property, KW_MESH_NAME) || !propertyString(property, mesh)) return;
                _render = PUParticle3DModelRender::create(modelFileOf(mesh), texture);
            });
        }
        // Installing comes last, when the body's properties have been applied. The depth flags
        // come from the material, so without one the render keeps those it was created with.
        if (_render) {
            if (material) {
                _render->setDepthTest(material->depthTest);
                _render->setDepthWrite(material->depthWrite);
                _render->setRenderType(type);
            }
            technique->setRender(_render);
        }
    }
    node->context = _render;
}

}  // namespace bolt
