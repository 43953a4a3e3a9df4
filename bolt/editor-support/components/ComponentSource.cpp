#include "bolt/editor-support/components/ComponentSource.h"

#include "bolt/editor-support/layout/json/BJsonLoader.h"

namespace studio {

stExpBJsonNode* ComponentSource::binaryChild(int position) const {
    if (children == nullptr || loader == nullptr || position < 0 || position >= childCount) return nullptr;
    return &children[position];
}

const char* ComponentSource::binaryText(int position) const {
    stExpBJsonNode* child = binaryChild(position);
    return child ? child->getValueText(loader) : nullptr;
}

}  // namespace studio
