#pragma once

#include <string>

#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

class PUAbstractNode;
class PUAffector;
class PUDynamicAttribute;
class PUObjectAbstractNode;
class PUPropertyAbstractNode;
class PUScriptCompiler;

// What the translators of the affector kinds share: finding the affector that the enclosing
// "affector" object made, and reading one value of a property in the forms the keyword tables use.
// Every reader checks the value count and form first and leaves its output alone when either is
// wrong, so a malformed property is simply not consumed.
class PUAffectorKindTranslator : public PUScriptTranslator {
public:
    ~PUAffectorKindTranslator() override = default;

protected:
    // The affector stored in the context of the object node that owns this property or object,
    // or null when there is none or it is not of the asked class.
    template <class AffectorType>
    static AffectorType* affectorOf(PUAbstractNode* node) {
        return dynamic_cast<AffectorType*>(owningAffector(node));
    }
    static PUAffector* owningAffector(PUAbstractNode* node);

    // True when name equals one of the keywords.
    static bool isKeyword(const std::string& name, const char* keyword, const char* otherKeyword = nullptr);

    bool readFloat(PUPropertyAbstractNode* property, float& value);
    bool readBool(PUPropertyAbstractNode* property, bool& value);
    bool readUInt(PUPropertyAbstractNode* property, unsigned int& value);
    bool readWord(PUPropertyAbstractNode* property, std::string& value);
    bool readVec3(PUPropertyAbstractNode* property, Vec3& value);

    // A new fixed attribute of one real, owned by the caller; null when the property does not hold
    // exactly one real.
    PUDynamicAttribute* readFixedAttribute(PUPropertyAbstractNode* property);

    // Translates a nested dynamic-attribute object and hands back the attribute it built (owned by
    // the caller), or null when nothing was built.
    static PUDynamicAttribute* translateAttribute(PUScriptCompiler* compiler, PUObjectAbstractNode* object);
};

}  // namespace bolt
