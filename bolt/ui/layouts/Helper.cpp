#include "bolt/ui/layouts/Helper.h"

#include "bolt/scene/nodes/Node.h"
#include "bolt/ui/layouts/LayoutComponent.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {
namespace ui {
namespace {

bool g_layoutSystemActive = true;

template <typename Matches>
Widget* seekWidget(Widget* root, const Matches& matches) {
    if (!root) return nullptr;
    if (matches(root)) return root;
    for (Node* child : root->getChildren()) {
        if (Widget* found = seekWidget(dynamic_cast<Widget*>(child), matches)) return found;
    }
    return nullptr;
}

// The byte length of a UTF-8 character from its first byte; 0 for a byte no character starts with.
std::size_t utf8CharLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

}  // namespace

Widget* Helper::seekWidgetByTag(Widget* root, int tag) {
    return seekWidget(root, [tag](Widget* widget) { return widget->getTag() == tag; });
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name) {
    return seekWidget(root, [&name](Widget* widget) { return widget->getName() == name; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int tag) {
    return seekWidget(root, [tag](Widget* widget) { return widget->getActionTag() == tag; });
}

std::string Helper::getSubStringOfUTF8String(const std::string& str, std::size_t start, std::size_t length) {
    if (length == 0) return std::string();
    const bool toEnd = length == std::string::npos || length > std::string::npos - start;
    const std::size_t end = toEnd ? std::string::npos : start + length;
    std::size_t character = 0;
    std::size_t startByte = std::string::npos;
    std::size_t endByte = std::string::npos;
    // The whole string is scanned: a bad lead byte anywhere makes the result empty.
    for (std::size_t i = 0; i < str.size();) {
        const std::size_t size = utf8CharLength(static_cast<unsigned char>(str[i]));
        if (size == 0) return std::string();
        if (character == start) startByte = i;
        if (!toEnd && character == end) endByte = i;
        i += size;
        ++character;
    }
    if (startByte == std::string::npos) return std::string();
    // A last character cut short by the end of the string ends at the end of the string.
    if (endByte == std::string::npos || endByte > str.size()) return str.substr(startByte);
    return str.substr(startByte, endByte - startByte);
}

void Helper::changeLayoutSystemActiveState(bool active) {
    g_layoutSystemActive = active;
}

bool Helper::isLayoutSystemActive() {
    return g_layoutSystemActive;
}

void Helper::doLayout(Node* rootNode) {
    if (!g_layoutSystemActive || !rootNode) return;
    // A refresh may re-parent or remove a child: walk a retained copy of the list.
    std::vector<Node*> children = rootNode->getChildren();
    for (Node* child : children) child->retain();
    for (Node* child : children) {
        if (child->getParent() != rootNode) continue;
        if (auto* component =
                dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::COMPONENT_NAME))) {
            component->refreshLayout();
        }
    }
    for (Node* child : children) child->release();
}

Rect Helper::restrictCapInsetRect(const Rect& capInsets, const Size& textureSize) {
    float x = capInsets.origin.x;
    float y = capInsets.origin.y;
    float width = capInsets.size.width;
    float height = capInsets.size.height;
    if (textureSize.width < width) {
        x = 0.0f;
        width = 0.0f;
    }
    if (textureSize.height < height) {
        y = 0.0f;
        height = 0.0f;
    }
    return Rect(x, y, width, height);
}

}  // namespace ui
}  // namespace bolt
