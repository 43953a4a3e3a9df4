/*
 * Keeps the single hook table in a function-local static, built on first use; installing
 * overwrites it whole and reading returns it by reference.
 */
#include "bolt/renderer/RendererSceneHooks.h"

namespace bolt {
namespace renderer_scene_hooks_detail {

RendererSceneHooks& table() {
    static RendererSceneHooks hooks;
    return hooks;
}

}  // namespace renderer_scene_hooks_detail

void installRendererSceneHooks(const RendererSceneHooks& hooks) {
    renderer_scene_hooks_detail::table() = hooks;
}

const RendererSceneHooks& rendererSceneHooks() {
    return renderer_scene_hooks_detail::table();
}

}  // namespace bolt
