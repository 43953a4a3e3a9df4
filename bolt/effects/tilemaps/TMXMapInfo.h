#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bolt/effects/tilemaps/TMXObjectGroup.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/SAXParser.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {

// A cell value: the low 29 bits are the global tile id (0 = empty cell), the top three the flips.
constexpr uint32_t kTMXTileHorizontalFlag = 0x80000000u;
constexpr uint32_t kTMXTileVerticalFlag = 0x40000000u;
constexpr uint32_t kTMXTileDiagonalFlag = 0x20000000u;
constexpr uint32_t kTMXFlippedAllFlags = 0xe0000000u;
constexpr uint32_t kTMXFlippedMask = 0x1fffffffu;

enum {
    TMXOrientationOrtho = 0,
    TMXOrientationHex = 1,
    TMXOrientationIso = 2,
    TMXOrientationStaggered = 3,
};

// The element that "property" and "tile" elements attach to while a map is read.
enum {
    TMXPropertyNone = 0,
    TMXPropertyMap = 1,
    TMXPropertyLayer = 2,
    TMXPropertyObjectGroup = 3,
    TMXPropertyObject = 4,
    TMXPropertyTile = 5,
};

// How the cells of the "data" element being read are written.
enum {
    TMXLayerAttribNone = 1 << 0,    // XML "tile" elements
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
    TMXLayerAttribCSV = 1 << 4,
};

// Maps arrive with updates: no layer may hold more cells than this (16 MiB of cell values), and
// no side may be longer than kTMXMaxLayerSide. A layer beyond them gets no cells.
constexpr std::size_t kTMXMaxLayerCells = 4u * 1024u * 1024u;
constexpr int kTMXMaxLayerSide = 65536;
// External tileset files may name further tileset files; past this depth the map is refused.
constexpr int kTMXMaxTilesetNesting = 4;

// One layer as read from a map: its cells (row by row from the top row) and looks.
class TMXLayerInfo : public Ref {
public:
    TMXLayerInfo() = default;
    ~TMXLayerInfo() override;

    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    // The number of cells the layer size holds (the size is kept integral and bounded).
    std::size_t cellCount() const;

    ValueMap _properties;
    std::string _name;
    Size _layerSize;
    uint32_t* _tiles = nullptr;  // malloc'ed, cellCount() values
    bool _visible = true;
    unsigned char _opacity = 255;
    bool _ownTiles = true;
    Vec2 _offset;
};

// One tileset: where its tiles lie in its image.
class TMXTilesetInfo : public Ref {
public:
    TMXTilesetInfo() = default;
    ~TMXTilesetInfo() override = default;

    // The pixel rectangle of the cell value's tile in the image (rows from the top).
    Rect getRectForGID(uint32_t gid) const;

    std::string _name;
    int _firstGid = 0;
    Size _tileSize;
    int _spacing = 0;
    int _margin = 0;
    std::string _sourceImage;
    Size _imageSize;
};

// Reads a TMX map (a file, or XML text with the folder its relative names are taken from) into
// plain records: layers, tilesets, object groups, map and tile properties. Failure shows only as
// a false result or a null object; the map is outside input, so every read is bounded and names
// of other files may not leave the map's folder tree.
class TMXMapInfo : public Ref, public SAXDelegator {
public:
    static TMXMapInfo* create(const std::string& tmxFile);
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXMapInfo();
    ~TMXMapInfo() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    void onStartElement(void* ctx, const char* name, const char** atts) override;
    void onEndElement(void* ctx, const char* name) override;
    void onText(void* ctx, const char* s, std::size_t len) override;

    int getOrientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& size) { _mapSize = size; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& size) { _tileSize = size; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    int getParentElement() const { return _parentElement; }
    void setParentElement(int element) { _parentElement = element; }
    int getParentGID() const { return _parentGID; }
    void setParentGID(int gid) { _parentGID = gid; }
    int getLayerAttribs() const { return _layerAttribs; }
    void setLayerAttribs(int attribs) { _layerAttribs = attribs; }
    bool isStoringCharacters() const { return _storingCharacters; }
    void setStoringCharacters(bool storing) { _storingCharacters = storing; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueMapIntKey& getTileProperties() { return _tileProperties; }
    void setTileProperties(const ValueMapIntKey& properties) { _tileProperties = properties; }
    const std::string& getCurrentString() const { return _currentString; }
    void setCurrentString(const std::string& text) { _currentString = text; }
    const std::string& getTMXFileName() const { return _TMXFileName; }
    void setTMXFileName(const std::string& fileName) { _TMXFileName = fileName; }

protected:
    void resetParseState(const std::string& tmxFile, const std::string& resourcePath);
    // The full path of a file named inside the map (an external tileset or a tileset image);
    // empty when the name would leave the map's folder tree.
    std::string pathOfReferencedFile(const std::string& source) const;

    void startTileset(const ValueMap& attributes);
    void startLayerTile(const ValueMap& attributes);
    void startTilesetTile(const ValueMap& attributes);
    void startLayer(const ValueMap& attributes);
    void startObjectGroup(const ValueMap& attributes);
    void startImage(const ValueMap& attributes);
    void startData(const ValueMap& attributes);
    void startObject(const ValueMap& attributes);
    void startProperty(const ValueMap& attributes);
    void startPoints(const ValueMap& attributes, const char* key);
    void endData();

    int _orientation = TMXOrientationOrtho;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int _parentElement = TMXPropertyNone;
    int _parentGID = 0;
    // The encoding of the "data" element being read: set anew by each one, so that a map may mix
    // encodings from layer to layer.
    int _layerAttribs = 0;
    bool _storingCharacters = false;
    ValueMap _properties;
    std::size_t _xmlTileIndex = 0;
    std::string _TMXFileName;
    std::string _resources;
    std::string _currentString;
    bool _currentStringOverflow = false;
    ValueMapIntKey _tileProperties;
    int _currentFirstGID = -1;
    bool _recordFirstGID = true;
    // External tileset files being read inside this parse, and whether one of them failed.
    int _tilesetNesting = 0;
    bool _failed = false;
};

}  // namespace bolt
