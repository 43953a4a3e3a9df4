#include "bolt/particle3d/script/PUTechniqueTranslator.h"

namespace bolt {

void PUTechniqueTranslator::translateNode(PUScriptCompiler*, PUAbstractNode*) {}

}  // namespace bolt
