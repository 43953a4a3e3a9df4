/*
 * Turns the SAX events of a TMX map into layer, tileset, object-group and property records. An
 * init call resets the working state and runs a parser with the object itself as delegator; start
 * events add a record or fill the one last added, and _parentElement tells later "property" and
 * "tile" elements where they belong, so document order matters. Cells come one by one from "tile"
 * elements, or as text gathered by onText between startData and endData, which decodes it in one
 * go. External tilesets are read by a nested parse over the same state, and _failed carries their
 * errors back to the init call.
 */
#include "bolt/effects/tilemaps/TMXMapInfo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bolt/effects/tilemaps/TMXLayerSupport.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/TextUtils.h"
#include "bolt/foundation/ZipUtils.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace bolt {

namespace tmx_map_info_detail {

// Collected "data" text beyond this is refused: the largest layer written as base64 or CSV with
// generous white space stays far below it.
constexpr std::size_t kMaxDataText = 64u * 1024u * 1024u;

// Comma-separated cell values (white space allowed around them); exactly `count` of them.
bool readCSVCells(const std::string& text, uint32_t* cells, std::size_t count) {
    // Walks the text once, taking a number and then a comma on each round. The array may be partly
    // written when the result is false, so the caller must throw it away then.
    std::size_t n = 0;
    const char* p = text.c_str();
    const char* end = p + text.size();
    for (;;) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
        // Also reached after a final comma, so "1,2," counts as two values; the last line then
        // decides whether two is the right number.
        if (p == end) break;
        // strtoull would accept a sign and skip white space by itself, so a digit is demanded
        // first. The test of n comes before the write and keeps a surplus value from landing past
        // the end of the array.
        if (*p < '0' || *p > '9' || n == count) return false;
        errno = 0;
        char* stop = nullptr;
        const unsigned long long v = std::strtoull(p, &stop, 10);
        // errno catches numbers too long for 64 bits, the comparison those that fit there but not
        // in a cell, such as 4294967296.
        if (errno != 0 || v > UINT32_MAX) return false;
        cells[n++] = static_cast<uint32_t>(v);
        p = stop;
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
        if (p == end) break;
        if (*p != ',') return false;
        ++p;
    }
    return n == count;
}

// The attribute list as STRING values; the first of a repeated name wins.
ValueMap attributeMap(const char** atts) {
    ValueMap map;
    if (!atts) return map;
    // The parser's array alternates names and values and ends with a null pointer; testing both
    // entries keeps a name without a value from being read.
    for (int i = 0; atts[i] && atts[i + 1]; i += 2) map.emplace(atts[i], Value(atts[i + 1]));
    return map;
}

// A missing attribute reads as NONE: 0, 0.0, "" or false.
const Value& attribute(const ValueMap& map, const char* name) {
    // Static, because a reference to it is returned and must outlive the call. A reference to a
    // found value lives only as long as the map.
    static const Value none;
    auto it = map.find(name);
    return it == map.end() ? none : it->second;
}

// Needed where a missing attribute must keep a default that differs from 0 or false, as with a
// layer's "visible" and "opacity".
bool hasAttribute(const ValueMap& map, const char* name) {
    return map.find(name) != map.end();
}

// A layer side from the file: whole tiles, never negative or beyond the bound.
float layerSide(const Value& value) {
    const float f = value.asFloat();
    // Written as a negated comparison so that NaN is refused too. A refused side becomes 0, which
    // makes cellCount() 0 and leaves the layer without cells; 12.7 becomes 12.
    if (!(f >= 0.0f) || f > static_cast<float>(kTMXMaxLayerSide)) return 0.0f;
    return std::floor(f);
}

}  // namespace tmx_map_info_detail

using namespace tmx_map_info_detail;

// ---- records ----

TMXLayerInfo::~TMXLayerInfo() {
    // The cells come from malloc or calloc, hence free. With _ownTiles false they belong to
    // someone else and must be left alone.
    if (_ownTiles) std::free(_tiles);
}

// The one measure for allocating, filling and checking _tiles, so changing _layerSize after the
// cells are read breaks the match between them. A layer of 65536 by 64 just reaches the bound of
// 4194304 cells; 65536 by 65 gives 0, the same as an empty layer.
std::size_t TMXLayerInfo::cellCount() const {
    if (!(_layerSize.width > 0.0f) || !(_layerSize.height > 0.0f)) return 0;
    const std::size_t cells =
        static_cast<std::size_t>(_layerSize.width) * static_cast<std::size_t>(_layerSize.height);
    return cells <= kTMXMaxLayerCells ? cells : 0;
}

// Strips the flip flags, makes the id relative to the tileset and splits it into column and row.
// With _firstGid 1, tiles of 32 by 32, spacing 2, margin 1 and an image 136 wide, a row holds 4
// tiles; GID 6 is index 5, so column 1 and row 1, at (35, 35). The parse does not set _imageSize,
// so it must be filled in before this is called.
Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const {
    Rect rect;
    rect.size = _tileSize;
    gid &= kTMXFlippedMask;
    // The GID must be at least _firstGid, since the subtraction is unsigned and a smaller one
    // would wrap to a huge index.
    const uint32_t id = gid - static_cast<uint32_t>(_firstGid);
    const float stepX = _tileSize.width + static_cast<float>(_spacing);
    const float stepY = _tileSize.height + static_cast<float>(_spacing);
    // The last tile of a row has no gap after it, so one spacing is added back before dividing:
    // (136 - 2 + 2) / 34 is 4.
    float across = stepX > 0.0f ? (_imageSize.width - 2.0f * _margin + _spacing) / stepX : 0.0f;
    // An image narrower than one tile still shows its first tile rather than dividing by zero.
    const uint32_t perRow = across >= 1.0f && across < 4294967295.0f ? static_cast<uint32_t>(across) : 1u;
    rect.origin.x = static_cast<float>(id % perRow) * stepX + _margin;
    rect.origin.y = static_cast<float>(id / perRow) * stepY + _margin;
    return rect;
}

// ---- map information ----

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
    // The caller gets an autoreleased object and must retain it to keep it. An object whose
    // reading failed has not been handed to anyone, so it is deleted directly.
    auto* info = new (std::nothrow) TMXMapInfo();
    if (info && info->initWithTMXFile(tmxFile)) {
        info->autorelease();
        return info;
    }
    delete info;
    return nullptr;
}

// As with create(), the result is autoreleased or null; resourcePath stands in for the map's own
// folder, which plain text does not have.
TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    auto* info = new (std::nothrow) TMXMapInfo();
    if (info && info->initWithXML(tmxString, resourcePath)) {
        info->autorelease();
        return info;
    }
    delete info;
    return nullptr;
}

TMXMapInfo::TMXMapInfo() = default;
TMXMapInfo::~TMXMapInfo() = default;

// Clears what one parse uses to find its way, not the records already gathered. It runs once per
// init call and not for nested tileset files, which rely on the state of the map that names them.
void TMXMapInfo::resetParseState(const std::string& tmxFile, const std::string& resourcePath) {
    if (!tmxFile.empty()) {
        FileUtils* files = FileUtils::getInstance();
        // The full path is kept because pathOfReferencedFile looks for a "/" in it to decide
        // whether names are relative to a map file.
        _TMXFileName = files ? files->fullPathForFilename(tmxFile) : tmxFile;
    }
    if (!resourcePath.empty()) _resources = resourcePath;
    _objectGroups.reserve(4);
    _currentString.clear();
    _currentStringOverflow = false;
    _storingCharacters = false;
    _layerAttribs = TMXLayerAttribNone;
    _parentElement = TMXPropertyNone;
    _currentFirstGID = -1;
    _tilesetNesting = 0;
    _failed = false;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    resetParseState(tmxFile, std::string());
    // The parser can succeed on well-formed XML while a callback met a bad tileset reference;
    // callbacks return void, so _failed has to be tested as well.
    return parseXMLFile(tmxFile) && !_failed;
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    resetParseState(std::string(), resourcePath);
    return parseXMLString(tmxString) && !_failed;
}

bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename) {
    // A parser local to the call lets startTileset enter this method again while the outer parse
    // is still running; both report to the same delegator.
    SAXParser parser;
    if (!parser.init("UTF-8")) return false;
    parser.setDelegator(this);
    parser.setSourceName(xmlFilename);
    FileUtils* files = FileUtils::getInstance();
    if (!files) return parser.parseFile(xmlFilename);
    const std::string fullPath = files->fullPathOrWarn("TMXMapInfo", xmlFilename);
    // An empty path means the file was not found, which ends as a false result without reaching
    // the parser.
    return !fullPath.empty() && parser.parseFile(fullPath);
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString) {
    if (xmlString.empty()) return false;
    SAXParser parser;
    if (!parser.init("UTF-8")) return false;
    parser.setDelegator(this);
    parser.setSourceName("(TMX text)");
    return parser.parse(xmlString.data(), xmlString.size());
}

std::string TMXMapInfo::pathOfReferencedFile(const std::string& source) const {
    // The check comes before either way of building the path, so an outside name yields an empty
    // string in both. startTileset takes that as failure, startImage as a tileset without an
    // image.
    if (!isNameInsideFileTree(source)) return std::string();
    if (_TMXFileName.find('/') != std::string::npos) return pathInsideFileTree(source, _TMXFileName);
    // An XML text names files relative to its resource folder; without one, the name stays as it
    // is (a leading "/" would make it absolute).
    return _resources.empty() ? source : _resources + "/" + source;
}

// ---- element start ----

void TMXMapInfo::onStartElement(void* /*ctx*/, const char* name, const char** atts) {
    if (!name) return;
    const ValueMap attributes = attributeMap(atts);
    const std::string element(name);

    if (element == "map") {
        // Any "version" is accepted.
        const std::string orientation = attribute(attributes, "orientation").asString();
        // An unknown or missing orientation matches no branch and leaves the current value,
        // orthogonal by default.
        if (orientation == "orthogonal") {
            _orientation = TMXOrientationOrtho;
        } else if (orientation == "isometric") {
            _orientation = TMXOrientationIso;
        } else if (orientation == "hexagonal") {
            _orientation = TMXOrientationHex;
        } else if (orientation == "staggered") {
            _orientation = TMXOrientationStaggered;
        }
        _mapSize = Size(attribute(attributes, "width").asFloat(), attribute(attributes, "height").asFloat());
        _tileSize =
            Size(attribute(attributes, "tilewidth").asFloat(), attribute(attributes, "tileheight").asFloat());
        _parentElement = TMXPropertyMap;
    } else if (element == "tileset") {
        startTileset(attributes);
    } else if (element == "tile") {
        // "tile" has two meanings: inside a layer it is one cell, elsewhere it opens the
        // properties of a tileset's tile. A layer's cells leave _parentElement alone, so the next
        // "tile" is still taken as a cell.
        if (_parentElement == TMXPropertyLayer) {
            startLayerTile(attributes);
        } else {
            startTilesetTile(attributes);
        }
    } else if (element == "layer") {
        startLayer(attributes);
    } else if (element == "objectgroup") {
        startObjectGroup(attributes);
    } else if (element == "image") {
        startImage(attributes);
    } else if (element == "data") {
        startData(attributes);
    } else if (element == "object") {
        startObject(attributes);
    } else if (element == "property") {
        startProperty(attributes);
    } else if (element == "polygon") {
        startPoints(attributes, "points");
    } else if (element == "polyline") {
        startPoints(attributes, "polylinePoints");
    }
}

void TMXMapInfo::startTileset(const ValueMap& attributes) {
    const std::string source = attribute(attributes, "source").asString();
    if (source.empty()) {
        auto* tileset = new (std::nothrow) TMXTilesetInfo();
        if (!tileset) return;
        tileset->_name = attribute(attributes, "name").asString();
        // False only while an external file is being read. The GID is then known to the referring
        // element alone, so with firstgid="5" there the tileset read from the file gets 5 through
        // _currentFirstGID.
        if (_recordFirstGID) {
            tileset->_firstGid = std::max(0, attribute(attributes, "firstgid").asInt());
        } else {
            tileset->_firstGid = _currentFirstGID;
            _currentFirstGID = 0;
        }
        tileset->_spacing = attribute(attributes, "spacing").asInt();
        tileset->_margin = attribute(attributes, "margin").asInt();
        tileset->_tileSize =
            Size(attribute(attributes, "tilewidth").asFloat(), attribute(attributes, "tileheight").asFloat());
        _tilesets.pushBack(tileset);
        // The list holds its own reference, so the one from new is given up here; the same pattern
        // is used for layers and object groups.
        tileset->release();
        return;
    }

    // An external tileset file, read into this same parse. A file that cannot be read, a name
    // that leaves the map's folder tree, or files naming each other beyond the nesting bound make
    // the whole map fail rather than draw with tiles from the wrong tileset.
    const std::string path = pathOfReferencedFile(source);
    // With the bound at 4, files may be nested four deep and a reference to a fifth is refused,
    // which also ends a file that names itself.
    if (path.empty() || _tilesetNesting >= kTMXMaxTilesetNesting) {
        _failed = true;
        return;
    }
    // Both fields must be set before the nested parse, because the tileset element inside the file
    // reads them as soon as it starts.
    _currentFirstGID = std::max(0, attribute(attributes, "firstgid").asInt());
    _recordFirstGID = false;
    ++_tilesetNesting;
    // The nested walk leaves the parent element as its last element set it.
    const int parentElement = _parentElement;
    if (!parseXMLFile(path)) _failed = true;
    // Without this, a "property" following the reference could be attached to a tile of the
    // external file.
    _parentElement = parentElement;
    --_tilesetNesting;
    _recordFirstGID = true;
}

void TMXMapInfo::startLayerTile(const ValueMap& attributes) {
    TMXLayerInfo* layer = _layers.back();
    // Cells are taken only if startData chose the XML form and could allocate the array; for other
    // encodings a stray "tile" is ignored.
    if (!layer || !layer->_tiles || !(_layerAttribs & TMXLayerAttribNone)) return;
    // Surplus "tile" elements are dropped, and cells with no element keep the 0 from calloc,
    // meaning empty.
    if (_xmlTileIndex < layer->cellCount()) {
        layer->_tiles[_xmlTileIndex++] = static_cast<uint32_t>(attribute(attributes, "gid").asInt());
    }
}

void TMXMapInfo::startTilesetTile(const ValueMap& attributes) {
    TMXTilesetInfo* tileset = _tilesets.back();
    if (!tileset) {
        // With no tileset to count from, the properties that follow must not end up on the tile
        // seen last.
        _parentElement = TMXPropertyNone;
        return;
    }
    // Ids in the file are local to the tileset: id 3 with _firstGid 5 becomes key 8 in
    // _tileProperties.
    _parentGID = tileset->_firstGid + attribute(attributes, "id").asInt();
    // A fresh map replaces any entry the same GID had, and startProperty needs the entry to exist,
    // since it only looks it up.
    _tileProperties[_parentGID] = Value(ValueMap());
    _parentElement = TMXPropertyTile;
}

void TMXMapInfo::startLayer(const ValueMap& attributes) {
    auto* layer = new (std::nothrow) TMXLayerInfo();
    if (!layer) return;
    layer->_name = attribute(attributes, "name").asString();
    // The size must be settled here, before the "data" element, because startData and endData take
    // the cell count from it.
    layer->_layerSize = Size(layerSide(attribute(attributes, "width")), layerSide(attribute(attributes, "height")));
    if (hasAttribute(attributes, "visible")) layer->_visible = attribute(attributes, "visible").asBool();
    if (hasAttribute(attributes, "opacity")) {
        const float opacity = attribute(attributes, "opacity").asFloat() * 255.0f;
        layer->_opacity = static_cast<unsigned char>(clampToInteger<int>(opacity) & 0xff);
    }
    // Kept in tiles, the unit layerOffsetInPixels expects, whereas an object group's offset is
    // turned into pixels at once.
    layer->_offset = Vec2(attribute(attributes, "x").asFloat(), attribute(attributes, "y").asFloat());
    _layers.pushBack(layer);
    layer->release();
    _parentElement = TMXPropertyLayer;
}

void TMXMapInfo::startObjectGroup(const ValueMap& attributes) {
    auto* group = new (std::nothrow) TMXObjectGroup();
    if (!group) return;
    group->setGroupName(attribute(attributes, "name").asString());
    // An x of 2 with tiles 32 wide gives 64 pixels. _tileSize comes from the "map" element, which
    // encloses the groups and so has been read by now.
    group->setPositionOffset(Vec2(attribute(attributes, "x").asFloat() * _tileSize.width,
                                  attribute(attributes, "y").asFloat() * _tileSize.height));
    _objectGroups.pushBack(group);
    group->release();
    _parentElement = TMXPropertyObjectGroup;
}

void TMXMapInfo::startImage(const ValueMap& attributes) {
    // The image belongs to the tileset added last, including one added by a nested parse.
    TMXTilesetInfo* tileset = _tilesets.back();
    if (!tileset) return;
    // A name leaving the map's folder tree gives the tileset no image: its layers are not drawn.
    tileset->_sourceImage = pathOfReferencedFile(attribute(attributes, "source").asString());
}

void TMXMapInfo::startData(const ValueMap& attributes) {
    const std::string encoding = attribute(attributes, "encoding").asString();
    const std::string compression = attribute(attributes, "compression").asString();
    // Restarted for each "data" element, otherwise a layer's cells would go on from where the
    // previous layer stopped.
    _xmlTileIndex = 0;
    _currentString.clear();
    _currentStringOverflow = false;
    TMXLayerInfo* layer = _layers.back();
    if (encoding.empty()) {
        _layerAttribs = TMXLayerAttribNone;
        if (!layer) return;
        // A second "data" element in the same layer replaces the first, so the earlier array is
        // freed before the pointer is overwritten.
        std::free(layer->_tiles);
        layer->_tiles = nullptr;
        const std::size_t cells = layer->cellCount();
        if (cells > 0) layer->_tiles = static_cast<uint32_t*>(std::calloc(cells, sizeof(uint32_t)));
    } else if (encoding == "base64") {
        _layerAttribs = TMXLayerAttribBase64;
        if (compression == "gzip") {
            _layerAttribs |= TMXLayerAttribGzip;
        } else if (compression == "zlib") {
            _layerAttribs |= TMXLayerAttribZlib;
        }
        // Switches onText on; until endData switches it off, the text between the tags is
        // collected.
        _storingCharacters = true;
    } else if (encoding == "csv") {
        _layerAttribs = TMXLayerAttribCSV;
        _storingCharacters = true;
    } else {
        // An unknown encoding sets no flag at all, not even the XML one, so startLayerTile and
        // endData both pass over it and the layer gets no new cells.
        _layerAttribs = 0;
    }
}

void TMXMapInfo::startObject(const ValueMap& attributes) {
    TMXObjectGroup* group = _objectGroups.back();
    if (!group) return;
    ValueMap object;
    // Gives the object these five keys even when the file lacks them. Width and height are
    // replaced by scaled numbers below, while "gid" stays as the file wrote it.
    for (const char* key : {"name", "type", "width", "height", "gid"}) object[key] = attribute(attributes, key);

    const Vec2 offset = group->getPositionOffset();
    const float scale = tmx_layer_detail::contentScale();
    const int x = attribute(attributes, "x").asInt();
    const int y = attribute(attributes, "y").asInt();
    const int h = attribute(attributes, "height").asInt();
    const int w = attribute(attributes, "width").asInt();
    // Object positions are the bottom-left corner with y measured up from the bottom of the map.
    const float px = static_cast<float>(x) + offset.x;
    // On a map 10 tiles of 32 pixels high, an object at y 64 with height 32 and no offset gets 320
    // - 64 - 32 = 224; a content scale of 2 makes that 112.
    const float py = _mapSize.height * _tileSize.height - static_cast<float>(y) - offset.y - static_cast<float>(h);
    object["x"] = Value(px / scale);
    object["y"] = Value(py / scale);
    object["width"] = Value(static_cast<float>(w) / scale);
    object["height"] = Value(static_cast<float>(h) / scale);
    // Appended at the end because startProperty and startPoints find their object as the last one
    // of the last group.
    group->getObjects().push_back(Value(std::move(object)));
    _parentElement = TMXPropertyObject;
}

void TMXMapInfo::startProperty(const ValueMap& attributes) {
    const std::string name = attribute(attributes, "name").asString();
    const Value& value = attribute(attributes, "value");
    switch (_parentElement) {
        case TMXPropertyMap:
            // emplace keeps the first of two properties with the same name; layers and object
            // groups behave alike.
            _properties.emplace(name, value);
            break;
        case TMXPropertyLayer:
            if (TMXLayerInfo* layer = _layers.back()) layer->getProperties().emplace(name, value);
            break;
        case TMXPropertyObjectGroup:
            if (TMXObjectGroup* group = _objectGroups.back()) group->getProperties().emplace(name, value);
            break;
        case TMXPropertyObject: {
            TMXObjectGroup* group = _objectGroups.back();
            if (!group || group->getObjects().empty()) break;
            // Assignment lets the last value win, so a custom property called "name" or "x"
            // replaces the object's built-in entry.
            group->getObjects().back().asValueMap()[name] = value;
            break;
        }
        case TMXPropertyTile: {
            auto it = _tileProperties.find(_parentGID);
            if (it != _tileProperties.end()) it->second.asValueMap()[name] = value;
            break;
        }
        // Properties met while no owner is open are dropped.
        default:
            break;
    }
}

// Turns a list such as "0,0 32,16" into x/y maps stored under the key in the current object. With
// a group offset of (64, 0) the result is (64, 0) and (96, 16). Unlike the object's own position,
// the values are neither divided by the content scale nor measured up from the bottom.
void TMXMapInfo::startPoints(const ValueMap& attributes, const char* key) {
    const std::string text = attribute(attributes, "points").asString();
    if (text.empty()) return;
    TMXObjectGroup* group = _objectGroups.back();
    if (!group || group->getObjects().empty()) return;
    const Vec2 offset = group->getPositionOffset();
    ValueVector points;
    points.reserve(10);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t space = text.find(' ', start);
        if (space == std::string::npos) space = text.size();
        const std::string pair = text.substr(start, space - start);
        ValueMap point;
        std::size_t partStart = 0;
        // A pair without a comma ends after its first part, so its point has an "x" but no "y".
        for (int part = 0; part < 2 && partStart <= pair.size(); ++part) {
            std::size_t comma = pair.find(',', partStart);
            if (comma == std::string::npos) comma = pair.size();
            // atoi drops fractions and reads text that is no number as 0: "1.5" becomes 1.
            const int v = std::atoi(pair.substr(partStart, comma - partStart).c_str());
            if (part == 0) {
                // Added in 64 bits because overflow in an int addition is undefined behaviour.
                point["x"] = Value(static_cast<int>(static_cast<int64_t>(v) + clampToInteger<int>(offset.x)));
            } else {
                point["y"] = Value(static_cast<int>(static_cast<int64_t>(v) + clampToInteger<int>(offset.y)));
            }
            partStart = comma + 1;
        }
        points.push_back(Value(std::move(point)));
        start = space + 1;
    }
    group->getObjects().back().asValueMap()[key] = Value(std::move(points));
}

// ---- element end and text ----

void TMXMapInfo::onEndElement(void* /*ctx*/, const char* name) {
    if (!name) return;
    const std::string element(name);
    if (element == "data") {
        endData();
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        // The parent falls back to none, not to the enclosing element. A group's properties must
        // therefore come before its objects, and the map's before its first layer, or
        // startProperty drops them.
        _parentElement = TMXPropertyNone;
    } else if (element == "tileset") {
        // The end of the tileset inside an external file also comes through here, so a further
        // tileset in that file would read its own "firstgid".
        _recordFirstGID = true;
    }
}

void TMXMapInfo::endData() {
    const bool base64 = (_layerAttribs & TMXLayerAttribBase64) != 0;
    const bool csv = (_layerAttribs & TMXLayerAttribCSV) != 0;
    if (!base64 && !csv) {
        // XML cells were already written by startLayerTile, so nothing is left to decode.
        if (_layerAttribs & TMXLayerAttribNone) _xmlTileIndex = 0;
        return;
    }
    _storingCharacters = false;
    TMXLayerInfo* layer = _layers.back();
    const std::size_t cells = layer ? layer->cellCount() : 0;
    // A layer too large or empty, or text beyond the bound, is skipped without failing the map;
    // the layer simply gets no new cells.
    if (cells == 0 || _currentStringOverflow) return;

    // The cells are read only when the data hold exactly the layer's cell count.
    const std::size_t bytes = cells * sizeof(uint32_t);
    // Decoding goes into a separate block, so a bad "data" element leaves the layer's present
    // cells untouched.
    auto* tiles = static_cast<uint32_t*>(std::malloc(bytes));
    if (!tiles) return;
    bool ok = false;
    if (csv) {
        ok = readCSVCells(_currentString, tiles, cells);
    } else {
        unsigned char* decoded = nullptr;
        // The cast cannot cut the length short, since onText holds the text to 64 MiB.
        const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(_currentString.data()),
                                               static_cast<unsigned int>(_currentString.size()), &decoded);
        if (decoded && decodedLength > 0) {
            auto* out = reinterpret_cast<unsigned char*>(tiles);
            if (_layerAttribs & (TMXLayerAttribGzip | TMXLayerAttribZlib)) {
                // The engine's capped inflate: a stream longer than the layer fails, a shorter one
                // is refused by the length check.
                unsigned char* inflated = nullptr;
                const ssize_t inflatedLength =
                    ZipUtils::inflateMemoryWithLimit(decoded, decodedLength, &inflated, static_cast<ssize_t>(bytes));
                // A negative length turns into a huge unsigned number and so never equals the
                // expected size.
                if (inflated && static_cast<std::size_t>(inflatedLength) == bytes) {
                    std::memcpy(out, inflated, bytes);
                    ok = true;
                }
                std::free(inflated);
            } else if (static_cast<std::size_t>(decodedLength) == bytes) {
                std::memcpy(out, decoded, bytes);
                ok = true;
            }
            // Cell values are little-endian in the file.
            for (std::size_t i = 0; ok && i < cells; ++i) {
                const unsigned char* p = out + i * 4;
                // Works in place: the four bytes are read before the cell is written over them,
                // and the result is the same on any byte order. Bytes 05 00 00 80 give 0x80000005,
                // tile 5 with the horizontal flip.
                tiles[i] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
            }
        }
        std::free(decoded);
    }
    if (!ok) {
        std::free(tiles);
        return;
    }
    // The layer now owns the new block; whatever it held before has to go first or it would leak.
    std::free(layer->_tiles);
    layer->_tiles = tiles;
    _currentString.clear();
}

void TMXMapInfo::onText(void* /*ctx*/, const char* s, std::size_t len) {
    if (!_storingCharacters || !s) return;
    // The parser may deliver one text in several pieces, so the sum is tested for each. The flag
    // stays set even if a later, shorter piece fits again, and endData then ignores the incomplete
    // text.
    if (_currentString.size() + len > kMaxDataText) {
        _currentStringOverflow = true;
        return;
    }
    _currentString.append(s, len);
}

}  // namespace bolt
