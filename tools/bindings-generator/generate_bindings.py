#!/usr/bin/env python3
"""Generates the script binding modules from the engine's own headers.

One declarative list per module (bolt/scripting/lua-bindings/modules/*.list) names the classes a
module binds, in registration order. The engine headers are parsed once with libclang; for every
listed class that exists, each public operation whose argument and result types have a script form
becomes one wrapper, registered under the operation's native name. A listed class that the engine
does not have yet is reported as not bound: binding it later is a matter of running this again.

Output, per module: lua_bolt_<key>_auto.hpp (the register function and every wrapper) and
lua_bolt_<key>_auto_<n>.cpp (the classes, split into a fixed number of files so the build can
compile them in parallel). A report lists the classes not bound and the operations left out.

A class line may name operations to leave out (skip=a,b), and operations whose call and result
conversion hold the object's lock() (locked=a,b). A line 'reason Class a,b: why' leaves those
operations out with that reason in the report: those bound by hand, and those that have no script
form for a reason the argument types alone do not tell.

A text argument (const char*) followed by its length ("data, length", "filedata, filesize") is a
pair the native side trusts: the wrapper holds the length to the script's text, and the report
lists every such pair.

A wrapper holds the objects it is handed (its receiver, and each object argument from its
conversion on) until the call returns: converting a table argument runs the table's metamethods,
which are script code and may let go of them. A class that is not reference counted but lives as
long as objects that are names them with owners=a,b: accessors of the class, each answering a
counted object or one of another class with owners of its own (followed in turn). A call on such an
object holds what they answer instead, from before its arguments are converted; its subclasses
take the same owners. A counted class registered without a base (and its subclasses) is held by
the functions written by hand for it as well, through a hook its registration records. An
argument that does not convert is named by the call's error with what it takes. The nil-argument
files name the object parameters that take nil; a line led by "warn" takes it with a warning
naming the call (for operations that then do nothing).
"""

import argparse
import os
import re
import sys
import tempfile

import clang.cindex as ci

CK = ci.CursorKind
TK = ci.TypeKind

# Value types with a script form: name used in the prelude alias -> (reader, writer[, header]).
# A None reader or writer means the type only goes one way. The header, when given, declares the
# two conversions (else the basic conversions do); a generated file that converts the type
# includes it.
VALUE_TYPES = [
    ("bolt::Vec2", "luaval_to_Vec2", "Vec2_to_luaval"),
    ("bolt::Vec3", "luaval_to_Vec3", "Vec3_to_luaval"),
    ("bolt::Vec4", "luaval_to_Vec4", "Vec4_to_luaval"),
    ("bolt::Size", "luaval_to_Size", "Size_to_luaval"),
    ("bolt::Rect", "luaval_to_Rect", "Rect_to_luaval"),
    ("bolt::Color3B", "luaval_to_Color3B", "Color3B_to_luaval"),
    ("bolt::Color4B", "luaval_to_Color4B", "Color4B_to_luaval"),
    ("bolt::Color4F", "luaval_to_Color4F", "Color4F_to_luaval"),
    ("bolt::BlendFunc", "luaval_to_BlendFunc", "BlendFunc_to_luaval"),
    ("bolt::Mat4", "luaval_to_Mat4", "Mat4_to_luaval"),
    ("bolt::AffineTransform", "luaval_to_AffineTransform", "AffineTransform_to_luaval"),
    ("bolt::Quaternion", "luaval_to_Quaternion", "Quaternion_to_luaval"),
    ("bolt::FontDefinition", "luaval_to_FontDefinition", "FontDefinition_to_luaval"),
    ("bolt::TTFConfig", "luaval_to_TTFConfig", "TTFConfig_to_luaval"),
    ("bolt::PhysicsShapeMaterial", "luaval_to_PhysicsMaterial", "PhysicsMaterial_to_luaval"),
    ("bolt::GLContextAttrs", "luaval_to_GLContextAttrs", "GLContextAttrs_to_luaval"),
    ("bolt::Value", "luaval_to_Value", "Value_to_luaval"),
    ("bolt::ValueMap", "luaval_to_ValueMap", "ValueMap_to_luaval"),
    ("bolt::ValueMapIntKey", "luaval_to_ValueMapIntKey", "ValueMapIntKey_to_luaval"),
    ("bolt::ValueVector", "luaval_to_ValueVector", "ValueVector_to_luaval"),
    ("std::vector<std::string>", "luaval_to_StringVector", "StringVector_to_luaval"),
    ("std::vector<int>", "luaval_to_IntVector", None),
    ("std::vector<float>", "luaval_to_FloatVector", None),
    ("std::map<std::string, std::string>", "luaval_to_StringMap", None,
     "bolt/scripting/lua-bindings/plugin/LuaPluginManual.h"),
    # A record the physics world fills: null until it has points, which answers nil.
    ("const bolt::PhysicsContactPoints *", None, "PhysicsContactData_to_luaval"),
    ("bolt::Uniform", None, "Uniform_to_luaval"),
    ("bolt::VertexAttrib", None, "VertexAttrib_to_luaval"),
    ("bolt::MeshVertexAttrib", None, "MeshVertexAttrib_to_luaval"),
    ("bolt::ScriptBytes", None, "ScriptBytes_to_luaval",
     "bolt/scripting/lua-bindings/extension/LuaScriptBytes.h"),
    ("studio::timeline::AnimationInfo", "luaval_to_AnimationInfo", "AnimationInfo_to_luaval",
     "bolt/scripting/lua-bindings/studio/LuaStudioManual.h"),
]


def value_type_header(entry):
    return entry[3] if len(entry) > 3 else None


# Value types that operations taking them by non-const reference only read (the agent manager's
# configuration map): the script's table goes in as a copy.
NON_CONST_INPUTS = {"std::map<std::string, std::string>"}


def value_key(spelling):
    """The value-type key of a canonical spelling: without its own const, but keeping the consts
    inside its template arguments (a map's pairs have a const key)."""
    return spelling[len("const "):] if spelling.startswith("const ") else spelling

NUMBER_KINDS = {
    TK.CHAR_S, TK.SCHAR, TK.UCHAR, TK.SHORT, TK.USHORT, TK.INT, TK.UINT, TK.LONG, TK.ULONG,
    TK.LONGLONG, TK.ULONGLONG, TK.FLOAT, TK.DOUBLE,
}
# Integers that can count the bytes of a text.
COUNT_KINDS = {TK.SHORT, TK.USHORT, TK.INT, TK.UINT, TK.LONG, TK.ULONG, TK.LONGLONG, TK.ULONGLONG}
SIGNED_COUNT_KINDS = {TK.SHORT, TK.INT, TK.LONG, TK.LONGLONG}
LENGTH_WORDS = ("length", "len", "size", "count")
# What a text argument's name may add to the stem its length shares ("filedata"/"filesize").
TEXT_WORDS = ("", "data", "buffer", "bytes", "text", "str", "string", "chars")


def names_length_of(text_name, count_name):
    """Whether an integer argument named count_name, right after the text argument text_name, is
    that text's length ("data"/"length", "filedata"/"filesize", "text"/"textLength"), and not a
    number about what the text names ("fontName"/"fontSize")."""
    t = text_name.lower()
    c = count_name.lower()
    for word in LENGTH_WORDS:
        if not c.endswith(word):
            continue
        stem = c[:-len(word)].rstrip("_")
        if not stem:
            return True
        if t.startswith(stem) and t[len(stem):].lstrip("_") in TEXT_WORDS:
            return True
    return False

STRING_RE = re.compile(r"^std::(__cxx11::)?basic_string<char(, std::char_traits<char>, std::allocator<char>)?>$")
# A string view is read into a string that lives for the call, and written like a string.
STRING_VIEW_RE = re.compile(r"^std::basic_string_view<char(, std::char_traits<char>)?>$")


def is_text(spelling):
    return STRING_RE.match(spelling) is not None or STRING_VIEW_RE.match(spelling) is not None

GENERATED_NOTICE = "// Generated by tools/bindings-generator/generate_bindings.py from the module lists. Do not edit.\n"

# What a table argument takes, as its argument error names it ("... argument #2: point table {x, y}
# expected, got string"), by reader.
READER_WANTED = {
    "luaval_to_Vec2": "point table {x, y}",
    "luaval_to_Vec3": "table {x, y, z}",
    "luaval_to_Vec4": "table {x, y, z, w}",
    "luaval_to_Quaternion": "table {x, y, z, w}",
    "luaval_to_Size": "size table {width, height}",
    "luaval_to_Rect": "rectangle table {x, y, width, height}",
    "luaval_to_Color3B": "colour table {r, g, b}",
    "luaval_to_Color4B": "colour table {r, g, b, a}",
    "luaval_to_Color4F": "colour table {r, g, b, a}",
    "luaval_to_BlendFunc": "table {src, dst}",
    "luaval_to_Mat4": "array of 16 numbers",
    "luaval_to_AffineTransform": "table {a, b, c, d, tx, ty}",
    "luaval_to_PhysicsMaterial": "table {density, restitution, friction}",
    "luaval_to_GLContextAttrs": "table of GL context bits (0 to 32 each)",
    "luaval_to_Value": "string, number, boolean or table",
    "luaval_to_ValueVector": "array table",
    "luaval_to_StringVector": "array of strings",
    "luaval_to_IntVector": "array of numbers",
    "luaval_to_FloatVector": "array of numbers",
    "luaval_to_AnimationInfo": "table {name, startIndex, endIndex}",
}


class Reader:
    """One argument's conversion, as the wrappers emit it: declaration lines, the test that reads
    the script value into the declared local, what the argument takes (named by the argument error),
    the expression passed to the call, and lines that follow a successful conversion (the call's
    hold on an object argument). `checks` are further (refusing condition, what is taken) pairs."""

    def __init__(self, lo, decl, test, wanted, expr, after=(), table=False):
        self.lo = lo
        self.decl = list(decl)
        self.test = test
        self.wanted = wanted
        self.expr = expr
        self.after = list(after)
        self.checks = []
        self.clamps = []
        # Reads a table: its metamethods are script code.
        self.table = table
        # Nil taken with a warning (see the nil-argument files): the pointer local that is null.
        self.warn_nil = None

    def checked_lines(self):
        """Lines of a checked wrapper: a failed conversion is refused, naming the argument."""
        refuse = "{ call.refuse(%d, \"%s\"); break; }" % (self.lo, self.wanted)
        lines = list(self.decl)
        lines.append("if (!%s) %s" % (self.test, refuse))
        for bad, wanted in self.checks:
            lines.append("if (%s) { call.refuse(%d, \"%s\"); break; }" % (bad, self.lo, wanted))
        return lines + self.after

    def unchecked_lines(self):
        """Lines of an unchecked wrapper: an argument that does not convert keeps its default."""
        return self.decl + ["(void)%s;" % self.test] + self.clamps + self.after


class Module:
    def __init__(self, path):
        self.path = path
        self.key = None
        self.table = None
        self.prefix = None
        self.namespace = "bolt"
        self.style = "checked"
        self.files = 1
        self.constants = []  # (name, value) set as numbers in the script table
        self.classes = []  # ClassEntry
        self.reasons = {}  # class name -> {operation: why it is left out}
        self.parse(path)

    def parse(self, path):
        in_classes = False
        with open(path) as f:
            for raw in f:
                line = raw.split("#", 1)[0].strip()
                if not line:
                    continue
                if in_classes:
                    if line.startswith("reason "):
                        self.parse_reason(path, line)
                    else:
                        self.classes.append(ClassEntry(self, line))
                    continue
                words = line.split()
                head, rest = words[0], words[1:]
                if head == "classes":
                    in_classes = True
                elif head == "module":
                    self.key = rest[0]
                elif head == "table":
                    self.table = rest[0]
                elif head == "prefix":
                    self.prefix = rest[0]
                elif head == "namespace":
                    self.namespace = rest[0]
                elif head == "style":
                    self.style = rest[0]
                elif head == "files":
                    self.files = int(rest[0])
                elif head == "constant":
                    self.constants.append((rest[0], int(rest[1])))
                else:
                    raise SystemExit("%s: unknown line: %s" % (path, line))
        if not self.key or not self.table:
            raise SystemExit("%s: a module needs 'module' and 'table'" % path)
        if self.style not in ("checked", "silent", "unchecked"):
            raise SystemExit("%s: unknown style %s" % (path, self.style))
        if not self.prefix:
            # Modules without a prefix of their own name their wrappers after the class.
            self.prefix = "lua_bolt_" + self.key
        for e in self.classes:
            e.given_reasons.update(self.reasons.get(e.name, {}))
        unknown = set(self.reasons) - {e.name for e in self.classes}
        if unknown:
            raise SystemExit("%s: reasons given for classes not listed: %s" % (path, ", ".join(sorted(unknown))))

    def parse_reason(self, path, line):
        """'reason Class op1,op2: why': the operations are left out of the generated wrappers, and
        the report gives the text as their reason."""
        head, sep, why = line[len("reason "):].partition(":")
        words = head.split()
        if not sep or len(words) != 2 or not why.strip():
            raise SystemExit("%s: a reason line reads 'reason Class op1,op2: why': %s" % (path, line))
        ops = self.reasons.setdefault(words[0], {})
        for op in words[1].split(","):
            if op:
                ops[op] = why.strip()


class ClassEntry:
    def __init__(self, module, line):
        words = line.split()
        self.module = module
        self.name = words[0]
        self.nobase = False
        self.native = None
        self.usertype = None
        self.skip = set()
        # Operations whose call and result conversion hold the object's lock(): what they answer is
        # shared with another thread.
        self.locked = set()
        # Operations left out with the module list's own reason.
        self.given_reasons = {}
        # Accessors answering what keeps an object of a class that is not reference counted alive.
        self.owners = []
        for w in words[1:]:
            if w == "nobase":
                self.nobase = True
            elif w.startswith("owners="):
                self.owners.extend(x for x in w[len("owners="):].split(",") if x)
            elif w.startswith("locked="):
                self.locked.update(x for x in w[len("locked="):].split(",") if x)
            elif w.startswith("native="):
                self.native = w[len("native="):]
            elif w.startswith("usertype="):
                self.usertype = w[len("usertype="):]
            elif w.startswith("skip="):
                self.skip.update(x for x in w[len("skip="):].split(",") if x)
            else:
                raise SystemExit("%s: unknown class option %s" % (module.path, w))
        if self.native is None:
            self.native = module.namespace + "::" + self.name
        if self.usertype is None:
            self.usertype = module.table + "." + self.name
        self.cursor = None
        # The name of the hook that holds the owners, once the class is generated (None for none).
        self.owner_hook = None
        # Filled while the class is generated: its public operations in declaration order, the
        # reason each one not bound was left out, and the names that were bound.
        self.public_ops = []
        self.reasons = {}
        self.bound_names = set()
        self.static_names = set()

    @property
    def script_type(self):
        return self.usertype


def qualified_name(cursor):
    parts = []
    c = cursor
    while c is not None and c.kind != CK.TRANSLATION_UNIT:
        if c.spelling:
            parts.append(c.spelling)
        c = c.semantic_parent
    return "::".join(reversed(parts))


class Generator:
    def __init__(self, args):
        self.args = args
        self.modules = [Module(p) for p in args.modules]
        # Modules generated elsewhere: their classes are known (as bases, arguments and results)
        # but nothing is written for them.
        self.references = [Module(p) for p in args.reference]
        self.class_defs = {}  # qualified name -> definition cursor
        self.value_types = {}  # canonical spelling -> (reader, writer)
        self.non_const_inputs = set()  # canonical spellings of NON_CONST_INPUTS
        self.bound = {}  # qualified native name -> ClassEntry
        self.left_out = []  # (module key, "type:operation", reason)
        self.not_bound = []
        self.length_checks = []  # (module key, "type:operation", length argument, text argument)
        self._reachable = {}
        self.includes = set()
        # Object parameters that take nil (a null pointer): qualified function -> the names of those
        # parameters, or None for all of them. Any other object parameter refuses nil, as does one
        # whose object is gone, unless the header gives it a default argument.
        self.nil_arguments = {}
        # Those of them that do nothing with nil: nil is taken, with a warning naming the call.
        self.nil_warnings = {}
        for path in args.nil_arguments:
            self.read_nil_arguments(path)
        self.nil_arguments_used = set()

    @staticmethod
    def add_names(table, key, names):
        found = table.setdefault(key, set() if names else None)
        if found is not None:
            if names:
                found.update(names)
            else:
                table[key] = None

    def read_nil_arguments(self, path):
        with open(path) as f:
            for raw in f:
                words = raw.split("#", 1)[0].split()
                if not words:
                    continue
                if words[0] == "warn":
                    if len(words) < 2:
                        raise SystemExit("%s: 'warn' names an operation: %s" % (path, raw.strip()))
                    words = words[1:]
                    self.add_names(self.nil_warnings, words[0], words[1:])
                self.add_names(self.nil_arguments, words[0], words[1:])

    def warns_nil(self, method, parm):
        """Whether nil for this object parameter (one that takes nil) is taken with a warning."""
        names = self.nil_warnings.get(qualified_name(method), set())
        return names is None or parm.spelling in names

    def accepts_nil(self, method, parm):
        """Whether a script may pass nil for this object parameter of the method."""
        if self.has_default(parm):
            return True
        key = qualified_name(method)
        if key not in self.nil_arguments:
            return False
        self.nil_arguments_used.add(key)
        names = self.nil_arguments[key]
        return names is None or parm.spelling in names

    # ---------------------------------------------------------------- parsing

    def parse(self):
        headers = []
        for d in self.args.header_dir:
            root = os.path.join(self.args.source_root, d)
            for dirpath, _, files in os.walk(root):
                for f in files:
                    if f.endswith(".h"):
                        headers.append(os.path.relpath(os.path.join(dirpath, f), self.args.source_root))
        headers.sort()
        lines = ['#include "%s"' % h for h in headers]
        # The value types with a script form are the conversions' own.
        lines.append('#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"')
        for header in sorted({value_type_header(v) for v in VALUE_TYPES} - {None}):
            lines.append('#include "%s"' % header)
        lines.append('#include <string>')
        lines.append('#include <vector>')
        for i, entry in enumerate(VALUE_TYPES):
            lines.append("using bolt_binding_value_%d = %s;" % (i, entry[0]))
        source = "\n".join(lines) + "\n"
        clang_args = ["-x", "c++", "-std=c++17", "-I" + self.args.source_root]
        for inc in self.args.include_dir:
            clang_args.append("-I" + inc)
        clang_args += ["-isystem", "/usr/lib/llvm-14/lib/clang/14.0.6/include"]
        index = ci.Index.create()
        with tempfile.TemporaryDirectory() as tmp:
            umbrella = os.path.join(tmp, "bindings_umbrella.cpp")
            with open(umbrella, "w") as f:
                f.write(source)
            tu = index.parse(umbrella, args=clang_args,
                             options=ci.TranslationUnit.PARSE_SKIP_FUNCTION_BODIES)
            errors = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
            if errors:
                for d in errors[:20]:
                    sys.stderr.write("bindings: %s\n" % d)
                raise SystemExit("bindings: the engine headers do not parse")
            self.tu = tu
            self.walk(tu.cursor)
            for c in tu.cursor.get_children():
                if c.kind == CK.TYPE_ALIAS_DECL and c.spelling.startswith("bolt_binding_value_"):
                    i = int(c.spelling[len("bolt_binding_value_"):])
                    canon = c.underlying_typedef_type.get_canonical().spelling
                    entry = VALUE_TYPES[i]
                    self.value_types[canon] = (entry[1], entry[2], value_type_header(entry))
                    if entry[0] in NON_CONST_INPUTS:
                        self.non_const_inputs.add(canon)

    def walk(self, cursor):
        root = os.path.realpath(self.args.source_root)
        for c in cursor.get_children():
            if c.kind == CK.NAMESPACE:
                self.walk(c)
            elif c.kind in (CK.CLASS_DECL, CK.STRUCT_DECL) and c.is_definition():
                loc = c.location.file
                if loc is None or not os.path.realpath(loc.name).startswith(root):
                    continue
                self.class_defs.setdefault(qualified_name(c), c)
                self.walk_nested(c)

    def walk_nested(self, cursor):
        for c in cursor.get_children():
            if c.kind in (CK.CLASS_DECL, CK.STRUCT_DECL) and c.is_definition():
                self.class_defs.setdefault(qualified_name(c), c)

    # ---------------------------------------------------------------- classes

    def resolve_classes(self):
        for m in self.references:
            for e in m.classes:
                e.cursor = self.class_defs.get(e.native)
                if e.cursor is not None:
                    self.bound[e.native] = e
        for m in self.modules:
            for e in m.classes:
                e.cursor = self.class_defs.get(e.native)
                if e.cursor is None:
                    self.not_bound.append((m.key, e.script_type))
                else:
                    self.bound[e.native] = e

    def header_of(self, cursor):
        path = os.path.realpath(cursor.location.file.name)
        return os.path.relpath(path, os.path.realpath(self.args.source_root))

    @staticmethod
    def public_bases(cursor):
        for c in cursor.get_children():
            if c.kind == CK.CXX_BASE_SPECIFIER and c.access_specifier == ci.AccessSpecifier.PUBLIC:
                decl = c.type.get_canonical().get_declaration()
                definition = decl.get_definition() if decl is not None else None
                if definition is not None:
                    yield definition

    def is_ref(self, cursor, depth=0):
        if depth > 32:
            return False
        if qualified_name(cursor) == "bolt::Ref":
            return True
        return any(self.is_ref(b, depth + 1) for b in self.public_bases(cursor))

    def script_base(self, entry):
        if entry.nobase:
            return ""
        found = self.nearest_bound_base(entry.cursor)
        return found.script_type if found else ""

    def nearest_bound_base(self, cursor):
        # Depth-first over public bases in declaration order: the primary chain comes first.
        for b in self.public_bases(cursor):
            e = self.bound.get(qualified_name(b))
            if e is not None:
                return e
            deeper = self.nearest_bound_base(b)
            if deeper is not None:
                return deeper
        return None

    def bound_ancestors(self, entry):
        """Native classes whose wrappers an object of this class reaches through its script bases."""
        result = set()
        if entry.nobase:
            return result
        e = self.nearest_bound_base(entry.cursor)
        while e is not None:
            result.add(e.native)
            if e.nobase:
                break
            e = self.nearest_bound_base(e.cursor)
        return result

    def unbound_bases(self, cursor):
        """Public bases between the class and its bound bases, nearest first."""
        out = []
        for b in self.public_bases(cursor):
            if qualified_name(b) in self.bound:
                continue
            out.append(b)
            out.extend(self.unbound_bases(b))
        return out

    # ---------------------------------------------------------------- types

    def record_of(self, t):
        t = t.get_canonical()
        if t.kind != TK.RECORD:
            return None
        decl = t.get_declaration()
        if decl is None:
            return None
        rec = decl.get_definition() or decl
        self.use(rec)
        return rec

    def use(self, cursor):
        """Notes the header that defines a class the code being emitted names."""
        if cursor is None or cursor.location.file is None:
            return
        path = os.path.realpath(cursor.location.file.name)
        root = os.path.realpath(self.args.source_root)
        # Only the headers read as the engine's: a build tree may lie inside the source tree, and
        # what it generates is reached through the headers that include it.
        for d in self.args.header_dir:
            if path.startswith(os.path.join(root, d) + os.sep):
                self.includes.add(os.path.relpath(path, root))
                return

    def param_reader(self, t, index, ctx, accepts_nil=True):
        """The Reader of one argument, or None when it has no script form. An engine object that
        may not be nil is read with the reader that refuses nil; none takes an object that is gone.
        An object argument is held by the call from its conversion on: a later argument's
        conversion may run script code (a table's metamethods) that lets go of it."""
        arg = "arg%d" % index
        lo = index + 2
        is_ref = t.kind == TK.LVALUEREFERENCE
        if t.kind == TK.RVALUEREFERENCE:
            return None
        if is_ref:
            t = t.get_pointee()
        const = t.is_const_qualified()
        canon = t.get_canonical()
        # Scalars and enumerations: by value or const reference only.
        if canon.kind in NUMBER_KINDS or canon.kind == TK.BOOL or canon.kind == TK.ENUM:
            if is_ref and not const:
                return None
            spelling = canon.spelling.replace("const ", "")
            if canon.kind == TK.BOOL:
                return Reader(lo, ["bool %s = false;" % arg],
                              "luaval_to_Bool(L, %d, &%s, \"%s\")" % (lo, arg, ctx), "boolean", arg)
            if canon.kind == TK.ENUM:
                lowest, highest = self.enum_range(canon)
                return Reader(lo, ["%s %s{};" % (spelling, arg)],
                              "bolt::lua_binding::luaval_to_enum(L, %d, &%s, %dLL, %dLL, \"%s\")"
                              % (lo, arg, lowest, highest, ctx),
                              "number from %d to %d" % (lowest, highest), arg)
            return Reader(lo, ["%s %s{};" % (spelling, arg)],
                          "bolt::lua_binding::luaval_to_number(L, %d, &%s, \"%s\")" % (lo, arg, ctx),
                          "number", arg)
        if canon.kind == TK.POINTER:
            pointee = canon.get_pointee()
            if pointee.kind in (TK.CHAR_S, TK.SCHAR) and pointee.is_const_qualified() and not is_ref:
                return Reader(lo, ["std::string %s;" % arg],
                              "luaval_to_String(L, %d, &%s, \"%s\")" % (lo, arg, ctx), "string",
                              "%s.c_str()" % arg)
            if is_ref:
                return None
            rec = self.record_of(pointee)
            if rec is None:
                return None
            e = self.bound.get(qualified_name(rec))
            if e is None:
                return None
            native = qualified_name(rec)
            reader = "luaval_to_object" if accepts_nil else "bolt::lua_binding::luaval_to_required_object"
            return Reader(lo, ["%s* %s = nullptr;" % (native, arg)],
                          "%s<%s>(L, %d, \"%s\", &%s, \"%s\")" % (reader, native, lo, e.script_type, arg, ctx),
                          e.script_type, arg, ["call.hold(%s);" % arg])
        if canon.kind == TK.RECORD:
            key = value_key(canon.spelling)
            if is_ref and not const and key not in self.non_const_inputs:
                # A non-const reference is an output, except for engine objects passed by reference.
                rec = self.record_of(canon)
                e = self.bound.get(qualified_name(rec)) if rec is not None else None
                if e is None:
                    return None
            if is_text(key):
                return Reader(lo, ["std::string %s;" % arg],
                              "luaval_to_String(L, %d, &%s, \"%s\")" % (lo, arg, ctx), "string", arg)
            vt = self.value_types.get(key)
            if vt is not None:
                reader = vt[0]
                if reader is None:
                    return None
                if vt[2]:
                    self.includes.add(vt[2])
                return Reader(lo, ["%s %s;" % (key, arg)], "%s(L, %d, &%s, \"%s\")" % (reader, lo, arg, ctx),
                              READER_WANTED.get(reader, "table"), arg, table=True)
            rec = self.record_of(canon)
            if rec is None:
                return None
            qn = qualified_name(rec)
            if qn == "bolt::Vector":
                elem = self.object_element(canon)
                if elem is None:
                    return None
                native, e = elem
                # The engine's vector keeps its elements itself.
                return Reader(lo, ["bolt::Vector<%s*> %s;" % (native, arg)],
                              "bolt::lua_binding::luaval_to_ccvector<%s>(L, %d, \"%s\", &%s, \"%s\")"
                              % (native, lo, e.script_type, arg, ctx),
                              "array of %s" % e.script_type, arg)
            if qn == "std::vector":
                elem = self.object_element(canon)
                if elem is not None:
                    native, e = elem
                    return Reader(lo, ["std::vector<%s*> %s;" % (native, arg)],
                                  "bolt::lua_binding::luaval_to_object_vector<%s>(L, %d, \"%s\", &%s, \"%s\")"
                                  % (native, lo, e.script_type, arg, ctx),
                                  "array of %s" % e.script_type, arg, ["call.holdEach(%s);" % arg])
                return None
            e = self.bound.get(qn)
            if e is not None and is_ref:
                return Reader(lo, ["%s* %s = nullptr;" % (qn, arg)],
                              "bolt::lua_binding::luaval_to_object_ref<%s>(L, %d, \"%s\", &%s, \"%s\")"
                              % (qn, lo, e.script_type, arg, ctx),
                              e.script_type, "*" + arg, ["call.hold(%s);" % arg])
            return None
        return None

    @staticmethod
    def enum_range(enum_type):
        """The lowest and highest enumerator of an enumeration: a script value outside is refused."""
        decl = enum_type.get_declaration()
        values = [c.enum_value for c in decl.get_children() if c.kind == CK.ENUM_CONSTANT_DECL]
        if not values:
            return 0, 0
        limit = (1 << 63) - 1
        return max(min(values), -limit - 1), min(max(values), limit)

    def value_writer(self, vt):
        """The push of a value type's result. A writer pushes nothing for what has no script
        value (an empty variant, a null record): the script then gets nil, never the receiver or
        an argument left on the stack."""
        if vt[2]:
            self.includes.add(vt[2])
        return ("{ const int top = lua_gettop(L); %s(L, ret); if (lua_gettop(L) == top) lua_pushnil(L); }"
                % vt[1])

    def object_element(self, container_type, index=0):
        """(native name, entry) of a container's element (template argument `index`) when it is a
        pointer to a bound class."""
        if container_type.get_num_template_arguments() <= index:
            return None
        a = container_type.get_template_argument_type(index).get_canonical()
        if a.kind != TK.POINTER:
            return None
        rec = self.record_of(a.get_pointee())
        if rec is None:
            return None
        qn = qualified_name(rec)
        e = self.bound.get(qn)
        if e is None:
            return None
        return qn, e

    def result_writer(self, t):
        """Lines that push the result held in 'ret', or None; '' for void."""
        canon = t.get_canonical()
        if canon.kind == TK.VOID:
            return ""
        is_ref = canon.kind == TK.LVALUEREFERENCE
        if canon.kind == TK.RVALUEREFERENCE:
            return None
        base = canon.get_pointee() if is_ref else canon
        if base.kind == TK.BOOL:
            return "lua_pushboolean(L, ret ? 1 : 0);"
        if base.kind in NUMBER_KINDS:
            return "lua_pushnumber(L, static_cast<lua_Number>(ret));"
        if base.kind == TK.ENUM:
            return "lua_pushnumber(L, static_cast<lua_Number>(static_cast<long long>(ret)));"
        if base.kind == TK.POINTER:
            pointee = base.get_pointee()
            if is_ref:
                return None
            vt = self.value_types.get(base.spelling)
            if vt is not None and vt[1]:
                return self.value_writer(vt)
            if pointee.kind in (TK.CHAR_S, TK.SCHAR):
                return "if (ret) lua_pushstring(L, ret); else lua_pushnil(L);"
            rec = self.record_of(pointee)
            if rec is None:
                return None
            qn = qualified_name(rec)
            e = self.bound.get(qn)
            if e is None:
                # An unbound class travels under its nearest bound base.
                e = self.nearest_bound_base(rec)
                if e is None:
                    return None
            if self.is_ref(rec):
                return "object_to_luaval<%s>(L, \"%s\", const_cast<%s*>(static_cast<const %s*>(ret)));" % (
                    e.native, e.script_type, e.native, e.native)
            return "bolt::lua_binding::plain_object_to_luaval(L, \"%s\", ret);" % e.script_type
        if base.kind == TK.RECORD:
            key = value_key(base.spelling)
            if is_text(key):
                return "lua_pushlstring(L, ret.data(), ret.size());"
            vt = self.value_types.get(key)
            # A value type that only comes in may still go out by the containers' rules below.
            if vt is not None and vt[1]:
                return self.value_writer(vt)
            rec = self.record_of(base)
            if rec is None:
                return None
            qn = qualified_name(rec)
            if qn in ("bolt::Vector", "std::vector"):
                elem = self.object_element(base)
                if elem is not None:
                    native, e = elem
                    return "bolt::lua_binding::object_array_to_luaval(L, \"%s\", ret);" % e.script_type
                # The allocator is the second template argument.
                if qn == "std::vector" and base.get_num_template_arguments() >= 1:
                    a = base.get_template_argument_type(0).get_canonical()
                    if a.kind in NUMBER_KINDS:
                        return "bolt::lua_binding::number_vector_to_luaval(L, ret);"
                return None
            if qn == "bolt::Map" and base.get_num_template_arguments() >= 2:
                k = base.get_template_argument_type(0).get_canonical()
                elem = self.object_element(base, 1)
                if is_text(k.spelling) and elem is not None:
                    return "bolt::lua_binding::object_map_to_luaval(L, \"%s\", ret);" % elem[1].script_type
                return None
            e = self.bound.get(qn)
            if e is not None and is_ref:
                if self.is_ref(rec):
                    return "object_to_luaval<%s>(L, \"%s\", const_cast<%s*>(&ret));" % (qn, e.script_type, qn)
                return "bolt::lua_binding::plain_object_to_luaval(L, \"%s\", &ret);" % e.script_type
            return None
        return None

    # ---------------------------------------------------------------- operations

    @staticmethod
    def has_default(parm):
        return any(tok.spelling == "=" for tok in parm.get_tokens())

    def methods_of(self, cursor):
        for c in cursor.get_children():
            if c.kind == CK.CXX_METHOD and c.access_specifier == ci.AccessSpecifier.PUBLIC:
                yield c

    def operations(self, entry):
        """Ordered {name: [method cursors]} of the class's script operations, and whether each is
        static."""
        cls = entry.cursor
        ops = {}
        order = []
        own_names = set()

        def unusable(m):
            """Why the operation has no script form at all, or None."""
            n = m.spelling
            if n.startswith("operator"):
                return "operator"
            if n.startswith("_"):
                return "engine-internal (leading underscore)"
            if n in entry.given_reasons:
                return entry.given_reasons[n]
            if n in entry.skip:
                return "skipped by the module list"
            if any(t.spelling == "delete" for t in m.get_tokens()):
                return "deleted"
            # C variadics (printf-like formats among them) have no safe script form.
            if m.type.kind == TK.FUNCTIONPROTO and m.type.is_function_variadic():
                return "C variadic arguments"
            return None

        def public(name):
            if name not in entry.public_ops:
                entry.public_ops.append(name)

        def usable(m):
            why = unusable(m)
            if why is not None:
                entry.reasons.setdefault(m.spelling, why)
            return why is None

        for m in self.methods_of(cls):
            own_names.add(m.spelling)
            public(m.spelling)
            if not usable(m):
                continue
            if m.spelling not in ops:
                ops[m.spelling] = []
                order.append(m.spelling)
            ops[m.spelling].append(m)
        # Operations of unbound bases are reached only through this class.
        seen_in_bases = {}
        for b in self.unbound_bases(cls):
            for m in self.methods_of(b):
                if m.spelling in own_names or m.is_static_method():
                    continue
                public(m.spelling)
                if not usable(m):
                    continue
                owner = qualified_name(b)
                prev = seen_in_bases.setdefault(m.spelling, owner)
                if prev != owner:
                    entry.reasons.setdefault(m.spelling, "declared in two unbound bases (ambiguous)")
                    continue
                if m.spelling not in ops:
                    ops[m.spelling] = []
                    order.append(m.spelling)
                ops[m.spelling].append(m)
        # Overlapping declarations from two bases are ambiguous in C++.
        ancestors = self.bound_ancestors(entry)
        result = []
        for name in order:
            decls = ops[name]
            members = [d for d in decls if not d.is_static_method()]
            statics = [d for d in decls if d.is_static_method()]
            chosen, is_static = (members, False) if members else (statics, True)
            if (not is_static and chosen and all(self.overrides_bound(d, ancestors) for d in chosen)
                    and self.has_script_form(chosen)):
                # The base's wrapper reaches this override through virtual dispatch. An override
                # without a script form has no such wrapper: it is left out with its own reason.
                entry.bound_names.add(name)
                continue
            result.append((name, chosen, is_static))
        return result

    @staticmethod
    def method_key(m):
        return (m.spelling, tuple(a.type.get_canonical().spelling for a in m.get_arguments()),
                m.is_const_method())

    def reachable_methods(self, native):
        """(name, argument types, const) of the methods a bound class's wrappers reach: its own and
        those of the unbound bases between it and its own bound base."""
        cached = self._reachable.get(native)
        if cached is None:
            cls = self.bound[native].cursor
            cached = {self.method_key(m) for m in self.methods_of(cls)}
            for b in self.unbound_bases(cls):
                cached.update(self.method_key(m) for m in self.methods_of(b))
            self._reachable[native] = cached
        return cached

    def overrides_bound(self, method, ancestors):
        if not method.is_virtual_method():
            return False
        key = self.method_key(method)
        return any(key in self.reachable_methods(a) for a in ancestors)

    def has_script_form(self, decls):
        """Whether any of the declarations converts its result and all arguments of one signature.
        Only a question: the headers the conversions would need are not noted."""
        includes = set(self.includes)
        try:
            for d in decls:
                if self.result_writer(d.result_type) is None:
                    continue
                for params in self.signatures(d):
                    if all(self.param_reader(p.type, i, "") is not None for i, p in enumerate(params)):
                        return True
            return False
        finally:
            self.includes = includes

    def signatures(self, method):
        params = list(method.get_arguments())
        required = len(params)
        while required > 0 and self.has_default(params[required - 1]):
            required -= 1
        for n in range(required, len(params) + 1):
            yield params[:n]

    def with_length_checks(self, params, readers, clamp, key, script_name):
        """The readers, with a check after each (const char*, length) pair: the native side reads
        as many bytes as the script says, so a length past the script's text (or below zero) reads
        memory that is not the text's. Checked wrappers refuse the call; unchecked ones (which
        never refuse an argument) cut the length to the text."""
        out = list(readers)
        for i in range(len(params) - 1):
            text, count = params[i], params[i + 1]
            t = text.type.get_canonical()
            if t.kind != TK.POINTER or t.get_pointee().kind not in (TK.CHAR_S, TK.SCHAR):
                continue
            kind = count.type.get_canonical().kind
            if kind not in COUNT_KINDS or not names_length_of(text.spelling, count.spelling):
                continue
            text_arg, count_arg = "arg%d" % i, "arg%d" % (i + 1)
            signed = kind in SIGNED_COUNT_KINDS
            too_long = "static_cast<unsigned long long>(%s) > %s.size()" % (count_arg, text_arg)
            length = out[i + 1]
            if clamp:
                if signed:
                    length.clamps.append("if (%s < 0) %s = 0;" % (count_arg, count_arg))
                length.clamps.append("if (%s) %s = static_cast<decltype(%s)>(%s.size());"
                                     % (too_long, count_arg, count_arg, text_arg))
            else:
                bad = "%s < 0 || %s" % (count_arg, too_long) if signed else too_long
                length.checks.append((bad, "length within the text before it"))
            note = (key, script_name, count.spelling, text.spelling)
            if note not in self.length_checks:
                self.length_checks.append(note)
        return out

    # ---------------------------------------------------------------- emission

    @staticmethod
    def call_lines(callee, readers, writer, void_tail, indent):
        """The call of the native operation and the push of its result. A nil the operation takes
        with a warning is warned about first, once every argument converted."""
        lines = [indent + "if (%s == nullptr) call.warnNil(L, %d);" % (r.warn_nil, r.lo)
                 for r in readers if r.warn_nil]
        call_args = ", ".join(r.expr for r in readers)
        if writer == "":
            return lines + [indent + "%s(%s);" % (callee, call_args)] + [indent + t for t in void_tail]
        return lines + [indent + "decltype(auto) ret = %s(%s);" % (callee, call_args), indent + writer,
                        indent + "return 1;"]

    @staticmethod
    def entry_lines(binding, script_name, self_type, count_format, style, held="nullptr", owners=None):
        """The wrapper registered in the class table: its error texts, the receiver's hold (or its
        owners' hold) and its body."""
        holds = held if owners is None else "%s, %s" % (held, owners)
        return [
            "int %s(lua_State* L) {" % binding,
            "    static const bolt::lua_binding::WrapperInfo info{\"%s\", \"%s\", %s," % (binding, script_name, self_type),
            "        bolt::lua_binding::%s, bolt::lua_binding::WrapperStyle::%s, %s};" % (count_format, style, holds),
            "    return bolt::lua_binding::callWrapper(L, info, %s_body);" % binding,
            "}",
            "",
        ]

    def held_receiver(self, entry, sigs, is_static):
        """The receiver's hold of a member wrapper (callWrapper keeps the object for the call): for a
        reference-counted class, a conversion of the object to its Ref; else nullptr. A const
        operation may not let go of its object, but converting its arguments may run script code
        that does (a table's metamethods), so only a const operation without arguments, between
        whose receiver test and call nothing runs, goes without: a script that reads a reference
        count sees it without the call's own hold."""
        if is_static or not self.is_ref(entry.cursor):
            return "nullptr"
        if all(d.is_const_method() and not params for d, params, _, _ in sigs):
            return "nullptr"
        return "[](void* self) -> bolt::Ref* { return static_cast<%s*>(self); }" % entry.native

    def held_owners(self, entry, sigs, is_static):
        """The owners' hold of a member wrapper of a class that names owners (see owner_hold), on
        the same terms as a counted receiver's hold; else None."""
        if is_static or entry.owner_hook is None:
            return None
        if all(d.is_const_method() and not params for d, params, _, _ in sigs):
            return None
        return entry.owner_hook

    def declared_owners(self, cursor):
        """The bound class entry that names the owners of the class: its own, else its nearest
        base's that does; None when none does."""
        e = self.bound.get(qualified_name(cursor))
        if e is not None and e.owners:
            return e
        for b in self.public_bases(cursor):
            found = self.declared_owners(b)
            if found is not None:
                return found
        return None

    def accessor(self, cursor, name):
        """The public member function of the class (or of a base) named so that takes no
        arguments."""
        for m in self.methods_of(cursor):
            if (m.spelling == name and not m.is_static_method()
                    and all(self.has_default(p) for p in m.get_arguments())):
                return m
        for b in self.public_bases(cursor):
            found = self.accessor(b, name)
            if found is not None:
                return found
        return None

    def owner_lines(self, cursor, expr, indent, names, depth=0):
        """Lines that hold, for the call, what the owners= accessors of the object at `expr` answer:
        a counted object is held; an object of a class with owners of its own leads to those."""
        declaring = self.declared_owners(cursor)
        if depth > 8:
            raise SystemExit("bindings: owners of %s lead back to themselves" % declaring.name)
        lines = []
        for name in declaring.owners:
            where = "%s: %s owners=%s" % (declaring.module.path, declaring.name, name)
            m = self.accessor(cursor, name)
            if m is None:
                raise SystemExit("%s: %s has no public accessor of that name taking no arguments"
                                 % (where, qualified_name(cursor)))
            t = m.result_type.get_canonical()
            if t.kind not in (TK.POINTER, TK.LVALUEREFERENCE):
                raise SystemExit("%s: answers %s, not an object" % (where, t.spelling))
            rec = self.record_of(t.get_pointee())
            if rec is None:
                raise SystemExit("%s: answers %s, not an object" % (where, t.spelling))
            value = ("%s->%s()" if t.kind == TK.POINTER else "&%s->%s()") % (expr, name)
            if self.is_ref(rec):
                lines.append(indent + "bolt::lua_binding::holdOwner(frame, %s);" % value)
                continue
            if self.declared_owners(rec) is None:
                raise SystemExit("%s: answers %s, which is neither reference counted nor has owners"
                                 % (where, qualified_name(rec)))
            owner = "owner%d" % len(names)
            names.append(owner)
            if t.kind == TK.POINTER:
                lines.append(indent + "if (auto* %s = %s) {" % (owner, value))
            else:
                lines.append(indent + "{")
                lines.append(indent + "    auto* %s = %s;" % (owner, value))
            lines.extend(self.owner_lines(rec, owner, indent + "    ", names, depth + 1))
            lines.append(indent + "}")
        return lines

    def owner_hold(self, entry, out):
        """For a class that is not reference counted and names owners (its own or a base's), emits
        the hook that holds them for a call and answers its name; else None."""
        if entry.cursor is None or self.declared_owners(entry.cursor) is None:
            return None
        if self.is_ref(entry.cursor):
            raise SystemExit("%s: %s is reference counted: a call holds it, not owners"
                             % (entry.module.path, entry.name))
        hook = "%s_%s_holdOwners" % (entry.module.prefix, entry.name)
        out.append("// What keeps a %s alive (the module list's owners=), held for a call on one." % entry.script_type)
        out.append("static void %s(const bolt::lua_binding::CallFrame& frame, void* self) {" % hook)
        out.append("    auto* object = static_cast<%s*>(self);" % entry.native)
        out.extend(self.owner_lines(entry.cursor, "object", "    ", []))
        out.append("}")
        out.append("")
        return hook

    def counted_apart(self, entry):
        """Whether the class is reference counted while its script classes do not lead to the counted
        root's (registered without a base, as the plug-ins are, or below such a class). The
        hand-written functions of a counted class hold their receiver by its script type, so such a
        class records a hook that holds it (as an owners= class records its owners' hook)."""
        if entry.cursor is None or not self.is_ref(entry.cursor):
            return False
        e = entry
        while e is not None:
            if e.native == "bolt::Ref":
                return False
            if e.nobase:
                return True
            e = self.nearest_bound_base(e.cursor)
        return True

    def emit_operation(self, entry, name, decls, is_static, out):
        m = entry.module
        native = entry.native
        binding = "%s_%s_%s" % (m.prefix, entry.name, name)
        script_name = "%s:%s" % (entry.script_type, name)
        sigs = []
        skipped = []
        for d in decls:
            writer = self.result_writer(d.result_type)
            if writer is None:
                skipped.append((d, "result %s" % d.result_type.spelling))
                continue
            for params in self.signatures(d):
                readers = []
                ok = True
                for i, p in enumerate(params):
                    takes_nil = self.accepts_nil(d, p)
                    r = self.param_reader(p.type, i, script_name, takes_nil)
                    if r is None:
                        ok = False
                        skipped.append((d, "argument %s" % p.type.spelling))
                        break
                    if takes_nil and r.expr == "arg%d" % i and r.after and self.warns_nil(d, p):
                        r.warn_nil = r.expr
                    readers.append(r)
                if ok:
                    readers = self.with_length_checks(params, readers, m.style == "unchecked", m.key, script_name)
                    sigs.append((d, params, readers, writer))
        if not sigs:
            for d, why in skipped[:1]:
                entry.reasons.setdefault(name, why)
            return None
        if m.style == "unchecked":
            return self.emit_unchecked(entry, name, sigs, is_static, binding, script_name, out)
        native_sigs = {d.hash for d, _, _, _ in sigs}
        single = len(native_sigs) == 1
        lines = []
        lines.append("static int %s_body(lua_State* L, bolt::lua_binding::CallContext& call) {" % binding)
        lines.append("    const int argc = call.argc;")
        if not is_static:
            lines.append("    auto* cobj = static_cast<%s*>(call.self);" % native)
        counts = sorted({len(p) for _, p, _, _ in sigs})
        for d, params, readers, writer in sigs:
            lines.append("    if (argc == %d) {" % len(params))
            lines.append("        do {")
            for r in readers:
                for ln in r.checked_lines():
                    lines.append("            " + ln)
            callee = "cobj->%s" % name if not is_static else "%s::%s" % (native, name)
            if name in entry.locked and not is_static:
                # Held until the result is converted: the lock ends with the block.
                lines.append("            const auto held = cobj->lock();")
            lines.extend(self.call_lines(callee, readers, writer, ["lua_settop(L, 1);", "return 1;"], " " * 12))
            lines.append("        } while (false);")
            lines.append("    }")
        last = len(sigs[-1][1])
        if single:
            lines.append("    if (%s) return bolt::lua_binding::kInvalidArguments;"
                         % " || ".join("argc == %d" % c for c in counts))
        lines.append("    call.expected = %d;" % last)
        lines.append("    return bolt::lua_binding::kWrongCount;")
        lines.append("}")
        if is_static:
            fmt = "kStaticSingleCountError" if single else "kStaticOverloadCountError"
            self_type = "nullptr"
        else:
            fmt = "kMemberCountError"
            self_type = '"%s"' % entry.script_type
        style = "Silent" if m.style == "silent" else "Checked"
        held = self.held_receiver(entry, sigs, is_static)
        owners = self.held_owners(entry, sigs, is_static)
        lines.extend(self.entry_lines(binding, script_name, self_type, fmt, style, held, owners))
        out.extend(lines)
        return binding

    def emit_unchecked(self, entry, name, sigs, is_static, binding, script_name, out):
        """Quick-module wrappers: the first declaration's arguments read by position, a missing or
        unconvertible one keeping its default value; no count check."""
        d = sigs[0][0]
        full = max((s for s in sigs if s[0] is d), key=lambda s: len(s[1]))
        _, params, readers, writer = full
        native = entry.native
        lines = ["static int %s_body(lua_State* L, bolt::lua_binding::CallContext& call) {" % binding]
        if not is_static:
            lines.append("    auto* cobj = static_cast<%s*>(call.self);" % native)
        else:
            lines.append("    (void)call;")
        for r in readers:
            for ln in r.unchecked_lines():
                lines.append("    " + ln)
        if any(r.table for r in readers):
            # A table's metamethod raised: nothing is called, and the frame raises the error.
            lines.append("    if (bolt::lua_binding::conversionErrorKept()) return bolt::lua_binding::kInvalidArguments;")
        callee = "cobj->%s" % name if not is_static else "%s::%s" % (native, name)
        # A tolua++-style wrapper of an operation without a result pushes nothing.
        lines.extend(self.call_lines(callee, readers, writer, ["return 0;"], "    "))
        lines.append("}")
        self_type = "nullptr" if is_static else '"%s"' % entry.script_type
        held = self.held_receiver(entry, [full], is_static)
        owners = self.held_owners(entry, [full], is_static)
        lines.extend(self.entry_lines(binding, script_name, self_type, "kMemberCountError", "Checked", held,
                                      owners))
        out.extend(lines)
        return binding

    def has_public_default_constructor(self, cursor):
        if cursor.is_abstract_record():
            return False
        for c in cursor.get_children():
            if c.kind == CK.CONSTRUCTOR and c.access_specifier == ci.AccessSpecifier.PUBLIC:
                params = list(c.get_arguments())
                if all(self.has_default(p) for p in params) and not any(
                        t.spelling == "delete" for t in c.get_tokens()):
                    return True
        return False

    def emit_constructor(self, entry, out):
        m = entry.module
        binding = "%s_%s_constructor" % (m.prefix, entry.name)
        script_name = "%s:%s" % (entry.script_type, entry.name)
        style = "Silent" if m.style == "silent" else "Checked"
        out.extend([
            "static int %s_body(lua_State* L, bolt::lua_binding::CallContext& call) {" % binding,
            "    if (call.argc != 0) {",
            "        call.expected = 0;",
            "        return bolt::lua_binding::kWrongCount;",
            "    }",
            "    return bolt::lua_binding::pushNewObject(L, \"%s\", new %s());" % (entry.script_type, entry.native),
            "}",
        ] + self.entry_lines(binding, script_name, "nullptr", "kMemberCountError", style))
        return binding

    def emit_class(self, entry, out, decls_out):
        m = entry.module
        functions = []
        entry.owner_hook = self.owner_hold(entry, out)
        if m.style != "unchecked" and self.is_ref(entry.cursor) and self.has_public_default_constructor(entry.cursor):
            functions.append(("new", self.emit_constructor(entry, out)))
        for name, decls, is_static in self.operations(entry):
            binding = self.emit_operation(entry, name, decls, is_static, out)
            if binding is not None:
                functions.append((name, binding))
                entry.bound_names.add(name)
                if is_static:
                    entry.static_names.add(name)
        # Every public operation is bound or left out for a reason the report and the script
        # tests can see; one dropped without a reason is a fault of this generator.
        for name in entry.public_ops:
            if name in entry.bound_names:
                continue
            why = entry.reasons.get(name, "no reason recorded")
            self.left_out.append((m.key, "%s:%s" % (entry.script_type, name), why))
        for _, b in functions:
            decls_out.append("int %s(lua_State* L);" % b)
        reg = "lua_register_%s_%s" % (m.prefix, entry.name)
        base = self.script_base(entry)
        out.append("int %s(lua_State* L) {" % reg)
        hook = entry.owner_hook
        if hook is None and self.counted_apart(entry):
            hook = "bolt::lua_binding::holdCountedReceiver<%s>" % entry.native
        hook = ", %s" % hook if hook else ""
        out.append("    bolt::lua_binding::registerClass<%s>(L, \"%s\", \"%s\", \"%s\"%s);"
                   % (entry.native, entry.name, entry.script_type, base, hook))
        out.append("    tolua_beginmodule(L, \"%s\");" % entry.name)
        for name, b in functions:
            out.append("    tolua_function(L, \"%s\", %s);" % (name, b))
        out.append("    tolua_endmodule(L);")
        out.append("    return 1;")
        out.append("}")
        out.append("")
        decls_out.append("int %s(lua_State* L);" % reg)
        return reg, len(functions)

    def generate(self):
        os.makedirs(self.args.out_dir, exist_ok=True)
        summary = []
        for m in self.modules:
            bound = [e for e in m.classes if e.cursor is not None]
            chunks = [[] for _ in range(m.files)]
            for i, e in enumerate(bound):
                chunks[i * m.files // max(len(bound), 1)].append(e)
            decls = []
            regs = []
            wrappers = 0
            bodies = []
            for ci_, chunk in enumerate(chunks):
                out = []
                self.includes = {self.header_of(e.cursor) for e in chunk}
                for e in chunk:
                    reg, n = self.emit_class(e, out, decls)
                    regs.append(reg)
                    wrappers += n
                bodies.append((sorted(self.includes), out))
            header = "lua_bolt_%s_auto.hpp" % m.key
            guard = []
            guard.append("#pragma once")
            guard.append(GENERATED_NOTICE.rstrip())
            guard.append("")
            guard.append("extern \"C\" {")
            guard.append("#include <lua.h>")
            guard.append("}")
            guard.append("")
            guard.append("// Registers the module's classes into the script table \"%s\" of the table on top of" % m.table)
            guard.append("// the stack (the global table), and leaves the stack as it found it.")
            guard.append("int lua_bolt_bind_%s(lua_State* L);" % m.key)
            guard.append("")
            guard.extend(decls)
            self.write(header, "\n".join(guard) + "\n")
            for ci_, (includes, out) in enumerate(bodies):
                text = [GENERATED_NOTICE]
                text.append('#include "%s"\n' % header)
                text.append('#include "bolt/scripting/lua-bindings/host/LuaGeneratedSupport.h"')
                text.extend('#include "%s"' % h for h in includes)
                text.append("")
                text.append("// Wrapper bodies break out of their block on a failed conversion, and each")
                text.append("// overload reads into its own locals.")
                text.append('#pragma GCC diagnostic ignored "-Wunused-parameter"')
                text.append("")
                text.extend(out)
                if ci_ == 0:
                    text.append("int lua_bolt_bind_%s(lua_State* L) {" % m.key)
                    text.append("    const int top = lua_gettop(L);")
                    text.append("    tolua_open(L);")
                    text.append("    tolua_module(L, \"%s\", 0);" % m.table)
                    text.append("    tolua_beginmodule(L, \"%s\");" % m.table)
                    for cname, cvalue in m.constants:
                        text.append("    tolua_constant(L, \"%s\", %d);" % (cname, cvalue))
                    for r in regs:
                        text.append("    %s(L);" % r)
                    text.append("    tolua_endmodule(L);")
                    text.append("    lua_settop(L, top);")
                    text.append("    return 1;")
                    text.append("}")
                self.write("lua_bolt_%s_auto_%d.cpp" % (m.key, ci_), "\n".join(text) + "\n")
            summary.append("%s: %d of %d classes bound, %d script functions" % (m.key, len(bound), len(m.classes), wrappers))
        # The report: classes not bound (not in the engine yet), then operations left out.
        report = []
        report.extend("module %s" % s for s in summary)
        report.extend("not bound: %s (%s)" % (t, k) for k, t in self.not_bound)
        report.extend("%s: %s: left out (%s)" % entry for entry in self.left_out)
        report.extend("%s: %s: %s held to the length of %s" % entry for entry in self.length_checks)
        self.write("bindings-report.txt", "\n".join(report) + "\n")
        # The bound and not-bound classes, for the script tests.
        lua = ["-- " + GENERATED_NOTICE[3:].rstrip(), "return {"]
        for m in self.modules:
            lua.append("  [\"%s\"] = {" % m.key)
            lua.append("    bound = {%s}," % ", ".join('"%s"' % e.script_type for e in m.classes if e.cursor is not None))
            lua.append("    notBound = {%s}," % ", ".join('"%s"' % e.script_type for e in m.classes if e.cursor is None))
            # The classes that name their owners (their subclasses take the same).
            lua.append("    owned = {%s}," % ", ".join('"%s"' % e.script_type for e in m.classes
                                                       if e.cursor is not None and e.owners))
            # Per bound class: every public operation, and the static ones among those bound.
            lua.append("    operations = {")
            for e in m.classes:
                if e.cursor is not None:
                    lua.append("      [\"%s\"] = {%s}," % (e.script_type, ", ".join('"%s"' % n for n in e.public_ops)))
            lua.append("    },")
            lua.append("    statics = {")
            for e in m.classes:
                if e.cursor is not None and e.static_names:
                    lua.append("      [\"%s\"] = {%s}," % (e.script_type, ", ".join('"%s"' % n for n in sorted(e.static_names))))
            lua.append("    },")
            # The operations left out, each with its reason.
            lua.append("    leftOut = {")
            for key, op, why in self.left_out:
                if key == m.key:
                    lua.append("      [\"%s\"] = \"%s\"," % (op, why.replace("\\", "\\\\").replace('"', '\\"')))
            lua.append("    },")
            lua.append("  },")
        lua.append("}")
        self.write("bound_classes.lua", "\n".join(lua) + "\n")
        for s in summary:
            print("bindings: " + s)
        if self.left_out:
            print("bindings: %d operations of bound classes left out, each with its reason in %s" %
                  (len(self.left_out), os.path.join(self.args.out_dir, "bindings-report.txt")))
        unknown = sorted(set(self.nil_arguments) - self.nil_arguments_used)
        if unknown:
            print("bindings: nil-argument entries that name no bound function: " + ", ".join(unknown))
        if self.not_bound:
            print("bindings: not bound, no such class in the engine yet: " +
                  ", ".join(t for _, t in self.not_bound))

    def write(self, name, text):
        # Unchanged files keep their time stamps, so the build recompiles only what changed.
        path = os.path.join(self.args.out_dir, name)
        if os.path.exists(path):
            with open(path) as f:
                if f.read() == text:
                    return
        with open(path, "w") as f:
            f.write(text)


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--source-root", required=True)
    p.add_argument("--out-dir", required=True)
    p.add_argument("--header-dir", action="append", default=[])
    p.add_argument("--include-dir", action="append", default=[])
    p.add_argument("--stamp")
    p.add_argument("--reference", action="append", default=[],
                   help="a module list whose classes are bound elsewhere")
    p.add_argument("--nil-arguments", action="append", default=[],
                   help="a file naming the object parameters that take nil")
    p.add_argument("modules", nargs="+")
    args = p.parse_args()
    g = Generator(args)
    g.parse()
    g.resolve_classes()
    g.generate()
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("done\n")


if __name__ == "__main__":
    main()
