#pragma once

// Every action that changes how a node looks over time: visibility, opacity and colour.
#include "bolt/scene/actions/ActionVisualBlink.h"
#include "bolt/scene/actions/ActionVisualFade.h"
#include "bolt/scene/actions/ActionVisualTint.h"
