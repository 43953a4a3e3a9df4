#pragma once

#include "bolt/particle3d/affectors/PUAffectorTranslator.h"
#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

class PUAbstractNode;
class PUDynamicAttribute;
class PUObjectAbstractNode;
class PUScriptCompiler;

// What the translators of the motion, flocking, follower, colour and rotation kinds share on top
// of the value readers of the affector translator: the affector of their own class, and rates that
// a script writes either as one number or as a nested dynamic-attribute object.
class PUAffectorKindTranslator : public PUScriptTranslator {
public:
    ~PUAffectorKindTranslator() override = default;

protected:
    // The value readers every affector kind uses.
    using Common = PUAffectorTranslator;

    // The affector stored in the context of the object node that owns this property or object, or
    // null when there is none or it is not of the asked class.
    template <class AffectorType>
    static AffectorType* affectorOf(PUAbstractNode* node) {
        return dynamic_cast<AffectorType*>(Common::affectorOf(node));
    }

    // The node as an object whose class name is either keyword, or null.
    static PUObjectAbstractNode* objectNamed(PUAbstractNode* node, unsigned keyword, unsigned otherKeyword);

    // A new fixed attribute of the property's one real, owned by the caller; null when the
    // property does not hold exactly one real.
    static PUDynamicAttribute* readFixedAttribute(PUAbstractNode* property);

    // Translates a nested dynamic-attribute object and hands back the attribute it built (owned by
    // the caller), or null when nothing was built.
    static PUDynamicAttribute* translateAttribute(PUScriptCompiler* compiler, PUObjectAbstractNode* object);
};

}  // namespace bolt
