/*
 * Sets a command's sort keys, asking optional scene hooks for the depth of 3D commands.
 */
#include "bolt/renderer/commands/RenderCommand.h"

#include "bolt/renderer/RendererSceneHooks.h"

namespace bolt {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init(float globalZOrder, const Mat4& modelView, uint32_t flags) {
    _globalOrder = globalZOrder;
    if (flags & FLAGS_RENDER_AS_3D) {
        _is3D = true;
        const RendererSceneHooks& hooks = rendererSceneHooks();
        Camera* camera = hooks.getVisitingCamera ? hooks.getVisitingCamera() : nullptr;
        // A missing depth hook also leaves _depth at its earlier value, 0 on a new command.
        if (camera && hooks.getDepthInView) _depth = hooks.getDepthInView(camera, modelView);
    } else {
        _is3D = false;
        _depth = 0.0f;
    }
}

}  // namespace bolt
