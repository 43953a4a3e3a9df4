// The script table "gl": direct OpenGL ES 2.0 calls for game scripts, mostly for drawing inside a
// GL node's draw handler. Entries whose names begin with "_" deal in GL object names.
//
// Every buffer handed to GL is sized from what GL itself will read or write (image sizes under the
// pixel-store state, count x components for uniform arrays, the index count for drawElements),
// never from the count a script passed: the script's count only says how many table elements are
// read into it, and the rest stays zero.

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "bolt/renderer/GL.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/gl/LuaOpenGL.h"
#include "bolt/scripting/lua-bindings/gl/LuaOpenGLDetail.h"

namespace bolt::lua_opengl {
namespace {

// ---- plain calls: each argument converted by the GL parameter's type ----

template <class T>
T argumentAs(lua_State* L, int index) {
    // The GL parameter's type picks the conversion, not the letter in the function list, which
    // only decides the test. drawArrays is listed as "uuu", yet its GLint and GLsizei parameters
    // take the signed path, so 4294967295 reaches GL as -1.
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(numberArgument(L, index));
    } else if constexpr (std::is_unsigned_v<T>) {
        // GL booleans take the low 8 bits.
        return static_cast<T>(argU(L, index));
    } else {
        return static_cast<T>(argI(L, index));
    }
}

// Expands to one conversion per GL parameter, K counting from 0 and script arguments from 1:
// blendFunc reads arguments 1 and 2. The number of arguments is not tested here, so an entry's
// letters must be as many as the parameters of its GL function.
template <class R, class... P, size_t... K>
R callGL(R (*fn)(P...), [[maybe_unused]] lua_State* L, std::index_sequence<K...>) {
    return fn(argumentAs<P>(L, static_cast<int>(K) + 1)...);
}

// Builds the index sequence from the function's own parameter list, so a wrapper needs no argument
// count of its own.
template <class R, class... P>
R callGL(R (*fn)(P...), lua_State* L) {
    return callGL(fn, L, std::index_sequence_for<P...>{});
}

// How plain hands a GL return value to the script. Signed and Unsigned differ only from 2147483648
// up, where Signed gives a negative number; Boolean gives true or false instead of 1 or 0, which
// matters because 0 counts as true in Lua.
enum class Result { None, Signed, Unsigned, Boolean };

// The GL function is a template argument, so each instantiation is a Lua function of its own and
// can stand directly in the table below. None is needed for functions that return void, as there
// is no value to store in the other branch.
template <auto Fn, Result kind = Result::None>
int plain(lua_State* L) {
    if constexpr (kind == Result::None) {
        callGL(Fn, L);
        return 0;
    } else {
        const auto value = callGL(Fn, L);
        if constexpr (kind == Result::Signed) {
            lua_pushnumber(L, static_cast<lua_Number>(static_cast<int32_t>(value)));
        } else if constexpr (kind == Result::Unsigned) {
            lua_pushnumber(L, static_cast<lua_Number>(static_cast<uint32_t>(value)));
        } else {
            lua_pushboolean(L, value != 0);
        }
        return 1;
    }
}

// "_createBuffer" and friends: one new name (the framebuffer and renderbuffer entries take the
// starting value of the name GL then writes).
template <void (*Gen)(GLsizei, GLuint*), bool kTakesStart>
int createName(lua_State* L) {
    // If GL writes no name, for example because of an error, the script gets this starting value
    // back.
    GLuint name = kTakesStart ? argU(L, 1) : 0;
    Gen(1, &name);
    lua_pushnumber(L, static_cast<lua_Number>(name));
    return 1;
}

// GL's delete functions take an array, here of one name. GL ignores the name 0, so deleting it
// does nothing.
template <void (*Delete)(GLsizei, const GLuint*)>
int deleteName(lua_State* L) {
    const GLuint name = argU(L, 1);
    Delete(1, &name);
    return 0;
}

// ---- sizes of what GL reads and writes ----

bool contextHasES3() {
    // The prefix is 10 characters long, so version[10] is the first digit of the major version:
    // '3' in "OpenGL ES 3.2" passes and '2' in "OpenGL ES 2.0" does not. After a matching prefix
    // that index is at worst the terminating zero. No text, as without a context, counts as not ES
    // 3.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // "OpenGL ES 3.2 Mesa ..."
    return version != nullptr && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3';
}

// Values per pixel, which bytesPerPixel multiplies by the size of one value. The result sizes
// buffers that GL reads or writes, so a format added here must not be given too few.
int64_t componentsOf(GLenum format) {
    switch (format) {
        case GL_ALPHA:
        case GL_LUMINANCE:
        case GL_DEPTH_COMPONENT:
        case 0x1903:  // RED
            return 1;
        case GL_LUMINANCE_ALPHA:
        case 0x8227:  // RG
        case 0x84F9:  // DEPTH_STENCIL
            return 2;
        case GL_RGB:
            return 3;
        default:  // RGBA, BGRA and anything unknown: the widest plain format
            return 4;
    }
}

// Packed types hold a whole pixel in one value, so the format plays no part for them. RGB takes 3
// bytes as UNSIGNED_BYTE, 2 as UNSIGNED_SHORT_5_6_5 and 12 as FLOAT.
int64_t bytesPerPixel(GLenum format, GLenum type) {
    switch (type) {
        case GL_UNSIGNED_BYTE:
        case GL_BYTE:
            return componentsOf(format);
        case GL_UNSIGNED_SHORT_5_6_5:
        case GL_UNSIGNED_SHORT_4_4_4_4:
        case GL_UNSIGNED_SHORT_5_5_5_1:
            return 2;
        case GL_UNSIGNED_SHORT:
        case GL_SHORT:
        case 0x8D61:  // HALF_FLOAT_OES
        case 0x140B:  // HALF_FLOAT
            return 2 * componentsOf(format);
        case GL_UNSIGNED_INT:
        case GL_INT:
        case GL_FLOAT:
            return 4 * componentsOf(format);
        case 0x84FA:  // UNSIGNED_INT_24_8
        case 0x8368:  // UNSIGNED_INT_2_10_10_10_REV
        case 0x8C3B:  // UNSIGNED_INT_10F_11F_11F_REV
        case 0x8C3E:  // UNSIGNED_INT_5_9_9_9_REV
            return 4;
        default:  // an unknown type is given room for four floats a pixel
            return 16;
    }
}

// Bytes GL reads (unpack) or writes (pack) for a width x height image under the pixel-store state.
int64_t imageBytes(GLint width, GLint height, GLenum format, GLenum type, bool pack) {
    // An empty or negative size needs no bytes; scratch still returns a valid pointer, and GL
    // judges the size itself.
    if (width <= 0 || height <= 0) return 0;
    // 4 is GL's initial alignment; it stands if the query writes nothing.
    GLint alignment = 4;
    glGetIntegerv(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT, &alignment);
    GLint rowLength = 0;
    GLint skipRows = 0;
    GLint skipPixels = 0;
    if (contextHasES3()) {
        // Row length and skips exist from ES 3 on; asking an ES 2 context would raise a GL error.
        glGetIntegerv(pack ? 0x0D02 : 0x0CF2, &rowLength);   // PACK_ROW_LENGTH / UNPACK_ROW_LENGTH
        glGetIntegerv(pack ? 0x0D03 : 0x0CF3, &skipRows);    // PACK_SKIP_ROWS / UNPACK_SKIP_ROWS
        glGetIntegerv(pack ? 0x0D04 : 0x0CF4, &skipPixels);  // PACK_SKIP_PIXELS / UNPACK_SKIP_PIXELS
    }
    if (alignment < 1) alignment = 1;
    const int64_t pixel = bytesPerPixel(format, type);
    // A row length set in the pixel store replaces the width as the distance between rows, while
    // the last row still counts with the image's width below.
    const int64_t rowPixels = rowLength > 0 ? rowLength : width;
    // Rounds the row up to a multiple of the alignment. Five RGB byte pixels are 15 bytes; with
    // alignment 4 that is (15 + 3) / 4 * 4 = 16.
    const int64_t row = (rowPixels * pixel + alignment - 1) / alignment * alignment;
    // Skipped rows and all image rows but the last count with their padding; the last one ends at
    // its last pixel. A 5 x 2 RGB byte image with alignment 4 needs 1 * 16 + 5 * 3 = 31 bytes, and
    // skipping one row makes it 47.
    return (std::max(skipRows, 0) + int64_t(height) - 1) * row +
           (std::max(skipPixels, 0) + int64_t(width)) * pixel;
}

// Fills `slots` floats from the first min(count, slots) elements of the table.
void readFloats(lua_State* L, int table, int64_t count, GLfloat* out, int64_t slots) {
    // The smaller of the two bounds keeps writes inside the buffer and reads within what the
    // script announced. A negative count reads nothing. Slots that are not reached keep their
    // value, so callers pass zeroed memory.
    const int64_t n = std::min(count, slots);
    for (int64_t k = 0; k < n; ++k) out[k] = static_cast<GLfloat>(tableNumber(L, table, k + 1));
}

// The integer twin of readFloats, with the same bounds. Fractions are cut toward zero: 2.7 gives 2
// and -1.5 gives -1.
void readInts(lua_State* L, int table, int64_t count, GLint* out, int64_t slots) {
    const int64_t n = std::min(count, slots);
    for (int64_t k = 0; k < n; ++k) out[k] = toInt32(tableNumber(L, table, k + 1));
}

// ---- entries with strings, tables and queries ----

int getSupportedExtensions(lua_State* L) {
    const char* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    lua_newtable(L);
    // Without a current context GL gives no text: the table stays empty.
    if (text == nullptr) return 1;
    // The names are pushed as they are split: nothing here needs a destructor if a push fails.
    lua_Integer index = 1;
    // A single space at the end of the text adds no empty name: "A B " gives "A" and "B", because
    // the scan steps past the end after the last separator.
    forEachExtensionName(text, std::strlen(text), [L, &index](const char* name, size_t size) {
        lua_pushlstring(L, name, size);
        lua_rawseti(L, -2, static_cast<int>(index++));
    });
    return 1;
}

int bindAttribLocation(lua_State* L) {
    const char* name = argS(L, 3);
    // nil passes the string test; GL is not handed a null name.
    if (name != nullptr) glBindAttribLocation(argU(L, 1), argU(L, 2), name);
    return 0;
}

template <GLint (*Locate)(GLuint, const GLchar*)>
int getLocation(lua_State* L) {
    // nil passes the string test, so the name can be null. The script then gets -1, the value GL
    // itself uses for a name it does not find.
    const char* name = argS(L, 2);
    lua_pushnumber(L, name != nullptr ? Locate(argU(L, 1), name) : -1);
    return 1;
}

int shaderSource(lua_State* L) {
    const char* source = argS(L, 2);
    // A null length array tells GL that the text ends at its first zero byte. The string is still
    // on the Lua stack during the call, and GL takes its own copy.
    if (source != nullptr) glShaderSource(static_cast<GLuint>(argI(L, 1)), 1, &source, nullptr);
    return 0;
}

int bufferData(lua_State* L) {
    // The script gives the size in floats, not bytes: 3 means three table elements and a 12-byte
    // buffer. A negative size counts as 0.
    const int64_t count = std::max<int64_t>(argL(L, 2), 0);
    auto* data = static_cast<GLfloat*>(scratch(L, count * 4, "glBufferData"));
    readFloats(L, 3, count, data, count);
    glBufferData(argU(L, 1), static_cast<GLsizeiptr>(count * 4), data, argU(L, 4));
    return 0;
}

int bufferSubData(lua_State* L) {
    // The offset is in floats too. Offset 2 with 3 floats overwrites bytes 8 to 19 of the bound
    // buffer.
    const int64_t offset = argL(L, 2);
    const int64_t count = std::max<int64_t>(argL(L, 3), 0);
    auto* data = static_cast<GLfloat*>(scratch(L, count * 4, "glBufferSubData"));
    readFloats(L, 4, count, data, count);
    glBufferSubData(argU(L, 1), static_cast<GLintptr>(offset * 4), static_cast<GLsizeiptr>(count * 4), data);
    return 0;
}

// The compressed uploads read image-size bytes whatever the count of floats given.
int compressedTexImage2D(lua_State* L) {
    const GLsizei imageSize = argI(L, 7);
    // Whole floats are allocated, rounded up so that the last bytes are covered: an image size of
    // 10 gives (10 + 3) / 4 = 3 floats, 12 bytes, of which GL reads 10. A negative size gives no
    // slots but is passed on as it is, for GL to refuse.
    const int64_t slots = (std::max<int64_t>(imageSize, 0) + 3) / 4;
    auto* data = static_cast<GLfloat*>(scratch(L, slots * 4, "glCompressedTexImage2D"));
    readFloats(L, 9, argL(L, 8), data, slots);
    glCompressedTexImage2D(argU(L, 1), argI(L, 2), argU(L, 3), argI(L, 4), argI(L, 5), argI(L, 6), imageSize,
                           data);
    return 0;
}

int compressedTexSubImage2D(lua_State* L) {
    const GLsizei imageSize = argI(L, 8);
    // The same rounding as in compressedTexImage2D. The arguments sit one place later here,
    // because two offsets take the place of the border.
    const int64_t slots = (std::max<int64_t>(imageSize, 0) + 3) / 4;
    auto* data = static_cast<GLfloat*>(scratch(L, slots * 4, "glCompressedTexSubImage2D"));
    readFloats(L, 10, argL(L, 9), data, slots);
    glCompressedTexSubImage2D(argU(L, 1), argI(L, 2), argI(L, 3), argI(L, 4), argI(L, 5), argI(L, 6),
                              argU(L, 7), imageSize, data);
    return 0;
}

int texImage2D(lua_State* L) {
    const GLint width = argI(L, 4);
    const GLint height = argI(L, 5);
    const GLenum format = argU(L, 7);
    const GLenum type = argU(L, 8);
    // An upload reads memory under the unpack state, hence false. The state is queried on each
    // call because scripts can change it with pixelStorei.
    const int64_t bytes = imageBytes(width, height, format, type, false);
    auto* data = static_cast<GLubyte*>(scratch(L, bytes, "glTexImage2D"));
    // The script's count is capped at the image's size, so a longer table cannot write past the
    // buffer, and a shorter one leaves the rest of the image zero.
    const int64_t n = std::min<int64_t>(argU(L, 9), bytes);
    // Each table element fills one byte whatever the pixel type, so one RGBA float pixel takes 16
    // elements. Only the low 8 bits are kept: 300 becomes 44.
    for (int64_t k = 0; k < n; ++k) data[k] = static_cast<GLubyte>(toInt32(tableNumber(L, 10, k + 1)));
    // The data pointer is not null even when the count is 0, so the texture starts out zeroed;
    // with a null pointer GL would leave its contents undefined.
    glTexImage2D(argU(L, 1), argI(L, 2), argI(L, 3), width, height, argI(L, 6), format, type, data);
    return 0;
}

// Uploads zeros and returns them: scripts used it to clear part of a texture.
int texSubImage2D(lua_State* L) {
    const GLint width = argI(L, 5);
    const GLint height = argI(L, 6);
    const GLenum format = argU(L, 7);
    const GLenum type = argU(L, 8);
    const int64_t length = argU(L, 9);
    // The buffer serves two readers, GL for the image and the loop below for the returned table,
    // so it takes the larger need. A 1 x 1 RGBA byte image with length 10 gets 10 bytes.
    const int64_t bytes = std::max(length, imageBytes(width, height, format, type, false));
    auto* data = static_cast<GLubyte*>(scratch(L, bytes, "glTexSubImage2D"));
    glTexSubImage2D(argU(L, 1), argI(L, 2), argI(L, 3), argI(L, 4), width, height, format, type, data);
    // scratch has refused lengths above 268435456 by now, so the casts to int here and in the loop
    // cannot overflow.
    lua_createtable(L, static_cast<int>(length), 0);
    for (int64_t k = 0; k < length; ++k) {
        lua_pushnumber(L, data[k]);
        lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
    return 1;
}

int readPixels(lua_State* L) {
    const GLint width = argI(L, 3);
    const GLint height = argI(L, 4);
    const GLenum format = argU(L, 5);
    const GLenum type = argU(L, 6);
    const int64_t length = std::max<int64_t>(argL(L, 7), 0);
    // GL writes the full image under the pack state whatever length the script gave, so the buffer
    // must hold at least that. For 2 x 2 RGBA bytes and length 4, GL writes 16 bytes and the
    // script gets the first 4.
    const int64_t bytes = std::max(length, imageBytes(width, height, format, type, true));
    auto* data = static_cast<GLubyte*>(scratch(L, bytes, "glReadPixels"));
    glReadPixels(argI(L, 1), argI(L, 2), width, height, format, type, data);
    lua_createtable(L, static_cast<int>(length), 0);
    // The result is a table of bytes from 0 to 255, even when the pixel type is wider; a length
    // beyond the image adds zeros.
    for (int64_t k = 0; k < length; ++k) {
        lua_pushnumber(L, data[k]);
        lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
    return 1;
}

int drawElements(lua_State* L) {
    const GLenum mode = argU(L, 1);
    const GLsizei count = argI(L, 2);
    const GLenum type = argU(L, 3);
    // The script's number of indices picks the mode: 0 draws from the bound element buffer,
    // anything else draws from the table in argument 5.
    const int64_t n = argU(L, 4);
    // The size of one index; it must agree with the pointer casts in the loop that fills the
    // buffer.
    int64_t indexBytes = 0;
    switch (type) {
        case GL_UNSIGNED_INT:
            indexBytes = 4;
            break;
        case GL_UNSIGNED_SHORT:
            indexBytes = 2;
            break;
        case GL_UNSIGNED_BYTE:
            indexBytes = 1;
            break;
        default:
            return 0;  // not an index type: nothing is drawn
    }
    // Both modes need the binding: the first to know that there is a buffer to read, the second to
    // put it back afterwards.
    GLint elementBuffer = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    if (n == 0) {
        // Offset 0 of the bound element buffer; without one GL would read from address 0.
        if (elementBuffer != 0 || count <= 0) glDrawElements(mode, count, type, nullptr);
        return 0;
    }
    // The indices come from the script, so GL reads `count` of them from this buffer.
    const int64_t slots = std::max<int64_t>(count, 0);
    // Sized by the count GL will read, not by the number of indices given. The zero fill makes
    // missing ones index 0: count 6 with 3 given draws the 3 and then vertex 0 three times.
    void* indices = scratch(L, slots * indexBytes, "glDrawElements");
    // The table is an optional argument. 0 marks it as missing, and the loop is then skipped,
    // leaving every index 0.
    const int table = lua_istable(L, 5) ? 5 : 0;
    const int64_t given = std::min(n, slots);
    for (int64_t k = 0; table != 0 && k < given; ++k) {
        // The number is read once and then narrowed to the index type, which keeps the low bits:
        // 65537 as an unsigned short becomes 1.
        const lua_Number value = tableNumber(L, table, k + 1);
        if (type == GL_UNSIGNED_INT) {
            static_cast<GLuint*>(indices)[k] = toUInt32(value);
        } else if (type == GL_UNSIGNED_SHORT) {
            static_cast<GLushort*>(indices)[k] = static_cast<GLushort>(toUInt32(value));
        } else {
            static_cast<GLubyte*>(indices)[k] = static_cast<GLubyte>(toUInt32(value));
        }
    }
    // A bound element buffer would turn the pointer into an offset into it.
    if (elementBuffer != 0) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The table has been read and the buffer built before the unbinding, so no script error can
    // come between it and the restore below and leave the element buffer unbound.
    glDrawElements(mode, count, type, indices);
    if (elementBuffer != 0) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
    return 0;
}

// Caps the count from above only, which bounds the buffer the callers build. A negative count
// passes through: the callers size their buffer as for 0 and hand the count to GL, which refuses
// it.
GLsizei uniformCount(lua_State* L, int index) {
    return std::min(argI(L, index), gl::kMaxUniformElements);
}

template <void (*Uniform)(GLint, GLsizei, const GLfloat*), int kComponents>
int uniformFloats(lua_State* L) {
    // Argument 2 counts uniform array elements and argument 3 the floats in the table. uniform3fv
    // with 2 elements needs 6 floats; if the table gives 4, the last two are sent as 0.
    const GLsizei count = uniformCount(L, 2);
    const int64_t slots = std::max<int64_t>(count, 0) * kComponents;
    auto* values = static_cast<GLfloat*>(scratch(L, slots * 4, "glUniformfv"));
    readFloats(L, 4, argI(L, 3), values, slots);
    Uniform(argI(L, 1), count, values);
    return 0;
}

template <void (*Uniform)(GLint, GLsizei, const GLint*), int kComponents>
int uniformInts(lua_State* L) {
    // Works as uniformFloats does, with the table's numbers truncated to integers.
    const GLsizei count = uniformCount(L, 2);
    const int64_t slots = std::max<int64_t>(count, 0) * kComponents;
    auto* values = static_cast<GLint*>(scratch(L, slots * 4, "glUniformiv"));
    readInts(L, 4, argI(L, 3), values, slots);
    Uniform(argI(L, 1), count, values);
    return 0;
}

template <void (*Uniform)(GLint, GLsizei, GLboolean, const GLfloat*), int kSlots, bool kBooleanTranspose>
int uniformMatrix(lua_State* L) {
    // Holds exactly one matrix, in line with the fixed count of 1 given to GL. A count of 32 for a
    // 4 x 4 matrix still reads 16 elements, and missing ones are 0 rather than taken from the
    // identity.
    GLfloat values[kSlots] = {};
    readFloats(L, 4, argI(L, 3), values, kSlots);
    // The 4 x 4 entry takes a boolean ("ibit") and the other two a number ("iiit"). They need
    // separate conversions because 0 is true in Lua: read as a boolean, a transpose of 0 would
    // turn into GL_TRUE.
    const GLboolean transpose =
        kBooleanTranspose ? static_cast<GLboolean>(argB(L, 2)) : static_cast<GLboolean>(argU(L, 2));
    Uniform(argI(L, 1), 1, transpose, values);
    return 0;
}

template <void (*Attrib)(GLuint, const GLfloat*), int kSlots>
int vertexAttribFloats(lua_State* L) {
    // Components the script does not give are 0, the fourth included. vertexAttrib4fv with 3
    // values sends w = 0, whereas vertexAttrib3fv leaves w to GL, which sets it to 1.
    GLfloat values[kSlots] = {};
    readFloats(L, 3, argI(L, 2), values, kSlots);
    Attrib(static_cast<GLuint>(argI(L, 1)), values);
    return 0;
}

// The offset is a byte offset into the bound array buffer. Without one GL would take it as an
// address in this process and read there at the next draw, so the call is not made.
int vertexAttribPointer(lua_State* L) {
    GLint arrayBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    if (arrayBuffer == 0) return 0;
    // GL takes the offset through a pointer parameter, so the number is cast and not used as an
    // address: 12 means byte 12 of the bound buffer.
    const auto offset = static_cast<intptr_t>(argI(L, 6));
    glVertexAttribPointer(argU(L, 1), argI(L, 2), argU(L, 3), argB(L, 4) ? GL_TRUE : GL_FALSE, argI(L, 5),
                          reinterpret_cast<const void*>(offset));
    return 0;
}

// Size, type and name of an active attribute or uniform.
template <void (*GetActive)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*), GLenum kMaxLength>
int getActive(lua_State* L) {
    const GLuint program = argU(L, 1);
    GLint maxLength = 0;
    glGetProgramiv(program, kMaxLength, &maxLength);
    // GL's maximum counts the terminating zero. The byte added below keeps the name terminated in
    // the zeroed buffer even when the maximum is 0.
    maxLength = std::max(maxLength, 0);
    auto* name = static_cast<GLchar*>(scratch(L, int64_t(maxLength) + 1, "glGetActive"));
    // When GL rejects the program or the index it writes nothing, and the script sees size -1,
    // type -1 and an empty name.
    GLint size = -1;
    GLenum type = static_cast<GLenum>(-1);
    GetActive(program, argU(L, 2), maxLength, nullptr, &size, &type, name);
    lua_pushnumber(L, size);
    // The type goes through a signed integer so that the untouched starting value reads as -1, not
    // as 4294967295.
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int32_t>(type)));
    lua_pushstring(L, name);
    return 3;
}

int getAttachedShaders(lua_State* L) {
    const GLuint program = argU(L, 1);
    GLint count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    // The count sizes both the buffer and the result; if GL rejects the program it stays 0 and the
    // script gets an empty table.
    count = std::max(count, 0);
    auto* shaders = static_cast<GLuint*>(scratch(L, int64_t(count) * 4, "glGetAttachedShaders"));
    glGetAttachedShaders(program, count, nullptr, shaders);
    lua_createtable(L, count, 0);
    for (GLint k = 0; k < count; ++k) {
        lua_pushnumber(L, shaders[k]);
        lua_rawseti(L, -2, k + 1);
    }
    return 1;
}

// A log or source text: GL's length first, then the text.
template <void (*GetLength)(GLuint, GLenum, GLint*), GLenum kLength,
          void (*GetText)(GLuint, GLsizei, GLsizei*, GLchar*)>
int getText(lua_State* L) {
    const GLuint object = argU(L, 1);
    GLint length = 0;
    GetLength(object, kLength, &length);
    // GL's length includes the terminating zero and is 0 when there is no text. In that case the
    // text query is skipped and the zeroed buffer gives an empty string.
    length = std::max(length, 0);
    auto* text = static_cast<GLchar*>(scratch(L, int64_t(length) + 1, "glGetInfoLog"));
    if (length > 0) GetText(object, length, nullptr, text);
    // Pushes up to the first zero byte, so the terminator GL counted does not become part of the
    // script's string.
    lua_pushstring(L, text);
    return 1;
}

// The one value of a parameter query; room for more in case a pname writes several.
template <void (*Get)(GLuint, GLenum, GLint*)>
int getObjectParameter(lua_State* L) {
    // The zeros also serve as the answer when GL rejects the object or the parameter name and
    // writes nothing.
    GLint values[16] = {};
    Get(argU(L, 1), argU(L, 2), values);
    lua_pushnumber(L, values[0]);
    return 1;
}

int getTexParameter(lua_State* L) {
    // Asked for as floats so that one query serves every parameter. Enumerants are small enough to
    // be exact: GL_LINEAR comes back as 9729.
    GLfloat values[16] = {};
    glGetTexParameterfv(argU(L, 1), argU(L, 2), values);
    lua_pushnumber(L, values[0]);
    return 1;
}

// The type of the active uniform whose location (or that of one of its array elements) is the
// given one; 0 when none has it.
GLenum activeUniformTypeAt(GLuint program, GLint location) {
    // ES 2 has no query from a location to a type, so this walks the active uniforms, asks GL for
    // the location of each name and compares. The cost grows with the number of uniforms and their
    // array elements.
    GLint active = 0;
    GLint maxLength = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    // A negative location must not enter the search: GL reports -1 for active uniforms without a
    // location, such as built-in ones, and -1 would match them.
    if (active <= 0 || maxLength <= 0 || location < 0) return 0;
    std::string name(static_cast<size_t>(maxLength) + 1, '\0');
    for (GLint index = 0; index < active; ++index) {
        GLint size = 0;
        GLenum type = 0;
        GLsizei length = 0;
        glGetActiveUniform(program, static_cast<GLuint>(index), maxLength, &length, &size, &type, &name[0]);
        // GL's length leaves out the terminator. Copying just that many characters also drops what
        // a longer name from an earlier round left in the shared buffer.
        std::string base(name.data(), static_cast<size_t>(std::max(length, 0)));
        // For an array this tests its first element, since GL gives the array's name and its "[0]"
        // the same location.
        if (glGetUniformLocation(program, base.c_str()) == location) return type;
        if (size <= 1) continue;
        // GL reports arrays with the suffix "[0]". It is cut off so that other indexes can be
        // appended: "lights[0]" becomes "lights" and then "lights[1]".
        if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0) base.resize(base.size() - 3);
        // Starts at 1 because element 0 was tested above; a size of 4 tries elements 1, 2 and 3.
        // Each name is looked up on its own rather than assuming that locations follow one
        // another.
        for (GLint element = 1; element < size; ++element) {
            const std::string elementName = base + "[" + std::to_string(element) + "]";
            if (glGetUniformLocation(program, elementName.c_str()) == location) return type;
        }
    }
    return 0;
}

// The number of floats GL writes for one uniform of this type, 0 for types that are not float. No
// result may exceed the 16 slots of getUniform's array.
int valuesOfFloatUniform(GLenum type) {
    switch (type) {
        case GL_FLOAT:
            return 1;
        case GL_FLOAT_VEC2:
            return 2;
        case GL_FLOAT_VEC3:
            return 3;
        case GL_FLOAT_VEC4:
        case GL_FLOAT_MAT2:
            return 4;
        case GL_FLOAT_MAT3:
            return 9;
        case GL_FLOAT_MAT4:
            return 16;
        default:
            return 0;
    }
}

// The integer counterpart. Booleans and samplers are in neither function, so getUniform answers
// them with an argument error.
int valuesOfIntUniform(GLenum type) {
    switch (type) {
        case GL_INT:
            return 1;
        case GL_INT_VEC2:
            return 2;
        case GL_INT_VEC3:
            return 3;
        case GL_INT_VEC4:
            return 4;
        default:
            return 0;
    }
}

int getUniform(lua_State* L) {
    const GLuint program = argU(L, 1);
    const GLint location = argI(L, 2);
    GLenum type = 0;
    // The search builds strings; it is over before any script error can be raised.
    type = activeUniformTypeAt(program, location);
    // At most one of the two counts is above 0, since no type is listed in both functions. A type
    // of 0, for a location that was not found, makes both 0 and leads to the error below.
    const int floats = valuesOfFloatUniform(type);
    const int ints = valuesOfIntUniform(type);
    if (floats == 0 && ints == 0) {
        // The record names no argument. The slot just above the stack is cleared first, because
        // tolua++ looks at "argument 0" there to name its type.
        lua_pushnil(L);
        lua_pop(L, 1);
        tolua_Error err{};
        err.index = 0;
        err.array = 0;
        err.type = "float or int uniform";
        return lua_binding::raiseArgumentError(L, "glGetUniformfv", &err);
    }
    lua_newtable(L);
    if (floats > 0) {
        // 16 floats hold the largest type listed, a 4 x 4 matrix. GL writes as many values as the
        // type has, and just those go into the table.
        GLfloat values[16] = {};
        glGetUniformfv(program, location, values);
        for (int k = 0; k < floats; ++k) {
            lua_pushnumber(L, values[k]);
            lua_rawseti(L, -2, k + 1);
        }
    } else {
        GLint values[16] = {};
        glGetUniformiv(program, location, values);
        for (int k = 0; k < ints; ++k) {
            lua_pushnumber(L, values[k]);
            lua_rawseti(L, -2, k + 1);
        }
    }
    return 1;
}

int enableVertexAttribs(lua_State* L) {
    // The signed conversion keeps the bits as they are: -1 becomes a mask with all 32 bits set.
    // The mask goes through the state cache, not straight to GL.
    glstate::setVertexAttribMask(static_cast<uint32_t>(argI(L, 1)));
    return 0;
}

// clang-format off
// The 128 entries in their registration order.
const ScriptFunction kGLFunctions[] = {
    {"getSupportedExtensions", "glGetSupportedExtensions", "", getSupportedExtensions},
    {"activeTexture", "glActiveTexture", "u", plain<glActiveTexture>},
    {"_attachShader", "glAttachShader", "uu", plain<glAttachShader>},
    {"_bindAttribLocation", "glBindAttribLocation", "uus", bindAttribLocation},
    {"_bindBuffer", "glBindBuffer", "uu", plain<glBindBuffer>},
    {"_bindFramebuffer", "glBindFramebuffer", "uu", plain<glBindFramebuffer>},
    {"_bindRenderbuffer", "glBindRenderbuffer", "uu", plain<glBindRenderbuffer>},
    {"_bindTexture", "glBindTexture", "uu", plain<glBindTexture>},
    {"blendColor", "glBlendColor", "ffff", plain<glBlendColor>},
    {"blendEquation", "glBlendEquation", "u", plain<glBlendEquation>},
    {"blendEquationSeparate", "glBlendEquationSeparate", "uu", plain<glBlendEquationSeparate>},
    {"blendFunc", "glBlendFunc", "uu", plain<glBlendFunc>},
    {"blendFuncSeparate", "glBlendFuncSeparate", "uuuu", plain<glBlendFuncSeparate>},
    {"bufferData", "glBufferData", "ultu", bufferData},
    {"bufferSubData", "glBufferSubData", "ullt", bufferSubData},
    {"checkFramebufferStatus", "glCheckFramebufferStatus", "u", plain<glCheckFramebufferStatus, Result::Unsigned>},
    {"clear", "glClear", "u", plain<glClear>},
    {"clearColor", "glClearColor", "ffff", plain<glClearColor>},
    {"clearDepthf", "glClearDepthf", "f", plain<glClearDepthf>},
    {"clearStencil", "glClearStencil", "u", plain<glClearStencil>},
    {"colorMask", "glColorMask", "iiii", plain<glColorMask>},
    {"_compileShader", "glCompileShader", "u", plain<glCompileShader>},
    {"compressedTexImage2D", "glCompressedTexImage2D", "uiuiiiilt", compressedTexImage2D},
    {"compressedTexSubImage2D", "glCompressedTexSubImage2D", "uiiiiiuilt", compressedTexSubImage2D},
    {"copyTexImage2D", "glCopyTexImage2D", "uiuiiiii", plain<glCopyTexImage2D>},
    {"copyTexSubImage2D", "glCopyTexSubImage2D", "uiiiiiii", plain<glCopyTexSubImage2D>},
    {"_createProgram", "glCreateProgram", "", plain<glCreateProgram, Result::Signed>},
    {"_createShader", "glCreateShader", "u", plain<glCreateShader, Result::Signed>},
    {"cullFace", "glCullFace", "u", plain<glCullFace>},
    {"_deleteBuffer", "glDeleteBuffers", "u", deleteName<glDeleteBuffers>},
    {"_deleteFramebuffer", "glDeleteFramebuffers", "u", deleteName<glDeleteFramebuffers>},
    {"_deleteProgram", "glDeleteProgram", "u", plain<glDeleteProgram>},
    {"_deleteRenderbuffer", "glDeleteRenderbuffers", "u", deleteName<glDeleteRenderbuffers>},
    {"_deleteShader", "glDeleteShader", "u", plain<glDeleteShader>},
    {"_deleteTexture", "glDeleteTextures", "u", deleteName<glDeleteTextures>},
    {"depthFunc", "glDepthFunc", "u", plain<glDepthFunc>},
    {"depthMask", "glDepthMask", "i", plain<glDepthMask>},
    {"depthRangef", "glDepthRangef", "ff", plain<glDepthRangef>},
    {"detachShader", "glDetachShader", "uu", plain<glDetachShader>},
    {"disable", "glDisable", "u", plain<glDisable>},
    {"disableVertexAttribArray", "glDisableVertexAttribArray", "u", plain<glDisableVertexAttribArray>},
    {"drawArrays", "glDrawArrays", "uuu", plain<glDrawArrays>},
    {"drawElements", "glDrawElements", "uiuu|t", drawElements},
    {"enable", "glEnable", "u", plain<glEnable>},
    {"enableVertexAttribArray", "glEnableVertexAttribArray", "u", plain<glEnableVertexAttribArray>},
    {"finish", "glFinish", "", plain<glFinish>},
    {"flush", "glFlush", "", plain<glFlush>},
    {"framebufferRenderbuffer", "glFramebufferRenderbuffer", "uuuu", plain<glFramebufferRenderbuffer>},
    {"framebufferTexture2D", "glFramebufferTexture2D", "uuuui", plain<glFramebufferTexture2D>},
    {"frontFace", "glFrontFace", "u", plain<glFrontFace>},
    {"_createBuffer", "glGenBuffers", "", createName<glGenBuffers, false>},
    {"_createFramebuffer", "glGenFramebuffers", "u", createName<glGenFramebuffers, true>},
    {"_createRenderbuffer", "glGenRenderbuffers", "u", createName<glGenRenderbuffers, true>},
    {"_createTexture", "glGenTextures", "", createName<glGenTextures, false>},
    {"generateMipmap", "glGenerateMipmap", "u", plain<glGenerateMipmap>},
    {"_getActiveAttrib", "glGetActiveAttrib", "uu", getActive<glGetActiveAttrib, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH>},
    {"_getActiveUniform", "glGetActiveUniform", "uu", getActive<glGetActiveUniform, GL_ACTIVE_UNIFORM_MAX_LENGTH>},
    {"_getAttachedShaders", "glGetAttachedShaders", "u", getAttachedShaders},
    {"_getAttribLocation", "glGetAttribLocation", "us", getLocation<glGetAttribLocation>},
    {"getError", "glGetError", "", plain<glGetError, Result::Signed>},
    {"_getProgramInfoLog", "glGetProgramInfoLog", "u", getText<glGetProgramiv, GL_INFO_LOG_LENGTH, glGetProgramInfoLog>},
    {"_getProgramParameter", "glGetProgramiv", "uu", getObjectParameter<glGetProgramiv>},
    {"_getShaderInfoLog", "glGetShaderInfoLog", "u", getText<glGetShaderiv, GL_INFO_LOG_LENGTH, glGetShaderInfoLog>},
    {"_getShaderSource", "glGetShaderSource", "u", getText<glGetShaderiv, GL_SHADER_SOURCE_LENGTH, glGetShaderSource>},
    {"_getShaderParameter", "glGetShaderiv", "uu", getObjectParameter<glGetShaderiv>},
    {"getTexParameter", "glGetTexParameterfv", "uu", getTexParameter},
    {"_getUniformLocation", "glGetUniformLocation", "us", getLocation<glGetUniformLocation>},
    {"_getUniform", "glGetUniformfv", "uu", getUniform},
    {"hint", "glHint", "uu", plain<glHint>},
    {"isBuffer", "glIsBuffer", "u", plain<glIsBuffer, Result::Boolean>},
    {"isEnabled", "glIsEnabled", "u", plain<glIsEnabled, Result::Boolean>},
    {"isFramebuffer", "glIsFramebuffer", "u", plain<glIsFramebuffer, Result::Boolean>},
    {"isProgram", "glIsProgram", "u", plain<glIsProgram, Result::Boolean>},
    {"isRenderbuffer", "glIsRenderbuffer", "u", plain<glIsRenderbuffer, Result::Boolean>},
    {"isShader", "glIsShader", "u", plain<glIsShader, Result::Boolean>},
    {"isTexture", "glIsTexture", "u", plain<glIsTexture, Result::Boolean>},
    {"lineWidth", "glLineWidth", "f", plain<glLineWidth>},
    {"_linkProgram", "glLinkProgram", "u", plain<glLinkProgram>},
    {"pixelStorei", "glPixelStorei", "ui", plain<glPixelStorei>},
    {"polygonOffset", "glPolygonOffset", "ff", plain<glPolygonOffset>},
    {"readPixels", "glReadPixels", "iiiiuul", readPixels},
    {"releaseShaderCompiler", "glReleaseShaderCompiler", "", plain<glReleaseShaderCompiler>},
    {"renderbufferStorage", "glRenderbufferStorage", "uuii", plain<glRenderbufferStorage>},
    {"sampleCoverage", "glSampleCoverage", "fi", plain<glSampleCoverage>},
    {"scissor", "glScissor", "iiii", plain<glScissor>},
    {"_shaderSource", "glShaderSource", "is", shaderSource},
    {"stencilFunc", "glStencilFunc", "uiu", plain<glStencilFunc>},
    {"stencilFuncSeparate", "glStencilFuncSeparate", "uuiu", plain<glStencilFuncSeparate>},
    {"stencilMask", "glStencilMask", "u", plain<glStencilMask>},
    {"stencilMaskSeparate", "glStencilMaskSeparate", "uu", plain<glStencilMaskSeparate>},
    {"stencilOp", "glStencilOp", "uuu", plain<glStencilOp>},
    {"stencilOpSeparate", "glStencilOpSeparate", "uuuu", plain<glStencilOpSeparate>},
    {"_texImage2D", "glTexImage2D", "uiiiiiuuut", texImage2D},
    {"texParameterf", "glTexParameterf", "uuf", plain<glTexParameterf>},
    {"texParameteri", "glTexParameteri", "uui", plain<glTexParameteri>},
    {"_texSubImage2D", "glTexSubImage2D", "uiiiiiuuu", texSubImage2D},
    {"uniform1f", "glUniform1f", "if", plain<glUniform1f>},
    {"uniform1fv", "glUniform1fv", "iiit", uniformFloats<glUniform1fv, 1>},
    {"uniform1i", "glUniform1i", "ii", plain<glUniform1i>},
    {"uniform1iv", "glUniform1iv", "iiit", uniformInts<glUniform1iv, 1>},
    {"uniform2f", "glUniform2f", "iff", plain<glUniform2f>},
    {"uniform2fv", "glUniform2fv", "iiit", uniformFloats<glUniform2fv, 2>},
    {"uniform2i", "glUniform2i", "iii", plain<glUniform2i>},
    {"uniform2iv", "glUniform2iv", "iiit", uniformInts<glUniform2iv, 2>},
    {"uniform3f", "glUniform3f", "ifff", plain<glUniform3f>},
    {"uniform3fv", "glUniform3fv", "iiit", uniformFloats<glUniform3fv, 3>},
    {"uniform3i", "glUniform3i", "iiii", plain<glUniform3i>},
    {"uniform3iv", "glUniform3iv", "iiit", uniformInts<glUniform3iv, 3>},
    {"uniform4f", "glUniform4f", "iffff", plain<glUniform4f>},
    {"uniform4fv", "glUniform4fv", "iiit", uniformFloats<glUniform4fv, 4>},
    {"uniform4i", "glUniform4i", "iiiii", plain<glUniform4i>},
    {"uniform4iv", "glUniform4iv", "iiit", uniformInts<glUniform4iv, 4>},
    {"uniformMatrix2fv", "glUniformMatrix2fv", "iiit", uniformMatrix<glUniformMatrix2fv, 4, false>},
    {"uniformMatrix3fv", "glUniformMatrix3fv", "iiit", uniformMatrix<glUniformMatrix3fv, 9, false>},
    {"uniformMatrix4fv", "glUniformMatrix4fv", "ibit", uniformMatrix<glUniformMatrix4fv, 16, true>},
    {"_useProgram", "glUseProgram", "u", plain<glUseProgram>},
    {"_validateProgram", "glValidateProgram", "u", plain<glValidateProgram>},
    {"vertexAttrib1f", "glVertexAttrib1f", "uf", plain<glVertexAttrib1f>},
    {"vertexAttrib1fv", "glVertexAttrib1fv", "iit", vertexAttribFloats<glVertexAttrib1fv, 1>},
    {"vertexAttrib2f", "glVertexAttrib2f", "uff", plain<glVertexAttrib2f>},
    {"vertexAttrib2fv", "glVertexAttrib2fv", "iit", vertexAttribFloats<glVertexAttrib2fv, 2>},
    {"vertexAttrib3f", "glVertexAttrib3f", "ufff", plain<glVertexAttrib3f>},
    {"vertexAttrib3fv", "glVertexAttrib3fv", "iit", vertexAttribFloats<glVertexAttrib3fv, 3>},
    {"vertexAttrib4f", "glVertexAttrib4f", "uffff", plain<glVertexAttrib4f>},
    {"vertexAttrib4fv", "glVertexAttrib4fv", "iit", vertexAttribFloats<glVertexAttrib4fv, 4>},
    {"vertexAttribPointer", "glVertexAttribPointer", "uiubii", vertexAttribPointer},
    {"viewport", "glViewport", "iiii", plain<glViewport>},
    {"glEnableVertexAttribs", "glEnableVertexAttribs", "i", enableVertexAttribs},
};
// clang-format on
static_assert(sizeof(kGLFunctions) / sizeof(kGLFunctions[0]) == 128, "the gl table has 128 functions");

}  // namespace

// Must run with the "gl" table on top of the stack, since the functions are set into whatever
// table is there.
void fillGLTable(lua_State* L) {
    setFunctions(L, kGLFunctions);
}

}  // namespace bolt::lua_opengl
