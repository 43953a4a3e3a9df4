#include "bolt/editor-support/layout/gui/GUIReader.h"

namespace studio {

namespace {
GUIReader* s_instance = nullptr;
}

GUIReader* GUIReader::getInstance() {
    if (!s_instance) s_instance = new GUIReader();
    return s_instance;
}

void GUIReader::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

}  // namespace studio
