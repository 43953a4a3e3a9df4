#pragma once

// The armature loader reads the binary form partly by position: an armature's version, name and
// bones are its children 1 to 3, a display's name, kind and skin its children 0 to 2, a contour
// vertex's x and y its children 0 and 1, a colour's alpha, red, green and blue its four children in
// that order, and in files before version 1.1 a bone's or a frame's first child is its colour when
// it has children of its own. A JSON armature file names all of these by key, in any order; this
// puts them where the binary reader looks, so that the binary file loads as the JSON file does.

#include <rapidjson/document.h>

namespace bjson_write {

// An armature data file: an object with an "armature_data" member.
bool isArmatureDocument(const rapidjson::Value& root);

// Rewrites an armature document in the binary armature layout. The root's members come in the
// order the JSON reader takes them (scale, armatures, animations, textures, sheets); the values read
// by position are put in place, written with the value the JSON reader takes when the JSON leaves
// them out; other members keep their order, bones' and frames' plain values first. Where the two
// readers take different values for what the JSON leaves out (a texture's pivot) or holds (a
// movement's "sc" without "dr"), the file says what the JSON reader takes. A name given twice keeps
// its first value, the one the JSON reader reads.
void arrangeArmatureDocument(rapidjson::Document* document);

}  // namespace bjson_write
