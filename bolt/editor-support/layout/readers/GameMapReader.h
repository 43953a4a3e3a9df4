#pragma once

// The reader of tile maps placed in a layout (editor class "GameMap"): a TMX map file with the
// common options. A missing map leaves a plain node with a label naming it; a map whose visible
// layers show no tile of any of its tilesets leaves a plain node with a label naming the layer.
// Options tables only.

#include <string>

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/Ref.h"

namespace bolt {
class TMXMapInfo;
}

namespace studio {

class GameMapReader : public bolt::Ref, public NodeReaderProtocol {
public:
    GameMapReader() = default;
    ~GameMapReader() override = default;

    static GameMapReader* getInstance();
    static bolt::Ref* createInstance();

    // A SlbGameMapOptions; the file's "Type" is not read: a map is always a file.
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    // The common options.
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    // A bolt::TMXTiledMap, or the plain node that stands for a map that cannot be shown; null when
    // a map that passed the layer check still fails to load, or when the file cannot be parsed.
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // True when every visible layer holds a tile of one of the map's tilesets; otherwise false, with
    // the first failing layer's name in failedLayer (empty for a map without layers).
    static bool checkLayers(bolt::TMXMapInfo* info, std::string* failedLayer);
};

}  // namespace studio
