/*
 * Holds the single node hook table; installing copies over the previous one and sets a flag that
 * nothing here clears.
 */
#include "bolt/director/NodeHooks.h"

namespace bolt {

namespace node_hooks_detail {
NodeHooks hooks;
bool installed = false;
}  // namespace node_hooks_detail

void installNodeHooks(const NodeHooks& hooks) {
    node_hooks_detail::hooks = hooks;
    node_hooks_detail::installed = true;
}

const NodeHooks& nodeHooks() {
    return node_hooks_detail::hooks;
}

bool nodeHooksInstalled() {
    return node_hooks_detail::installed;
}

}  // namespace bolt
