#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"

#include <cstring>

namespace studio {

SldToSlbConverter* SldToSlbConverter::getInstance() {
    static SldToSlbConverter* instance = new SldToSlbConverter();
    return instance;
}

SldToSlbConverter::SldToSlbConverter() = default;

void SldToSlbConverter::deleteBuilder() {
    _builder.reset();
}

std::string SldToSlbConverter::mapEditorClassName(const std::string& className) {
    static const struct {
        const char* editorName;
        const char* className;
    } kNames[] = {{"Panel", "Layout"},       {"TextArea", "Text"},         {"TextButton", "Button"},
                  {"Label", "Text"},         {"LabelAtlas", "TextAtlas"},  {"LabelBMFont", "TextBMFont"}};
    for (const auto& entry : kNames) {
        if (className == entry.editorName) return entry.className;
    }
    return className;
}

int SldToSlbConverter::resolveResourceType(const char* typeText) const {
    if (typeText == nullptr) return 1;
    if (std::strcmp(typeText, "Normal") == 0 || std::strcmp(typeText, "Default") == 0) return 0;
    if (std::strcmp(typeText, "MarkedSubImage") == 0) return isSimulator ? 0 : 1;
    return 1;
}

}  // namespace studio
