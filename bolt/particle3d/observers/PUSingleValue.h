#pragma once

#include <string>

#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

// Reads a property that must hold exactly one value of the form, as the observer and handler
// translators do for their one-value keywords: false, with `value` untouched, for a wrong count or a
// value that does not convert.
bool readSingleBool(const PUAbstractNode* property, bool& value);
bool readSingleFloat(const PUAbstractNode* property, float& value);
bool readSingleUInt(const PUAbstractNode* property, unsigned& value);
bool readSingleWord(const PUAbstractNode* property, std::string& value);

}  // namespace bolt
