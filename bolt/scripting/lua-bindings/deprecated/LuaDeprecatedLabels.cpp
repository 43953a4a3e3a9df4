// The older label classes "bt.LabelBMFont" and "bt.LabelTTF", in the shape of the generated binding
// family: the receiver must be a live label, the count after it is tested, arguments go through the
// script host's conversions. Plain one-count methods are declared by member pointer; the functions
// with several counts or defaults are written out below them.

#include <cstdio>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecatedDetail.h"
#include "bolt/scripting/lua-bindings/host/LuaGeneratedSupport.h"
#include "bolt/text-and-drawing/LabelBMFont.h"
#include "bolt/text-and-drawing/LabelTTF.h"

namespace bolt::lua_deprecated {

namespace {

using lua_binding::kInvalidArguments;
using lua_binding::kWrongCount;
using WrapperBody = lua_binding::PlainWrapperBody;

// Script arguments by native parameter type.
bool readArg(lua_State* L, int lo, std::string* out) {
    // The stack index lo is absolute, and slot 1 holds the receiver or the class table, so the
    // first script argument is read at lo = 2. These overloads answer whether the conversion
    // succeeded. A method can be listed with callMethod only if each of its parameter types has an
    // overload here.
    return luaval_to_String(L, lo, out);
}
bool readArg(lua_State* L, int lo, bool* out) {
    return luaval_to_Bool(L, lo, out);
}
bool readArg(lua_State* L, int lo, int* out) {
    return luaval_to_Int(L, lo, out);
}
bool readArg(lua_State* L, int lo, float* out) {
    return lua_binding::luaval_to_number<float>(L, lo, out);
}
bool readArg(lua_State* L, int lo, TextHAlignment* out) {
    return luaval_to_TextHAlignment(L, lo, out);
}
bool readArg(lua_State* L, int lo, TextVAlignment* out) {
    return luaval_to_TextVAlignment(L, lo, out);
}
bool readArg(lua_State* L, int lo, Vec2* out) {
    return luaval_to_Vec2(L, lo, out);
}
bool readArg(lua_State* L, int lo, Size* out) {
    return luaval_to_Size(L, lo, out);
}
bool readArg(lua_State* L, int lo, Color3B* out) {
    return luaval_to_Color3B(L, lo, out);
}
bool readArg(lua_State* L, int lo, BlendFunc* out) {
    return luaval_to_BlendFunc(L, lo, out);
}
bool readArg(lua_State* L, int lo, FontDefinition* out) {
    return luaval_to_FontDefinition(L, lo, out);
}

// Results.
void pushResult(lua_State* L, const std::string& value) {
    // The length is passed along, so text with embedded zero bytes reaches the script whole.
    lua_pushlstring(L, value.data(), value.size());
}
void pushResult(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
}
void pushResult(lua_State* L, float value) {
    lua_pushnumber(L, value);
}
void pushResult(lua_State* L, TextHAlignment value) {
    // An alignment reaches the script as the integer value of its enumerator.
    lua_pushnumber(L, static_cast<int>(value));
}
void pushResult(lua_State* L, TextVAlignment value) {
    lua_pushnumber(L, static_cast<int>(value));
}
void pushResult(lua_State* L, const Size& value) {
    Size_to_luaval(L, value);
}
void pushResult(lua_State* L, const BlendFunc& value) {
    BlendFunc_to_luaval(L, value);
}
void pushResult(lua_State* L, const FontDefinition& value) {
    FontDefinition_to_luaval(L, value);
}
void pushResult(lua_State* L, Sprite* value) {
    object_to_luaval<Sprite>(L, "bt.Sprite", value);
}

// Splits a member pointer type into its result and a tuple that can hold its arguments. Decaying
// the parameters makes the tuple own plain values: a method taking (const std::string&, bool)
// gives std::tuple<std::string, bool>, so no reference is left waiting for something to bind to.
template <class M>
struct MemberTraits;
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...)> {
    using Result = R;
    using Args = std::tuple<std::decay_t<A>...>;
};
// A const method inherits the traits of the same signature without const, so getters and setters
// share one path.
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) const> : MemberTraits<R (C::*)(A...)> {};

template <class Tuple, size_t... I>
bool readAll(lua_State* L, Tuple& values, std::index_sequence<I...>) {
    (void)L;  // unused for methods without arguments
    return (readArg(L, static_cast<int>(I) + 2, &std::get<I>(values)) && ...);
}

// A method with exactly as many arguments as its native parameters. A failed conversion returns no
// value (Strict: raises the invalid-argument error instead).
template <class C, auto Method, bool Strict = false>
int callMethod(lua_State* L, void* self, int argc, int* expected) {
    using Traits = MemberTraits<decltype(Method)>;
    // The count comes from the method's type, in which default arguments do not appear. A method
    // with defaults therefore needs all its arguments here, or a function of its own such as
    // bmfontSetFntFile. An overloaded method cannot be listed by plain name either, because
    // &C::name would not pick one member.
    constexpr int count = static_cast<int>(std::tuple_size<typename Traits::Args>::value);
    if (argc != count) {
        *expected = count;
        return kWrongCount;
    }
    // The tuple's default constructor value-initialises its elements, so numbers, flags and enums
    // start at zero.
    typename Traits::Args args;
    // All arguments are converted before the native call, so a bad argument leaves the label
    // untouched. The 0 is the number of results, which the script sees as no value.
    if (!readAll(L, args, std::make_index_sequence<count>{})) return Strict ? kInvalidArguments : 0;
    // A cast from void* checks nothing. C must fit the script type in the class record, since that
    // is the type the receiver is declared with in dispatchLabel.
    auto* object = static_cast<C*>(self);
    // The values are passed as lvalues out of the tuple, which suits parameters taken by value or
    // by const reference. The tuple outlives the call, so those references stay valid while the
    // method runs.
    auto invoke = [object](auto&... values) { return (object->*Method)(values...); };
    // The branch must be chosen at compile time, because pushResult has no overload that could
    // take a void expression.
    if constexpr (std::is_void<typename Traits::Result>::value) {
        std::apply(invoke, args);
        return 0;
    } else {
        pushResult(L, std::apply(invoke, args));
        return 1;
    }
}

// A method whose last boolean may be left out (true then): counts Count - 1 and Count.
template <class C, auto Method>
int callWithOptionalFlag(lua_State* L, void* self, int argc, int* expected) {
    using Args = typename MemberTraits<decltype(Method)>::Args;
    constexpr int count = static_cast<int>(std::tuple_size<Args>::value);
    // For a native method with three parameters, argc may be 2 or 3. Any other count is refused
    // and the smaller one, 2, is reported as expected.
    if (argc != count - 1 && argc != count) {
        *expected = count - 1;
        return kWrongCount;
    }
    Args args;
    // The flag is set before reading, so the short form keeps it. With three parameters and argc
    // 2, slots 2 and 3 are read and the third element stays true; with argc 3, slot 4 overwrites
    // it.
    std::get<count - 1>(args) = true;
    const bool read = argc == count ? readAll(L, args, std::make_index_sequence<count>{})
                                    : readAll(L, args, std::make_index_sequence<count - 1>{});
    if (!read) return 0;
    auto* object = static_cast<C*>(self);
    // Whatever the method returns is dropped, so only methods whose result scripts do not need
    // belong here.
    std::apply([object](auto&... values) { (object->*Method)(values...); }, args);
    return 0;
}

// Shared by the two "new" entries. The count is tested before the allocation, so a call with
// arguments creates no object.
template <class T>
int pushNewLabel(lua_State* L, int argc, int* expected, const char* type) {
    if (argc != 0) {
        *expected = 0;
        return kWrongCount;
    }
    // A plain construction: no initialisation function runs.
    return lua_binding::pushNewObject<T>(L, type, new T());
}

// The optional tail of the bitmap-font label's text functions: width, alignment, image offset.
struct BMFontText {
    std::string text;
    std::string fontFile;
    float width = 0.0f;
    TextHAlignment alignment = TextHAlignment::LEFT;
    Vec2 offset = Vec2::ZERO;
};
// Here argc leaves out slot 1, so argument k sits in slot k + 1. With argc 4 the text, font file,
// width and alignment come from slots 2 to 5, and the offset keeps its default. The first two are
// read without a count test, so callers must make sure argc is at least 2.
bool readBMFontText(lua_State* L, int argc, BMFontText* out) {
    return readArg(L, 2, &out->text) && readArg(L, 3, &out->fontFile) &&
           (argc < 3 || readArg(L, 4, &out->width)) && (argc < 4 || readArg(L, 5, &out->alignment)) &&
           (argc < 5 || readArg(L, 6, &out->offset));
}

// The horizontal alignment has no default because the two users differ: ttfInitWithString starts
// from LEFT and ttfCreate from CENTER. Each must set it before readTTFText, which leaves it alone
// when argc is below 5.
struct TTFText {
    std::string text;
    std::string fontName;
    float fontSize = 0.0f;
    Size dimensions{0.0f, 0.0f};
    TextHAlignment hAlignment;
    TextVAlignment vAlignment = TextVAlignment::TOP;
};
// Callers must have checked that argc is at least 3. With argc 4, slots 2 to 5 are read, the
// dimensions being the last, and both alignments keep what the caller or the struct gave them.
bool readTTFText(lua_State* L, int argc, TTFText* out) {
    return readArg(L, 2, &out->text) && readArg(L, 3, &out->fontName) && readArg(L, 4, &out->fontSize) &&
           (argc < 4 || readArg(L, 5, &out->dimensions)) && (argc < 5 || readArg(L, 6, &out->hAlignment)) &&
           (argc < 6 || readArg(L, 7, &out->vAlignment));
}

// Takes the text and font file, then up to three optional arguments. A failed conversion returns
// no value and never reaches the label; otherwise the script gets the result of the native
// initialisation.
int bmfontInitWithString(lua_State* L, void* self, int argc, int* expected) {
    if (argc < 2 || argc > 5) {
        *expected = 2;
        return kWrongCount;
    }
    BMFontText t;
    if (!readBMFontText(L, argc, &t)) return 0;
    pushResult(L, static_cast<LabelBMFont*>(self)->initWithString(t.text, t.fontFile, t.width, t.alignment,
                                                                  t.offset));
    return 1;
}

int bmfontSetFntFile(lua_State* L, void* self, int argc, int* expected) {
    if (argc != 1 && argc != 2) {
        *expected = 1;
        return kWrongCount;
    }
    std::string file;
    Vec2 offset = Vec2::ZERO;
    // Slot 3 is looked at only when a second argument was counted; otherwise the offset stays
    // zero.
    if (!readArg(L, 2, &file) || (argc == 2 && !readArg(L, 3, &offset))) return 0;
    static_cast<LabelBMFont*>(self)->setFntFile(file, offset);
    return 0;
}

// Accepts no arguments, or two to five; a single argument is refused. The expected count is set
// first because both failure paths below return kWrongCount, including a failed conversion, where
// bmfontInitWithString would return no value.
int bmfontCreate(lua_State* L, void*, int argc, int* expected) {
    *expected = 2;
    if (argc == 0) {
        object_to_luaval<LabelBMFont>(L, "bt.LabelBMFont", LabelBMFont::create());
        return 1;
    }
    if (argc < 2 || argc > 5) return kWrongCount;
    BMFontText t;
    if (!readBMFontText(L, argc, &t)) return kWrongCount;
    object_to_luaval<LabelBMFont>(L, "bt.LabelBMFont",
                                  LabelBMFont::create(t.text, t.fontFile, t.width, t.alignment, t.offset));
    return 1;
}

int ttfInitWithString(lua_State* L, void* self, int argc, int* expected) {
    if (argc < 3 || argc > 6) {
        *expected = 3;
        return kWrongCount;
    }
    TTFText t;
    t.hAlignment = TextHAlignment::LEFT;
    if (!readTTFText(L, argc, &t)) return 0;
    pushResult(L, static_cast<LabelTTF*>(self)->initWithString(t.text, t.fontName, t.fontSize, t.dimensions,
                                                               t.hAlignment, t.vAlignment));
    return 1;
}

// Follows bmfontCreate with a minimum of three: counts 0 and 3 to 6 are accepted, 1 and 2 are
// refused. A failed conversion also ends as kWrongCount with 3 expected.
int ttfCreate(lua_State* L, void*, int argc, int* expected) {
    *expected = 3;
    if (argc == 0) {
        object_to_luaval<LabelTTF>(L, "bt.LabelTTF", LabelTTF::create());
        return 1;
    }
    if (argc < 3 || argc > 6) return kWrongCount;
    TTFText t;
    // Must come before the read. A script that passes only text, font name and size gets a centred
    // label here, but a left-aligned one through initWithString.
    t.hAlignment = TextHAlignment::CENTER;
    if (!readTTFText(L, argc, &t)) return kWrongCount;
    object_to_luaval<LabelTTF>(
        L, "bt.LabelTTF",
        LabelTTF::create(t.text, t.fontName, t.fontSize, t.dimensions, t.hAlignment, t.vAlignment));
    return 1;
}

// Both arguments are required. A text or definition that cannot be converted is answered like a
// wrong count, with 2 expected.
int ttfCreateWithFontDefinition(lua_State* L, void*, int argc, int* expected) {
    *expected = 2;
    if (argc != 2) return kWrongCount;
    std::string text;
    FontDefinition definition;
    if (!readArg(L, 2, &text) || !readArg(L, 3, &definition)) return kWrongCount;
    object_to_luaval<LabelTTF>(L, "bt.LabelTTF", LabelTTF::createWithFontDefinition(text, definition));
    return 1;
}

// Only Method makes dispatchLabel ask for a receiver type; Static and New both run without one,
// and their bodies ignore the self pointer.
enum class Kind : unsigned char { Method, Static, New };

// One entry of a class's function list. The defaults let a plain method be written as just a name
// and a body, while static functions also name their kind and the wording of their count error.
struct LabelFunction {
    const char* name;
    WrapperBody body;
    Kind kind = Kind::Method;
    const char* countFormat = lua_binding::kCountErrorBlankNewline;
};

struct LabelClass {
    const char* className;   // "LabelBMFont"
    const char* scriptType;  // "bt.LabelBMFont"
};

// The single C function behind every label entry. The closure's two upvalues, stored by
// registerLabel in the same order, tell it which function and which class were called.
int dispatchLabel(lua_State* L) {
    const auto* function =
        static_cast<const LabelFunction*>(lua_touserdata(L, lua_binding::handWrittenUpvalue(1)));
    const auto* cls = static_cast<const LabelClass*>(lua_touserdata(L, lua_binding::handWrittenUpvalue(2)));
    // The names are built on each call, for example "lua_bolt_LabelBMFont_setString" and
    // "bt.LabelBMFont:setString". snprintf cuts a longer name to fit and still terminates it. The
    // buffers have to live until callWrapper returns, because the info record only points to them.
    char bindingName[128];
    char scriptName[128];
    std::snprintf(bindingName, sizeof(bindingName), "lua_bolt_%s_%s", cls->className, function->name);
    std::snprintf(scriptName, sizeof(scriptName), "%s:%s", cls->scriptType, function->name);
    const lua_binding::WrapperInfo info{bindingName, scriptName,
                                        function->kind == Kind::Method ? cls->scriptType : nullptr,
                                        function->countFormat, lua_binding::WrapperStyle::Checked};
    return lua_binding::callWrapper(L, info, function->body);
}

int newBMFont(lua_State* L, void*, int argc, int* expected) {
    return pushNewLabel<LabelBMFont>(L, argc, expected, "bt.LabelBMFont");
}
int newTTF(lua_State* L, void*, int argc, int* expected) {
    return pushNewLabel<LabelTTF>(L, argc, expected, "bt.LabelTTF");
}

using BM = LabelBMFont;
using TTF = LabelTTF;

const LabelClass kBMFontClass{"LabelBMFont", "bt.LabelBMFont"};
// Closures keep raw pointers to these entries and to the class record, so both must stay in static
// storage. setBlendFunc is the strict one here: an unreadable argument raises an error instead of
// returning nothing.
const LabelFunction kBMFontFunctions[] = {
    {"new", newBMFont, Kind::New},
    {"setLineBreakWithoutSpace", callMethod<BM, &BM::setLineBreakWithoutSpace>},
    {"getBlendFunc", callMethod<BM, &BM::getBlendFunc>},
    {"isOpacityModifyRGB", callMethod<BM, &BM::isOpacityModifyRGB>},
    {"getLetter", callMethod<BM, &BM::getLetter>},
    {"getString", callMethod<BM, &BM::getString>},
    {"setBlendFunc", callMethod<BM, &BM::setBlendFunc, true>},
    {"setString", callMethod<BM, &BM::setString>},
    {"initWithString", bmfontInitWithString},
    {"setOpacityModifyRGB", callMethod<BM, &BM::setOpacityModifyRGB>},
    {"getFntFile", callMethod<BM, &BM::getFntFile>},
    {"setFntFile", bmfontSetFntFile},
    {"setAlignment", callMethod<BM, &BM::setAlignment>},
    {"setWidth", callMethod<BM, &BM::setWidth>},
    {"create", bmfontCreate, Kind::Static, lua_binding::kCountErrorPlain},
};

const LabelClass kTTFClass{"LabelTTF", "bt.LabelTTF"};
// Entries that use callWithOptionalFlag accept one argument fewer than the native method. The two
// creation functions differ in their count-error format, which is part of what scripts see.
const LabelFunction kTTFFunctions[] = {
    {"new", newTTF, Kind::New},
    {"enableShadow", callWithOptionalFlag<TTF, &TTF::enableShadow>},
    {"setDimensions", callMethod<TTF, &TTF::setDimensions>},
    {"getFontSize", callMethod<TTF, &TTF::getFontSize>},
    {"getString", callMethod<TTF, &TTF::getString>},
    {"setFlippedY", callMethod<TTF, &TTF::setFlippedY>},
    {"setFlippedX", callMethod<TTF, &TTF::setFlippedX>},
    {"setTextDefinition", callMethod<TTF, &TTF::setTextDefinition>},
    {"setFontName", callMethod<TTF, &TTF::setFontName>},
    {"getHorizontalAlignment", callMethod<TTF, &TTF::getHorizontalAlignment>},
    {"initWithStringAndTextDefinition", callMethod<TTF, &TTF::initWithStringAndTextDefinition>},
    {"setString", callMethod<TTF, &TTF::setString>},
    {"initWithString", ttfInitWithString},
    {"setFontFillColor", callWithOptionalFlag<TTF, &TTF::setFontFillColor>},
    {"getBlendFunc", callMethod<TTF, &TTF::getBlendFunc>},
    {"enableStroke", callWithOptionalFlag<TTF, &TTF::enableStroke>},
    {"getDimensions", callMethod<TTF, &TTF::getDimensions>},
    {"setVerticalAlignment", callMethod<TTF, &TTF::setVerticalAlignment>},
    {"setFontSize", callMethod<TTF, &TTF::setFontSize>},
    {"getVerticalAlignment", callMethod<TTF, &TTF::getVerticalAlignment>},
    {"getTextDefinition", callMethod<TTF, &TTF::getTextDefinition>},
    {"setBlendFunc", callMethod<TTF, &TTF::setBlendFunc, true>},
    {"getFontName", callMethod<TTF, &TTF::getFontName>},
    {"setHorizontalAlignment", callMethod<TTF, &TTF::setHorizontalAlignment>},
    {"disableShadow", callWithOptionalFlag<TTF, &TTF::disableShadow>},
    {"disableStroke", callWithOptionalFlag<TTF, &TTF::disableStroke>},
    {"create", ttfCreate, Kind::Static, lua_binding::kCountErrorPlain},
    {"createWithFontDefinition", ttfCreateWithFontDefinition, Kind::Static,
     lua_binding::kCountErrorNewlineBlank},
};

// T cannot be deduced from the arguments and must be named by the caller; it has to match the
// class record, since it ties the native type to the script name at the end.
template <class T, size_t N>
void registerLabel(lua_State* L, const LabelClass& cls, const LabelFunction (&functions)[N]) {
    // The type is registered before tolua_cclass uses it to set up the class with "bt.Node" as its
    // base.
    tolua_usertype(L, cls.scriptType);
    tolua_module(L, "bt", 0);
    tolua_beginmodule(L, "bt");
    tolua_cclass(L, cls.className, cls.scriptType, "bt.Node", nullptr);
    tolua_beginmodule(L, cls.className);
    for (const LabelFunction& function : functions) {
        lua_pushstring(L, function.name);
        lua_pushlightuserdata(L, const_cast<LabelFunction*>(&function));
        lua_pushlightuserdata(L, const_cast<LabelClass*>(&cls));
        // The 2 takes both light userdata off the stack as upvalues. What remains is the name and
        // the closure above the class table, which is why lua_rawset finds the table at -3.
        lua_binding::pushHandWrittenFunction(L, dispatchLabel, 2);
        lua_rawset(L, -3);
    }
    // One call closes the class table and the next the "bt" module, leaving the stack as the
    // caller had it.
    tolua_endmodule(L);
    tolua_endmodule(L);
    registerScriptTypeName<T>(cls.className, cls.scriptType);
}

}  // namespace

void registerLabelClasses(lua_State* L) {
    registerLabel<LabelBMFont>(L, kBMFontClass, kBMFontFunctions);
    registerLabel<LabelTTF>(L, kTTFClass, kTTFFunctions);
}

}  // namespace bolt::lua_deprecated
