// Our skeletal-animation runtime: atlases, skeleton data read from JSON, skeletons posed by bones,
// slots and attachments, animations and the animation state that plays and mixes them. It knows
// nothing of the engine: textures and file reading come from the host hooks (Extension.h), which
// the host installs with spSetHostHooks before it reads atlases; memory that crosses between the
// two (file buffers, vertex buffers) comes from spMalloc and goes back through spFree.
// Readers return null on bad input with the reason (spAtlas_create's error, spSkeletonJson's error).
//
// ATLAS TEXT FORMAT
//   One record per line; blank lines and lines starting with '#' are skipped; fields separated by
//   spaces or tabs; the name is the rest of the line after the numbers (it may hold spaces).
//     page <width> <height> <image file>
//     region <x> <y> <width> <height> <rotate> <name>
//   A region belongs to the last page before it. x, y, width and height are the packed rectangle on
//   the page in pixels, y downward from the top; rotate is 1 when the image was turned 90 degrees
//   clockwise to pack it (its own width is then the rectangle's height), else 0. Page sizes are
//   1..16384; a region must lie inside its page. Region names are unique.
//
// SKELETON JSON FORMAT (every key optional unless said otherwise)
//   {
//     "skeleton": { "width": w, "height": h },
//     "bones": [ { "name": n (required, unique), "parent": name of an earlier bone, "length": l,
//                  "x": x, "y": y, "rotation": degrees, "scaleX": 1, "scaleY": 1 }, ... ],
//     "slots": [ { "name": n (required, unique), "bone": bone name (required),
//                  "color": "rrggbbaa", "attachment": name, "additive": false }, ... ],   (draw order)
//     "skins": { skin name: { slot name: { attachment name: attachment, ... } } },   ("default" is the
//     default skin) "events": { event name: { "int": 0, "float": 0, "string": "" } }, "animations": {
//     animation name: animation }
//   }
//   attachment, by "type" (default "region"):
//     "region":      { "path": region name (default: the attachment name), "x", "y", "rotation",
//                      "scaleX", "scaleY", "width", "height" (default: the region's own size), "color" }
//     "mesh":        { "path", "vertices": [x, y, ...], "uvs": [u, v, ...] (0..1 in the region,
//                      as many as vertices), "triangles": [i, ...] (multiple of 3, each < vertex count),
//                      "color" }
//     "skinnedmesh": { "path", "vertices": [ per vertex: bone count n, then n × (bone index, x, y,
//                      weight) ], "uvs", "triangles", "color" }
//   animation:
//     { "bones": { bone name: { "rotate": [ { "time": t, "angle": degrees, "curve": c }, ... ],
//                               "translate": [ { "time", "x", "y", "curve" } ],
//                               "scale": [ { "time", "x", "y", "curve" } ] } },
//       "slots": { slot name: { "color": [ { "time", "color": "rrggbbaa", "curve" } ],
//                               "attachment": [ { "time", "name": name or null } ] } },
//       "drawOrder": [ { "time", "order": [ every slot name once ] or absent for the setup order } ],
//       "events": [ { "time", "name": event name, "int", "float", "string" (default: the event's) } ] }
//   Key times are seconds, ascending, non-negative; "curve" is "linear" (default) or "stepped" and
//   shapes the span from its key to the next. Rotation keys add to the setup rotation, translation
//   keys to the setup position, scale keys multiply the setup scale. The duration is the last key time.
//   Limits: the file up to SP_MAX_FILE_BYTES, nesting 32, 4096 bones, slots, attachments per skin
//   and keys per timeline, 65535 vertices per mesh, 8 bones per skinned vertex.
#pragma once

#include "sim/spine/Animation.h"
#include "sim/spine/AnimationState.h"
#include "sim/spine/Atlas.h"
#include "sim/spine/Attachment.h"
#include "sim/spine/Extension.h"
#include "sim/spine/Skeleton.h"
#include "sim/spine/SkeletonData.h"
#include "sim/spine/SkeletonJson.h"
