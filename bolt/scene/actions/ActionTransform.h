#pragma once

// Every action that changes a node's position, rotation, scale or skew over time.
#include "bolt/scene/actions/ActionTransformBezier.h"
#include "bolt/scene/actions/ActionTransformJump.h"
#include "bolt/scene/actions/ActionTransformMove.h"
#include "bolt/scene/actions/ActionTransformRotate.h"
#include "bolt/scene/actions/ActionTransformScale.h"
#include "bolt/scene/actions/ActionTransformSkew.h"
