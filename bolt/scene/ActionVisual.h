#pragma once

// Every action that changes how a node looks over time: visibility, opacity and colour.
#include "bolt/scene/ActionVisualBlink.h"
#include "bolt/scene/ActionVisualFade.h"
#include "bolt/scene/ActionVisualTint.h"
