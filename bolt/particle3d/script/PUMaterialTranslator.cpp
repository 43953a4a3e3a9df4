/*
 * Turns the compiled nodes of a material script into library materials. The top translator makes
 * the material and stores it as its node's context; the technique and pass translators take it
 * over from their parent node, and the texture unit translator reads it from the pass. A parent's
 * context must therefore be set before its children are translated. Techniques, passes and texture
 * units have no objects of their own: they all write into the one material, so where several set
 * the same value the last in script order wins.
 */
#include "bolt/particle3d/script/PUMaterialTranslator.h"

#include "bolt/particle3d/script/PUMaterial.h"

namespace bolt {

namespace material_translator_detail {

// The texts stand in the order of the PUMaterialKeyword values, which index this array: a new
// keyword has to go in at the same position in both. Being local to the function, the array is
// built on first use and does not depend on the order in which other statics are set up.
const std::string* materialKeywordTexts() {
    static const std::string texts[MKW_COUNT] = {
        "technique",   "pass",       "lighting",     "ambient",     "diffuse",          "specular", "emissive",
        "scene_blend", "depth_check", "depth_write",  "texture_unit", "texture",         "tex_address_mode",
        "on",          "off",        "add",          "alpha_blend", "colour_blend",     "modulate", "replace",
        "src_colour",  "one",        "zero",         "dest_colour", "repeat",           "clamp",    "mirror",
    };
    return texts;
}

bool is(const std::string& text, PUMaterialKeyword keyword) {
    return text == materialKeywordTexts()[keyword];
}

bool isObject(const PUAbstractNode* node, PUMaterialKeyword keyword) {
    // The type is tested first because the cast to an object node is only valid after it.
    return node->type == PUAbstractNode::Object && is(static_cast<const PUObjectAbstractNode*>(node)->className, keyword);
}

// Each child object of the class goes to a translator of its own, made for it and dropped after.
template <typename Translator>
void translateChildObjects(PUScriptCompiler* compiler, PUObjectAbstractNode* object, PUMaterialKeyword className) {
    for (auto& child : object->children) {
        if (isObject(child.get(), className)) {
            Translator translator;
            translator.translateNode(compiler, child.get());
        }
    }
}

// The first word sets either both factors or the source alone, then a second word may replace the
// destination. For example, "src_colour one" gives (GL_SRC_COLOR, GL_ONE), while "src_colour"
// alone leaves the destination as it was, GL_ZERO in a new material. Words that match nothing
// change nothing.
void applySceneBlend(const PUPropertyAbstractNode* property, PUMaterial* material) {
    if (property->values.empty()) {
        return;
    }
    std::string first;
    if (!PUScriptTranslator::parseStringValue(property->values.front().get(), first)) {
        return;
    }
    BlendFunc& blend = material->blendFunc;
    if (is(first, MKW_ADD)) {
        blend = {GL_ONE, GL_ONE};
    } else if (is(first, MKW_ALPHA_BLEND)) {
        blend = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    } else if (is(first, MKW_COLOUR_BLEND)) {
        blend = {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR};
    } else if (is(first, MKW_MODULATE)) {
        blend = {GL_DST_COLOR, GL_ZERO};
    } else if (is(first, MKW_REPLACE)) {
        blend = {GL_ONE, GL_ZERO};
    } else if (is(first, MKW_SRC_COLOUR)) {
        blend.src = GL_SRC_COLOR;
    } else if (is(first, MKW_DEST_COLOUR)) {
        blend.src = GL_DST_COLOR;
    }
    // With exactly two values the second names the destination factor.
    std::string second;
    // The count is checked before values[1] is read. With three or more values the second is
    // ignored and the result of the first word stands.
    if (property->values.size() != 2 || !PUScriptTranslator::parseStringValue(property->values[1].get(), second)) {
        return;
    }
    if (is(second, MKW_ONE)) {
        blend.dst = GL_ONE;
    } else if (is(second, MKW_ZERO)) {
        blend.dst = GL_ZERO;
    } else if (is(second, MKW_SRC_COLOUR)) {
        blend.dst = GL_SRC_COLOR;
    } else if (is(second, MKW_DEST_COLOUR)) {
        blend.dst = GL_DST_COLOR;
    }
}

// A word other than on or off, or a property that yields no string, leaves the flag at its earlier
// value.
void applyOnOff(const PUPropertyAbstractNode* property, bool& flag) {
    std::string word;
    if (!PUScriptTranslator::propertyString(property, word)) {
        return;
    }
    if (is(word, MKW_ON)) {
        flag = true;
    } else if (is(word, MKW_OFF)) {
        flag = false;
    }
}

void applySpecular(const PUPropertyAbstractNode* property, PUMaterial* material) {
    // No count check: each position that converts sets its component; the rest become 0.
    float components[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    size_t position = 0;
    for (const auto& value : property->values) {
        if (position >= 5) {
            break;
        }
        PUScriptTranslator::parseFloatValue(value.get(), components[position]);
        // The position advances even when a value does not convert, so later numbers keep their
        // places.
        ++position;
    }
    // The first four numbers are the colour and the fifth is the shininess: "0.5 0.5 0.5 1 20"
    // gives the colour (0.5, 0.5, 0.5, 1) and shininess 20. With fewer than five values the
    // shininess is set back to 0.
    material->specular.set(components[0], components[1], components[2], components[3]);
    material->shininess = components[4];
}

void applyPassProperty(const PUPropertyAbstractNode* property, PUMaterial* material) {
    const std::string& name = property->name;
    if (is(name, MKW_LIGHTING)) {
        applyOnOff(property, material->lightingEnabled);
    } else if (is(name, MKW_AMBIENT) || is(name, MKW_DIFFUSE) || is(name, MKW_EMISSIVE)) {
        Vec4 colour;
        // Read into a local first, so a property that does not convert leaves the material's
        // colour untouched.
        if (PUScriptTranslator::propertyVec4(property, colour)) {
            (is(name, MKW_AMBIENT) ? material->ambient : is(name, MKW_DIFFUSE) ? material->diffuse : material->emissive) =
                colour;
        }
    } else if (is(name, MKW_SPECULAR)) {
        applySpecular(property, material);
    } else if (is(name, MKW_SCENE_BLEND)) {
        applySceneBlend(property, material);
    } else if (is(name, MKW_DEPTH_CHECK)) {
        applyOnOff(property, material->depthTest);
    } else if (is(name, MKW_DEPTH_WRITE)) {
        applyOnOff(property, material->depthWrite);
    }
}

void applyTextureUnitProperty(const PUPropertyAbstractNode* property, PUMaterial* material) {
    const std::string& name = property->name;
    if (is(name, MKW_TEXTURE)) {
        std::string file;
        // Only the first value is used as the file name; whatever follows it in the property is
        // ignored.
        if (!property->values.empty() && PUScriptTranslator::parseStringValue(property->values.front().get(), file)) {
            material->textureFile = file;
        }
    } else if (is(name, MKW_TEX_ADDRESS_MODE)) {
        std::string mode;
        if (!PUScriptTranslator::propertyString(property, mode)) {
            return;
        }
        if (is(mode, MKW_CLAMP)) {
            material->textureWrap = GL_CLAMP_TO_EDGE;
        } else if (is(mode, MKW_REPEAT)) {
            material->textureWrap = GL_REPEAT;
        } else if (is(mode, MKW_MIRROR)) {
            material->textureWrap = GL_MIRRORED_REPEAT;
        }
    }
}

}  // namespace material_translator_detail

// An index past the last keyword gives a shared empty string. Both results are statics, so the
// returned reference outlives the call.
const std::string& materialKeyword(unsigned index) {
    static const std::string empty;
    return index < MKW_COUNT ? material_translator_detail::materialKeywordTexts()[index] : empty;
}

void BTPUMaterialTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    using namespace material_translator_detail;
    if (node == nullptr || node->type != PUAbstractNode::Object) {
        return;  // a stray property or atom at the top of a material file
    }
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    PUMaterial* material = PUMaterial::create();
    if (material == nullptr) {
        return;
    }
    material->scriptFile = object->file;
    // Set before the material is added, because the library compares names at that moment.
    material->name = object->name;
    // A name already taken keeps its first material; this one is filled all the same and freed
    // with the autorelease pool.
    (_library != nullptr ? _library : PUMaterialLibrary::getInstance())->addMaterial(material);
    _material = material;
    // Has to come before the children are translated: a technique looks here for its material, and
    // with a null context its passes would return without applying anything.
    object->context = material;
    translateChildObjects<PUMaterialTechniqueTranslator>(compiler, object, MKW_TECHNIQUE);
}

void PUMaterialTechniqueTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    using namespace material_translator_detail;
    // Cast without a type test: translateChildObjects only passes on nodes that isObject has
    // accepted.
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    if (object->parent != nullptr) {
        // contextAs gives null when the parent holds no material. The null is handed down, and the
        // pass translator stops at it.
        object->context = object->parent->contextAs<PUMaterial>();
    }
    translateChildObjects<PUMaterialPassTranslator>(compiler, object, MKW_PASS);
}

void PUMaterialPassTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    using namespace material_translator_detail;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    if (object->parent != nullptr) {
        object->context = object->parent->contextAs<PUMaterial>();
    }
    auto* material = object->contextAs<PUMaterial>();
    if (material == nullptr) {
        return;
    }
    // Properties and texture units are taken in the order of the script. Objects of another class
    // and stray atoms are skipped.
    for (auto& child : object->children) {
        if (isObject(child.get(), MKW_TEXTURE_UNIT)) {
            PUMaterialTextureUnitTranslator textureUnit;
            textureUnit.translateNode(compiler, child.get());
        } else if (child->type == PUAbstractNode::Property) {
            applyPassProperty(static_cast<PUPropertyAbstractNode*>(child.get()), material);
        }
    }
}

void PUMaterialTextureUnitTranslator::translateNode(PUScriptCompiler*, PUAbstractNode* node) {
    using namespace material_translator_detail;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    // Read straight from the parent pass, which has stored its material by the time it reaches its
    // children.
    auto* material = object->parent != nullptr ? object->parent->contextAs<PUMaterial>() : nullptr;
    if (material == nullptr) {
        return;
    }
    object->context = material;
    for (auto& child : object->children) {
        // Only direct properties count; objects nested in a texture unit are passed over.
        if (child->type == PUAbstractNode::Property) {
            applyTextureUnitProperty(static_cast<PUPropertyAbstractNode*>(child.get()), material);
        }
    }
}

}  // namespace bolt
