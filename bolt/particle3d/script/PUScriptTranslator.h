#pragma once

#include <string>

#include "bolt/foundation/math/Quaternion.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/foundation/math/Vec4.h"
#include "bolt/particle3d/script/PUAbstractNode.h"
#include "bolt/particle3d/script/PUScriptKeywordTable.h"

namespace bolt {

class PUScriptCompiler;

// Base of every translator: a translator reads one object node of a compiled script, builds the
// runtime object it describes and sets its properties from the node's property children. The value
// operations convert and check property values; none of them reports anything, and a false result
// makes the caller skip the property, leaving the runtime object as it was.
//
// The walk every object translator follows: create the runtime object, store it in the node's
// `context` and attach it to the object in the parent node's `context`; then, for each child, an
// object goes to the kind translator's handleChildObject or else translateNestedObject, a property
// is matched against the family's keywords (validated, converted, applied) or else offered to the
// kind translator's handleChildProperty and then noteUnexpectedProperty, and an atom goes to
// noteUnexpectedAtom.
class PUScriptTranslator {
public:
    // Value kinds for checkPropertyValues.
    enum ValueKind {
        ValueFloat = 0,
        ValueBool = 1,
        ValueUInt = 2,
        ValueInt = 3,
        ValueString = 4,
        ValueVec2 = 5,
        ValueVec3 = 6,
        ValueVec4 = 7,
        ValueColour = 8,
        ValueQuaternion = 9,
    };

    using NodeIterator = PUAbstractNodeList::const_iterator;

    virtual ~PUScriptTranslator() = default;

    // Builds runtime objects from an object node; the base does nothing.
    virtual void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node);
    // True when this (kind) translator recognised and applied the property; the base returns false.
    virtual bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node);
    // True when this translator handled the nested object itself; the base returns false.
    virtual bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node);
    virtual bool isSystemTranslator() const { return false; }

    // Single values: only an atom is accepted; anything else gives false and leaves `out` alone.
    // Numbers are read with the C scanf conversions, so text after a leading number is accepted.
    static bool parseFloatValue(const PUAbstractNode* node, float& out);
    static bool parseIntValue(const PUAbstractNode* node, int& out);
    static bool parseUIntValue(const PUAbstractNode* node, unsigned& out);  // "-1" wraps, as "%u" does
    static bool parseBoolValue(const PUAbstractNode* node, bool& out);      // true only for "true"
    static bool parseStringValue(const PUAbstractNode* node, std::string& out);

    // Value lists: up to `maxCount` values from `i` are converted in order; the first that fails
    // ends with false (components already stored stay). True when at least as many numbers as the
    // vector has components (or `maxCount`) converted. Quaternions are written w, x, y, z.
    static bool parseVec2Values(NodeIterator i, NodeIterator end, Vec2& out, int maxCount = 2);
    static bool parseVec3Values(NodeIterator i, NodeIterator end, Vec3& out, int maxCount = 3);
    static bool parseVec4Values(NodeIterator i, NodeIterator end, Vec4& out, int maxCount = 4);
    static bool parseQuaternionValues(NodeIterator i, NodeIterator end, Quaternion& out, int maxCount = 4);

    // Value-count checks of a property node (false for a node that is not a property).
    static bool hasValues(const PUAbstractNode* node);
    static bool hasAtMostValues(const PUAbstractNode* node, size_t maximum);
    static bool hasValueCountBetween(const PUAbstractNode* node, size_t minimum, size_t maximum);
    // False without values; otherwise whether the values fit the kind (see the table of kinds:
    // scalars want exactly one value, vectors exactly their count of numbers, a colour three or
    // four values whatever they hold).
    static bool checkPropertyValues(const PUAbstractNode* node, ValueKind kind);
    static bool checkPropertyValues(const PUAbstractNode* node, int kind);

    // The value of a property read whole: the value check of its kind and the conversion must both
    // pass, otherwise false with `out` untouched and the caller skips the property. A colour needs
    // four numbers (three pass the colour check but not the conversion).
    static bool propertyFloat(const PUAbstractNode* property, float& out);
    static bool propertyInt(const PUAbstractNode* property, int& out);
    static bool propertyUInt(const PUAbstractNode* property, unsigned& out);
    static bool propertyBool(const PUAbstractNode* property, bool& out);
    static bool propertyString(const PUAbstractNode* property, std::string& out);
    static bool propertyVec2(const PUAbstractNode* property, Vec2& out);
    static bool propertyVec3(const PUAbstractNode* property, Vec3& out);
    static bool propertyVec4(const PUAbstractNode* property, Vec4& out);
    static bool propertyQuaternion(const PUAbstractNode* property, Quaternion& out);
    static bool propertyColour(const PUAbstractNode* property, Vec4& out);

    // Hands a nested object node that is not abstract to the translator the translate manager
    // finds for it; an object no translator accepts is skipped with a warning naming its line.
    static void translateNestedObject(PUScriptCompiler* compiler, PUAbstractNode* node);
    // Unexpected atoms and properties are ignored, with a warning naming the file, the line and
    // the name (scripts are written by hand: a misspelt property must not pass unseen).
    static void noteUnexpectedAtom(PUScriptCompiler* compiler, PUAbstractNode* node);
    static void noteUnexpectedProperty(PUScriptCompiler* compiler, PUAbstractNode* node);

    // True when the node is a property whose name is the keyword (both indices of a doubled
    // keyword match the same names).
    static bool isKeyword(const PUPropertyAbstractNode* property, unsigned keyword) {
        return PUScriptKeywordTable::matches(property->name, keyword);
    }
    // Either form of a component keyword: the short one or the one prefixed by the kind.
    static bool isEitherKeyword(const PUPropertyAbstractNode* property, unsigned shortForm, unsigned longForm) {
        return isKeyword(property, shortForm) || isKeyword(property, longForm);
    }
};

}  // namespace bolt
