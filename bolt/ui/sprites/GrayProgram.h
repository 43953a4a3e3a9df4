#pragma once

namespace bolt {

class GLProgramState;

namespace ui {

// The disabled look of widgets and nine-slice sprites that have no disabled image: the texture's
// luminance in the colour channels, its alpha kept, the vertex colour left out. One program for
// every node, kept in the program cache, and its one shared state: switching looks makes nothing
// new. Null when the program cannot be built. Main thread only.
GLProgramState* grayProgramState();

}  // namespace ui
}  // namespace bolt
