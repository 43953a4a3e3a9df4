#pragma once

#include <string>

#include "bolt/scene/sprites/AtlasNode.h"
#include "bolt/text-and-drawing/LabelProtocol.h"

namespace bolt {

class Texture2D;

// A character-map label of its own: one quad per byte of its string, cut from equal cells of one
// texture whose cell 0 shows the first character. No font atlas is involved; the director's
// statistics labels are of this kind. Main thread only.
class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // Not initialised: nothing is built or drawn until initWithString succeeds.
    static LabelAtlas* create();
    // Null when the image cannot be loaded.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                              int itemHeight, int startCharMap);
    // Null when initWithString (text, property list) fails.
    static LabelAtlas* create(const std::string& text, const std::string& plistFile);

    bool initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                        int itemHeight, int startCharMap);
    // From a character-map property list ("textureFilename" beside the list, "itemWidth" and
    // "itemHeight" in pixels, "firstChar"): false, with nothing built, when the list or its image
    // cannot be used or the image name leads outside the list's folder.
    bool initWithString(const std::string& text, const std::string& plistFile);
    // Item size in points (in pixels when the content scale is ignored).
    bool initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);

    void setString(const std::string& text) override;
    const std::string& getString() const override { return _string; }
    int getFirstChar() const { return _mapStartChar; }

    void updateAtlasValues() override;
    std::string getDescription() const override;

    // Fills the director's statistics-label table: three of these labels over a digits image the
    // library draws itself, kept in the texture cache under kStatsDigitsKey.
    static void installDirectorHooks();
    static constexpr const char* kStatsDigitsKey = "/bt_fps_images";
    // The statistics digits image (cells of 12 x 32 pixels, 16 to a row, cell 0 = '.'), in the
    // director's texture cache; null without one.
    static Texture2D* statsDigitsTexture();

protected:
    LabelAtlas() = default;
    void updateColor() override;

private:
    std::string _string;
    int _mapStartChar = 0;
};

}  // namespace bolt
