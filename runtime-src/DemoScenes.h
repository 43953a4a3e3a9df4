#pragma once

// The native demo the client shows until the script host runs the game's own scripts: an "orbit"
// scene of moving and turning shapes that hands over to a "grid" scene of tiles that answer taps.

#include <string>
#include <vector>

#include "bolt/foundation/math/Vec2.h"

namespace bolt {
class Scene;
class Texture2D;
}  // namespace bolt

namespace mirbolt {

// What the demo did, for the program's report.
struct DemoReport {
    std::vector<std::string> scenesEntered;
    int sceneSwitches = 0;
    int tilesHit = 0;
    // Activations of the grid's "Shuffle" menu item.
    int shuffles = 0;
    int touchesEnded = 0;
    // The score the counter shows: points for time spent in the demo and for every tile hit.
    int score = 0;
};

class DemoScenes {
public:
    static constexpr float kDesignWidth = 960.0f;
    static constexpr float kDesignHeight = 640.0f;
    // The orbit scene gives way to the grid after this long.
    static constexpr float kOrbitSeconds = 1.2f;
    // Every scene shows the title (an outline font with an outline) at the top and the score counter
    // (a bitmap font) at the bottom right. Both files are in the bundle.
    static constexpr const char* kTitleFont = "fonts/DejaVuSans-Bold.ttf";
    static constexpr const char* kScoreFont = "fonts/score.fnt";
    static constexpr const char* kTitle = "Mirbolt";
    static constexpr int kTitleSize = 40;
    static constexpr int kTitleOutline = 3;
    static constexpr int kPointsPerTile = 100;
    // Where they are drawn, in design points: the title's centre, the counter's bottom-right corner.
    static bolt::Vec2 titleCentre();
    // The grid also shows a "Shuffle" menu at the top left, which moves every tile to the next
    // colour, and at the top right a bar filling over each round of kRoundSeconds of game time,
    // seen through a pill-shaped clip. Their centres, in design points:
    static bolt::Vec2 menuCentre();
    static bolt::Vec2 roundBarCentre();
    static constexpr int kMenuSize = 28;
    static constexpr float kRoundSeconds = 2.0f;
    static constexpr float kRoundBarWidth = 180.0f;
    static constexpr float kRoundBarHeight = 26.0f;
    static bolt::Vec2 scoreCorner();

    explicit DemoScenes(DemoReport* report) : _report(report) {}

    // Autoreleased scenes; null when their textures cannot be made.
    bolt::Scene* createOrbitScene();
    bolt::Scene* createGridScene();

    // The centre of the grid's first tile, in design points: where the scripted tap lands.
    static bolt::Vec2 firstTileCentre();

private:
    // The title and the counter over the scene; a font that cannot be used leaves its text out.
    void addText(bolt::Scene* scene);
    void addMenu(bolt::Scene* scene);
    void addRoundBar(bolt::Scene* scene);

    DemoReport* _report;
};

}  // namespace mirbolt
