#pragma once

// Every action that changes a node's position, rotation, scale or skew over time.
#include "bolt/scene/ActionTransformBezier.h"
#include "bolt/scene/ActionTransformJump.h"
#include "bolt/scene/ActionTransformMove.h"
#include "bolt/scene/ActionTransformRotate.h"
#include "bolt/scene/ActionTransformScale.h"
#include "bolt/scene/ActionTransformSkew.h"
