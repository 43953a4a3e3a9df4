/*
 * Runs a node's own draw callback; one left empty is skipped, since calling it would throw.
 */
#include "bolt/renderer/commands/CustomCommand.h"

namespace bolt {

CustomCommand::CustomCommand() {
    _type = Type::CUSTOM_COMMAND;
}

CustomCommand::~CustomCommand() = default;

void CustomCommand::init(float globalZOrder) {
    _globalOrder = globalZOrder;
}

void CustomCommand::runCallback() const {
    if (func) func();
}

}  // namespace bolt
