#pragma once

#include <functional>

#include "bolt/renderer/commands/CommandCallback.h"
#include "bolt/renderer/commands/RenderCommand.h"

namespace bolt {

// A command that draws itself with its own GL calls; the renderer flushes its batches first.
class CustomCommand : public RenderCommand {
public:
    CustomCommand();
    ~CustomCommand();

    using RenderCommand::init;
    // Only stores the order (a 2D command with depth untouched).
    void init(float globalZOrder);

    // Calls the draw callback when one is set.
    void runCallback() const;

    // Set by nodes every frame, usually with a lambda holding the model-view: kept in place.
    CommandCallback func;
};

}  // namespace bolt
