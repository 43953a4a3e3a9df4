#pragma once

// The script's raw GL side: the global table "gl" (direct OpenGL ES 2.0 calls), the class
// "bt.GLNode" (a node whose draw step calls a script function) and the table "bt.DrawPrimitives"
// (immediate drawing for use inside such a function).

#include <cstddef>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

// With the globals table on top of the stack: declares "bt.GLNode" (with "create" and
// "setShaderProgram") and "bt.DrawPrimitives" inside "bt", then the table "gl". Returns 1.
int lua_bolt_open_opengl_manual(lua_State* L);

// Adds "registerScriptDrawHandler" and "unregisterScriptDrawHandler" to the class registered as
// "bt.GLNode". Returns 0 without a state, else 1.
int lua_bolt_open_glnode_draw_handler(lua_State* L);

namespace bolt::lua_opengl {

// The names of GL's extension text as "gl.getSupportedExtensions" reports them: a space, a comma
// and the end of the text close a name, and the character right after a separator always starts
// the next one (so ", " leaves the space at the front of the next name).
std::vector<std::string> splitExtensionNames(const char* text, size_t length);

}  // namespace bolt::lua_opengl
