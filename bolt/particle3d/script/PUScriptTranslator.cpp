/*
 * Turns the text atoms of a compiled script into numbers, strings and vectors, and supplies the
 * default behaviour that concrete translators override. The property readers go in two steps:
 * checkPropertyValues tests the number and form of the values, then a parse function converts
 * them, with sscanf behind the numbers. These helpers are static and keep no state; a translator
 * applies a value only when its reader returns true. translateNestedObject passes a child object
 * on to its own translator, which is how the walk descends the tree, and names that nobody
 * recognises end in a warning.
 */
#include "bolt/particle3d/script/PUScriptTranslator.h"

#include <cstdio>

#include "bolt/particle3d/script/PUScriptWarnings.h"
#include "bolt/particle3d/script/PUTranslateManager.h"

namespace bolt {

namespace script_translator_detail {

// The type tag is checked before the static_cast, so a null node or one of another type gives null
// and callers need a single test.
const PUAtomAbstractNode* asAtom(const PUAbstractNode* node) {
    return node != nullptr && node->type == PUAbstractNode::Atom ? static_cast<const PUAtomAbstractNode*>(node)
                                                                   : nullptr;
}

const PUPropertyAbstractNode* asProperty(const PUAbstractNode* node) {
    return node != nullptr && node->type == PUAbstractNode::Property
               ? static_cast<const PUPropertyAbstractNode*>(node)
               : nullptr;
}

// One number read from an atom's text with a scanf conversion; `out` is left alone on failure.
template <typename Number>
bool scanAtom(const PUAbstractNode* node, const char* conversion, Number& out) {
    const PUAtomAbstractNode* atom = asAtom(node);
    // sscanf writes into a local so that a failure cannot touch `out`. The conversion has to match
    // Number ("%f" for float, "%d" for int, "%u" for unsigned). "12abc" gives 12 with "%d", and
    // "abc" fails.
    Number value{};
    if (atom == nullptr || std::sscanf(atom->value.c_str(), conversion, &value) != 1) {
        return false;
    }
    out = value;
    return true;
}

// Converts up to maxCount values into the first `size` components; see parseVec3Values.
bool parseComponents(PUScriptTranslator::NodeIterator i, PUScriptTranslator::NodeIterator end, float* components,
                     int size, int maxCount) {
    int converted = 0;
    for (; i != end && converted < maxCount; ++i) {
        float value = 0.0f;
        if (!PUScriptTranslator::parseFloatValue(i->get(), value)) {
            return false;
        }
        // Values beyond `size` must still convert but are not stored, which keeps the writes
        // inside `components` when maxCount is larger.
        if (converted < size) {
            components[converted] = value;
        }
        ++converted;
    }
    // With size 3 and maxCount 3, two numbers leave converted at 2 and give false, though both are
    // already stored. With maxCount 2 the same two give true and the third component keeps its old
    // value.
    return converted == maxCount || converted >= size;
}

// A one-value property: checked for its kind, then its value converted.
template <typename Value>
bool readSingle(const PUAbstractNode* property, PUScriptTranslator::ValueKind kind,
                bool (*parse)(const PUAbstractNode*, Value&), Value& out) {
    // The check must come first: once it passes for a scalar kind, the node is a property with
    // exactly one value, so asProperty is not null and front() exists. The single-value parsers
    // write only on success, so no copy is needed as in readList.
    return PUScriptTranslator::checkPropertyValues(property, kind) &&
           parse(asProperty(property)->values.front().get(), out);
}

// A property of several numbers: checked for its kind, then converted into a copy so that a
// failed conversion leaves `out` whole.
template <typename Value>
bool readList(const PUAbstractNode* property, PUScriptTranslator::ValueKind kind,
              bool (*parse)(PUScriptTranslator::NodeIterator, PUScriptTranslator::NodeIterator, Value&, int),
              int count, Value& out) {
    if (!PUScriptTranslator::checkPropertyValues(property, kind)) {
        return false;
    }
    const PUAbstractNodeList& values = asProperty(property)->values;
    Value value = out;
    if (!parse(values.begin(), values.end(), value, count)) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace script_translator_detail

void PUScriptTranslator::translateNode(PUScriptCompiler*, PUAbstractNode*) {}

// False tells the calling translator that the property is still unclaimed, so that it can go on to
// noteUnexpectedProperty.
bool PUScriptTranslator::handleChildProperty(PUScriptCompiler*, PUAbstractNode*) {
    return false;
}

bool PUScriptTranslator::handleChildObject(PUScriptCompiler*, PUAbstractNode*) {
    return false;
}

bool PUScriptTranslator::parseFloatValue(const PUAbstractNode* node, float& out) {
    return script_translator_detail::scanAtom(node, "%f", out);
}

bool PUScriptTranslator::parseIntValue(const PUAbstractNode* node, int& out) {
    return script_translator_detail::scanAtom(node, "%d", out);
}

bool PUScriptTranslator::parseUIntValue(const PUAbstractNode* node, unsigned& out) {
    return script_translator_detail::scanAtom(node, "%u", out);
}

bool PUScriptTranslator::parseBoolValue(const PUAbstractNode* node, bool& out) {
    const PUAtomAbstractNode* atom = script_translator_detail::asAtom(node);
    if (atom == nullptr) {
        return false;
    }
    // Any atom counts as a boolean: "on" or "1" converts successfully, to false.
    out = atom->value == "true";
    return true;
}

bool PUScriptTranslator::parseStringValue(const PUAbstractNode* node, std::string& out) {
    const PUAtomAbstractNode* atom = script_translator_detail::asAtom(node);
    if (atom == nullptr) {
        return false;
    }
    out = atom->value;
    return true;
}

bool PUScriptTranslator::parseVec2Values(NodeIterator i, NodeIterator end, Vec2& out, int maxCount) {
    // Starting from the present components lets a smaller maxCount leave the rest as they were.
    // They are written back on failure too, so a caller that needs `out` whole passes a copy, as
    // readList does.
    float c[2] = {out.x, out.y};
    const bool ok = script_translator_detail::parseComponents(i, end, c, 2, maxCount);
    out.x = c[0];
    out.y = c[1];
    return ok;
}

bool PUScriptTranslator::parseVec3Values(NodeIterator i, NodeIterator end, Vec3& out, int maxCount) {
    float c[3] = {out.x, out.y, out.z};
    const bool ok = script_translator_detail::parseComponents(i, end, c, 3, maxCount);
    out.set(c[0], c[1], c[2]);
    return ok;
}

bool PUScriptTranslator::parseVec4Values(NodeIterator i, NodeIterator end, Vec4& out, int maxCount) {
    float c[4] = {out.x, out.y, out.z, out.w};
    const bool ok = script_translator_detail::parseComponents(i, end, c, 4, maxCount);
    out.set(c[0], c[1], c[2], c[3]);
    return ok;
}

bool PUScriptTranslator::parseQuaternionValues(NodeIterator i, NodeIterator end, Quaternion& out, int maxCount) {
    float c[4] = {out.w, out.x, out.y, out.z};  // scripts write w first
    const bool ok = script_translator_detail::parseComponents(i, end, c, 4, maxCount);
    // "1 0 0 0" ends as w = 1 and x = y = z = 0, the identity rotation.
    out.w = c[0];
    out.x = c[1];
    out.y = c[2];
    out.z = c[3];
    return ok;
}

bool PUScriptTranslator::hasValues(const PUAbstractNode* node) {
    const PUPropertyAbstractNode* property = script_translator_detail::asProperty(node);
    return property != nullptr && !property->values.empty();
}

bool PUScriptTranslator::hasAtMostValues(const PUAbstractNode* node, size_t maximum) {
    const PUPropertyAbstractNode* property = script_translator_detail::asProperty(node);
    // A property with no values passes; false means too many values or a node that is no property.
    return property != nullptr && property->values.size() <= maximum;
}

bool PUScriptTranslator::hasValueCountBetween(const PUAbstractNode* node, size_t minimum, size_t maximum) {
    const PUPropertyAbstractNode* property = script_translator_detail::asProperty(node);
    // Both bounds are included: with 2 and 4, a property of two, three or four values passes.
    return property != nullptr && property->values.size() >= minimum && property->values.size() <= maximum;
}

bool PUScriptTranslator::checkPropertyValues(const PUAbstractNode* node, ValueKind kind) {
    // The cast selects the int overload; without it this call would resolve to itself and never
    // end.
    return checkPropertyValues(node, static_cast<int>(kind));
}

bool PUScriptTranslator::checkPropertyValues(const PUAbstractNode* node, int kind) {
    const PUPropertyAbstractNode* property = script_translator_detail::asProperty(node);
    if (property == nullptr || property->values.empty()) {
        return false;
    }
    const PUAbstractNodeList& values = property->values;
    const size_t count = values.size();
    // Numbers are tested by converting them into a scratch variable that is then thrown away, so
    // they pass only if the matching parse function accepts them. A kind outside the list accepts
    // any property that has values.
    switch (kind) {
        case ValueFloat: {
            float f;
            return count == 1 && parseFloatValue(values.front().get(), f);
        }
        case ValueBool:
            return count == 1 && values.front()->type == PUAbstractNode::Atom;
        case ValueUInt: {
            unsigned u;
            return count == 1 && parseUIntValue(values.front().get(), u);
        }
        case ValueInt: {
            int n;
            return count == 1 && parseIntValue(values.front().get(), n);
        }
        case ValueString:
            // The value need not be an atom to pass here; propertyString still fails on any other
            // node, in parseStringValue.
            return count == 1;
        case ValueVec2: {
            Vec2 v;
            // The list parsers stop after maxCount and would overlook extra values, so the count
            // is limited here; too few values fail in the parse. Together the two ask for exactly
            // two numbers, and the larger vectors work the same way.
            return count <= 2 && parseVec2Values(values.begin(), values.end(), v, 2);
        }
        case ValueVec3: {
            Vec3 v;
            return count <= 3 && parseVec3Values(values.begin(), values.end(), v, 3);
        }
        case ValueVec4: {
            Vec4 v;
            return count <= 4 && parseVec4Values(values.begin(), values.end(), v, 4);
        }
        case ValueColour:
            return count == 3 || count == 4;
        case ValueQuaternion: {
            Quaternion q;
            return count <= 4 && parseQuaternionValues(values.begin(), values.end(), q, 4);
        }
        default:
            return true;
    }
}

bool PUScriptTranslator::propertyFloat(const PUAbstractNode* property, float& out) {
    return script_translator_detail::readSingle(property, ValueFloat, &parseFloatValue, out);
}

bool PUScriptTranslator::propertyInt(const PUAbstractNode* property, int& out) {
    return script_translator_detail::readSingle(property, ValueInt, &parseIntValue, out);
}

bool PUScriptTranslator::propertyUInt(const PUAbstractNode* property, unsigned& out) {
    return script_translator_detail::readSingle(property, ValueUInt, &parseUIntValue, out);
}

bool PUScriptTranslator::propertyBool(const PUAbstractNode* property, bool& out) {
    return script_translator_detail::readSingle(property, ValueBool, &parseBoolValue, out);
}

bool PUScriptTranslator::propertyString(const PUAbstractNode* property, std::string& out) {
    return script_translator_detail::readSingle(property, ValueString, &parseStringValue, out);
}

bool PUScriptTranslator::propertyVec2(const PUAbstractNode* property, Vec2& out) {
    // "1 2 3" is refused for its extra value and "1 x" for its second one; `out` changes in
    // neither case.
    return script_translator_detail::readList(property, ValueVec2, &parseVec2Values, 2, out);
}

bool PUScriptTranslator::propertyVec3(const PUAbstractNode* property, Vec3& out) {
    return script_translator_detail::readList(property, ValueVec3, &parseVec3Values, 3, out);
}

bool PUScriptTranslator::propertyVec4(const PUAbstractNode* property, Vec4& out) {
    return script_translator_detail::readList(property, ValueVec4, &parseVec4Values, 4, out);
}

bool PUScriptTranslator::propertyQuaternion(const PUAbstractNode* property, Quaternion& out) {
    return script_translator_detail::readList(property, ValueQuaternion, &parseQuaternionValues, 4, out);
}

bool PUScriptTranslator::propertyColour(const PUAbstractNode* property, Vec4& out) {
    return script_translator_detail::readList(property, ValueColour, &parseVec4Values, 4, out);
}

void PUScriptTranslator::translateNestedObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    if (node == nullptr || node->type != PUAbstractNode::Object) {
        return;
    }
    // An abstract object builds nothing by itself, and skipping it is no mistake of the script, so
    // no warning is given.
    if (static_cast<PUObjectAbstractNode*>(node)->isAbstract) {
        return;
    }
    PUScriptTranslator* translator = PUTranslateManager::getInstance()->findTranslator(node);
    // The child's translator looks for the object to attach to in the parent node's context, so
    // the caller must have set that before it descends.
    if (translator != nullptr) {
        translator->translateNode(compiler, node);
        return;
    }
    const std::string& className = static_cast<PUObjectAbstractNode*>(node)->className;
    const std::string where = describeScriptObject(node->parent);
    // A class name the keyword table knows is a real word in the wrong place; one it does not know
    // may be a misspelling. The two texts point the script's writer to different corrections.
    warnScriptNode(node, PUScriptKeywordTable::isKeyword(className)
                             ? "object \"" + className + "\" does not belong in " + where + "; it is ignored"
                             : "unknown object \"" + className + "\" in " + where + "; it is ignored");
}

void PUScriptTranslator::noteUnexpectedAtom(PUScriptCompiler*, PUAbstractNode* node) {
    if (node == nullptr) return;
    // A null parent is described as the script's top level, so an atom outside every object can be
    // reported too.
    warnScriptNode(node, "\"" + node->getText() + "\" stands alone, with no value (in " +
                             describeScriptObject(node->parent) + "); it is ignored");
}

void PUScriptTranslator::noteUnexpectedProperty(PUScriptCompiler*, PUAbstractNode* node) {
    if (node == nullptr) return;
    const std::string& name = node->getText();
    // A keyword of the format is most likely in the wrong object; any other name is misspelt.
    const std::string where = describeScriptObject(node->parent);
    warnScriptNode(node, PUScriptKeywordTable::isKeyword(name)
                             ? "property \"" + name + "\" does not belong in " + where + "; it is ignored"
                             : "unknown property \"" + name + "\" in " + where + "; it is ignored");
}

}  // namespace bolt
