#include "bolt/particle3d/script/PUParticleSystem3DTranslator.h"

namespace bolt {

void PUParticleSystem3DTranslator::translateNode(PUScriptCompiler*, PUAbstractNode*) {}

}  // namespace bolt
