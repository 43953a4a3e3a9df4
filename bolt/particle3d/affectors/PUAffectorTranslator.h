#pragma once

#include <string>

#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

class PUAffector;

// Turns an "affector" object of a particle script into an affector of its type, attaches it to the
// technique of the enclosing object and reads the properties every affector has; the rest goes to
// the translator of the affector's kind.
class PUAffectorTranslator : public PUScriptTranslator {
public:
    PUAffectorTranslator() = default;
    ~PUAffectorTranslator() override = default;

    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;

    // The affector being built; null until a translation creates one.
    PUAffector* getAffector() const { return _affector; }

    // For kind translators: the affector of the object node that owns the property.
    static PUAffector* affectorOf(const PUAbstractNode* property);
    // For kind translators: the property's single value when it passes the value check and
    // converts; false (and the output untouched) otherwise.
    static bool readFloat(const PUAbstractNode* property, float& out);
    static bool readUInt(const PUAbstractNode* property, unsigned& out);
    static bool readBool(const PUAbstractNode* property, bool& out);
    static bool readString(const PUAbstractNode* property, std::string& out);
    // Exactly three numbers.
    static bool readVec3(const PUAbstractNode* property, Vec3& out);

    // True when the node is a property named by either keyword (a short one and a prefixed one).
    static bool isEitherKeyword(const PUAbstractNode* node, unsigned keyword, unsigned otherKeyword);

    // For kind translators: read the value and hand it to the setter; true when it was applied.
    template <typename Setter>
    static bool applyFloat(const PUAbstractNode* property, Setter setter) {
        float value = 0.0f;
        return readFloat(property, value) && (setter(value), true);
    }
    template <typename Setter>
    static bool applyUInt(const PUAbstractNode* property, Setter setter) {
        unsigned value = 0;
        return readUInt(property, value) && (setter(value), true);
    }
    template <typename Setter>
    static bool applyBool(const PUAbstractNode* property, Setter setter) {
        bool value = false;
        return readBool(property, value) && (setter(value), true);
    }
    template <typename Setter>
    static bool applyVec3(const PUAbstractNode* property, Setter setter) {
        Vec3 value;
        return readVec3(property, value) && (setter(value), true);
    }
    // The string must be one of the keywords; the setter gets the index of the one it matched.
    // False, and nothing set, for any other word.
    template <typename Setter, size_t N>
    static bool applyChoice(const PUAbstractNode* property, const unsigned (&keywords)[N], Setter setter) {
        std::string value;
        if (!readString(property, value)) {
            return false;
        }
        for (size_t i = 0; i < N; ++i) {
            if (PUScriptKeywordTable::matches(value, keywords[i])) {
                setter(i);
                return true;
            }
        }
        return false;
    }

private:
    // True when the property is one of the common keywords (applied or, when its value does not
    // pass, ignored).
    bool handleCommonProperty(PUPropertyAbstractNode* property);

    PUAffector* _affector = nullptr;
};

}  // namespace bolt
