/*
 * Words and logs the complaints about a script. Each warning here passes through warnScriptLine,
 * which drops repeats; the node versions take file and line from the node and do nothing on null.
 * describeScriptObject supplies the place name that callers put into their text.
 */
#include "bolt/particle3d/script/PUScriptWarnings.h"

#include "bolt/foundation/Log.h"
#include "bolt/foundation/WarnedNames.h"
#include "bolt/particle3d/script/PUAbstractNode.h"

namespace bolt {

void warnScriptLine(const std::string& file, uint32_t line, const std::string& what) {
    static WarnedNames told(256);
    const std::string name = file.empty() ? std::string("(script text)") : file;
    if (!told.firstTime(name + '\n' + std::to_string(line) + '\n' + what)) return;
    BOLT_LOG_WARN("Particle script: \"%s\" line %u: %s", name.c_str(), static_cast<unsigned>(line),
                  what.c_str());
}

void warnScriptNode(const PUAbstractNode* node, const std::string& what) {
    if (node == nullptr) return;
    warnScriptLine(node->file, node->line, what);
}

void warnUnknownKind(const PUAbstractNode* object) {
    if (object == nullptr || object->type != PUAbstractNode::Object) return;
    const auto* node = static_cast<const PUObjectAbstractNode*>(object);
    if (node->name.empty()) {
        warnScriptNode(node, node->className + " names no kind; it is left out");
    } else {
        warnScriptNode(node, "unknown " + node->className + " kind \"" + node->name + "\"; it is left out");
    }
}

std::string describeScriptObject(const PUAbstractNode* node) {
    if (node == nullptr || node->type != PUAbstractNode::Object) return "the script's top level";
    const auto* object = static_cast<const PUObjectAbstractNode*>(node);
    std::string text = object->className;
    if (!object->name.empty()) text += " " + object->name;
    for (const auto& value : object->values) {
        // Null entries and values that are not atoms are left out of the description.
        if (value && value->type == PUAbstractNode::Atom) text += " " + value->getText();
    }
    return text;
}

}  // namespace bolt
