/*
 * Builds the demo's two scenes out of autoreleased nodes, which last by being added to a parent.
 * The orbit scene runs a one-off delayed action that builds the grid scene and passes it to the
 * director. Scene entry, tile taps, the Shuffle item and the score counter all write to one
 * DemoReport through a bare pointer, and the hand-over also calls back into the DemoScenes object,
 * so both must outlive the scenes. Tiles carry numbered names, by which the Shuffle callback finds
 * them again.
 */
#include "DemoScenes.h"

#include "DemoNodes.h"
#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/ActionEase.h"
#include "bolt/scene/actions/ActionTransformMove.h"
#include "bolt/scene/actions/ActionTransformRotate.h"
#include "bolt/scene/actions/ActionTransformScale.h"
#include "bolt/scene/actions/ActionVisualTint.h"
#include "bolt/scene/actions/CallFunc.h"
#include "bolt/scene/actions/DelayTime.h"
#include "bolt/scene/actions/Repeat.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/scene/actions/Spawn.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/text-and-drawing/drawing/DrawNode.h"
#include "bolt/text-and-drawing/effects/ClippingNode.h"
#include "bolt/text-and-drawing/effects/ProgressTimer.h"
#include "bolt/text-and-drawing/menus/Menu.h"
#include "bolt/text-and-drawing/menus/MenuItem.h"

namespace mirbolt {

namespace demo_scenes_detail {
constexpr int kColumns = 6;
constexpr int kRows = 3;
constexpr float kTile = 110.0f;
constexpr float kGap = 30.0f;

// The scene notes its own entry in the report.
bolt::Scene* makeScene(const std::string& name, DemoReport* report) {
    bolt::Scene* scene = bolt::Scene::create();
    if (!scene) return nullptr;
    scene->setName(name);
    // The callback runs after this function has returned, so the name is copied in, not held by
    // reference.
    scene->setOnEnterCallback([report, name] { report->scenesEntered.push_back(name); });
    return scene;
}

// A tiled background of the whole design area.
QuadNode* makeBackground(bolt::Texture2D* checker, const bolt::Color3B& tint) {
    // The repeat counts are 15 by 10, so one copy of a 64-texel texture covers 64 design points.
    QuadNode* background =
        QuadNode::create(checker, bolt::Size(DemoScenes::kDesignWidth, DemoScenes::kDesignHeight), tint,
                         DemoScenes::kDesignWidth / 64, DemoScenes::kDesignHeight / 64);
    if (background) {
        background->setPosition(DemoScenes::kDesignWidth / 2, DemoScenes::kDesignHeight / 2);
        background->setName("background");
    }
    return background;
}

// Row 0 is the top row. The grid is 810 by 390 and is centred in 960 by 640: tile (0, 0) lands at
// (130, 460) and tile (5, 2) at (830, 180).
bolt::Vec2 tileCentre(int column, int row) {
    const float width = kColumns * kTile + (kColumns - 1) * kGap;
    const float height = kRows * kTile + (kRows - 1) * kGap;
    const float left = (DemoScenes::kDesignWidth - width) / 2 + kTile / 2;
    const float top = (DemoScenes::kDesignHeight + height) / 2 - kTile / 2;
    return bolt::Vec2(left + column * (kTile + kGap), top - row * (kTile + kGap));
}

bolt::Color3B tileColour(int index) {
    static const bolt::Color3B palette[] = {
        {231, 76, 60}, {241, 196, 15}, {46, 204, 113}, {52, 152, 219}, {155, 89, 182}, {230, 126, 34},
    };
    // Wraps past the sixth colour, so a rising shuffle count still finds an entry; the index must
    // not be negative.
    return palette[index % (sizeof palette / sizeof palette[0])];
}
}  // namespace demo_scenes_detail

bolt::Vec2 DemoScenes::firstTileCentre() {
    return demo_scenes_detail::tileCentre(0, 0);
}

bolt::Vec2 DemoScenes::menuCentre() {
    // Shares its height, 604, with the title and the round bar.
    return bolt::Vec2(110, kDesignHeight - 36);
}

bolt::Vec2 DemoScenes::roundBarCentre() {
    return bolt::Vec2(840, kDesignHeight - 36);
}

bolt::Vec2 DemoScenes::titleCentre() {
    return bolt::Vec2(kDesignWidth / 2, kDesignHeight - 36);
}

bolt::Vec2 DemoScenes::scoreCorner() {
    return bolt::Vec2(kDesignWidth - 20, 14);
}

void DemoScenes::addText(bolt::Scene* scene) {
    using namespace bolt;
    // Above everything the scene draws.
    constexpr int kTextZ = 10;
    Label* title = Label::createWithTTF(TTFConfig(kTitleFont, kTitleSize), kTitle, TextHAlignment::CENTER);
    if (title) {
        title->setTextColor(Color4B::WHITE);
        title->enableOutline(Color4B(20, 24, 60, 255), kTitleOutline);
        title->setPosition(titleCentre());
        title->setName("title");
        scene->addChild(title, kTextZ);
    } else {
        BOLT_LOG_WARN("mirbolt: the title font %s cannot be used", kTitleFont);
    }
    // The counter reads and adds to the report's own score, so points for tiles show up without a
    // call to it.
    ScoreCounter* counter = ScoreCounter::create(kScoreFont, &_report->score);
    if (counter) {
        counter->getLabel()->setColor(Color3B(255, 220, 60));
        counter->setPosition(scoreCorner());
        counter->setName("score");
        scene->addChild(counter, kTextZ);
    } else {
        BOLT_LOG_WARN("mirbolt: the score font %s cannot be used", kScoreFont);
    }
}

bolt::Scene* DemoScenes::createOrbitScene() {
    using namespace bolt;
    Texture2D* checker = makeCheckerTexture(64, 8);
    Texture2D* white = makeCheckerTexture(1, 0);
    Scene* scene = demo_scenes_detail::makeScene("orbit", _report);
    // Everything made so far is autoreleased, so leaving early needs no clean-up.
    if (!checker || !white || !scene) return nullptr;

    scene->addChild(demo_scenes_detail::makeBackground(checker, Color3B(40, 60, 130)), -1);

    const Vec2 centre(kDesignWidth / 2, kDesignHeight / 2);
    // The plain white texture leaves the vertex colours unchanged.
    PolygonNode* sun = PolygonNode::create(white, 6, 90.0f, Color3B(255, 210, 40));
    sun->setPosition(centre);
    sun->setName("sun");
    sun->runAction(RepeatForever::create(RotateBy::create(4.0f, 360.0f)));
    scene->addChild(sun, 1);

    // The planet rides on a turning pivot, and turns the other way itself.
    Node* pivot = Node::create();
    // The planet sits 210 points from the pivot's origin, so the pivot's turn carries it round a
    // circle of that radius every 3 seconds.
    pivot->setPosition(centre);
    pivot->runAction(RepeatForever::create(RotateBy::create(3.0f, 360.0f)));
    scene->addChild(pivot, 2);
    QuadNode* planet = QuadNode::create(checker, Size(70, 70), Color3B(230, 60, 60));
    planet->setPosition(210, 0);
    planet->setName("planet");
    // In the pivot's 3 seconds this makes three turns backwards against one forwards, so on screen
    // the planet spins back twice.
    planet->runAction(RepeatForever::create(RotateBy::create(1.0f, -360.0f)));
    pivot->addChild(planet);

    QuadNode* slider = QuadNode::create(white, Size(120, 36), Color3B(60, 200, 110));
    slider->setPosition(180, 70);
    slider->setName("slider");
    // The two moves cancel out, from x 180 to 780 and back, so repeating them does not drift.
    auto* there = EaseSineInOut::create(MoveBy::create(0.6f, Vec2(600, 0)));
    auto* back = EaseSineInOut::create(MoveBy::create(0.6f, Vec2(-600, 0)));
    slider->runAction(RepeatForever::create(Sequence::create(there, back, nullptr)));
    scene->addChild(slider, 1);
    addText(scene);

    DemoReport* report = _report;
    DemoScenes* self = this;
    scene->runAction(Sequence::create(DelayTime::create(kOrbitSeconds), CallFunc::create([report, self] {
                                          Scene* next = self->createGridScene();
                                          // If building the grid fails, the orbit scene keeps
                                          // running and no switch is counted.
                                          if (!next) return;
                                          ++report->sceneSwitches;
                                          Director::getInstance()->replaceScene(next);
                                      }),
                                      nullptr));
    return scene;
}

bolt::Scene* DemoScenes::createGridScene() {
    using namespace bolt;
    Texture2D* checker = makeCheckerTexture(64, 8);
    Scene* scene = demo_scenes_detail::makeScene("grid", _report);
    if (!checker || !scene) return nullptr;

    scene->addChild(demo_scenes_detail::makeBackground(checker, Color3B(30, 110, 70)), -1);

    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    DemoReport* report = _report;
    for (int row = 0; row < demo_scenes_detail::kRows; ++row) {
        for (int column = 0; column < demo_scenes_detail::kColumns; ++column) {
            const int index = row * demo_scenes_detail::kColumns + column;
            // Adding the row shifts each row by one colour; as there are as many columns as
            // palette entries, each column would otherwise be a single colour. Tile 0 takes entry
            // 0 and tile 6, below it, entry 7 % 6 = 1.
            QuadNode* tile =
                QuadNode::create(checker, Size(demo_scenes_detail::kTile, demo_scenes_detail::kTile),
                                 demo_scenes_detail::tileColour(index + row));
            tile->setPosition(demo_scenes_detail::tileCentre(column, row));
            tile->setName("tile" + std::to_string(index));
            // Each tile sways at its own pace.
            auto* sway = RotateBy::create(0.5f + 0.1f * static_cast<float>(index % 5), 12.0f);
            // Sways of 0.5 to 0.9 s each way, by index modulo 5, put neighbours out of step, and
            // the reverse brings the tile back to where it began.
            tile->runAction(RepeatForever::create(Sequence::create(sway, sway->reverse(), nullptr)));
            scene->addChild(tile);

            // A tap on a tile makes it pop and flash; the tile on top takes the touch.
            auto* listener = EventListenerTouchOneByOne::create();
            listener->setSwallowTouches(true);
            listener->onTouchBegin = [tile, report](Touch* touch, Event*) {
                // Testing in the tile's own space makes the hit area follow its sway and its pop,
                // with the edges counted as inside.
                const Vec2 local = tile->convertToNodeSpace(touch->getLocation());
                const Size size = tile->getContentSize();
                if (local.x < 0 || local.y < 0 || local.x > size.width || local.y > size.height) return false;
                ++report->tilesHit;
                report->score += kPointsPerTile;
                // Read before the flash starts, as it is the colour the tint returns to.
                const Color3B colour = tile->getColor();
                // Both sequences start together: the pop lasts 0.3 s and the flash 0.4 s.
                tile->runAction(Spawn::create(
                    Sequence::create(ScaleTo::create(0.1f, 1.35f), ScaleTo::create(0.2f, 1.0f), nullptr),
                    Sequence::create(TintTo::create(0.1f, Color3B::WHITE), TintTo::create(0.3f, colour),
                                     nullptr),
                    nullptr));
                return true;
            };
            listener->onTouchEnd = [report](Touch*, Event*) { ++report->touchesEnded; };
            dispatcher->addEventListenerWithSceneGraphPriority(listener, tile);
        }
    }
    addText(scene);
    addMenu(scene);
    addRoundBar(scene);
    return scene;
}

void DemoScenes::addMenu(bolt::Scene* scene) {
    using namespace bolt;
    Label* text = Label::createWithTTF(TTFConfig(kTitleFont, kMenuSize), "Shuffle", TextHAlignment::CENTER);
    if (!text) {
        BOLT_LOG_WARN("mirbolt: the menu font %s cannot be used", kTitleFont);
        return;
    }
    text->setTextColor(Color4B(90, 220, 255, 255));
    DemoReport* report = _report;
    // Shifts every tile to the next colour of the palette; a tap mid-flash still ends on the
    // colour the tile had when tapped, which is as good as any.
    MenuItemLabel* shuffle = MenuItemLabel::create(text, [scene, report](Ref*) {
        // Raised before the loop, so the first activation already moves tile 0 from entry 0 to
        // entry 1.
        ++report->shuffles;
        for (int index = 0; index < demo_scenes_detail::kColumns * demo_scenes_detail::kRows; ++index) {
            Node* tile = scene->getChildByName("tile" + std::to_string(index));
            // The same index-plus-row sum as when the grid was built, so the pattern keeps its
            // shift from row to row.
            const int row = index / demo_scenes_detail::kColumns;
            if (tile) tile->setColor(demo_scenes_detail::tileColour(index + row + report->shuffles));
        }
    });
    if (!shuffle) return;
    shuffle->setName("shuffle");
    shuffle->setPosition(menuCentre());
    Menu* menu = Menu::create(shuffle, nullptr);
    if (!menu) return;
    // With the menu at the origin, the item's position can be given in scene coordinates.
    menu->setPosition(Vec2::ZERO);
    menu->setName("menu");
    scene->addChild(menu, 10);
}

void DemoScenes::addRoundBar(bolt::Scene* scene) {
    using namespace bolt;
    Texture2D* white = makeCheckerTexture(1, 0);
    // A failure at any step carries on as null, so the check on bar below also covers the texture
    // and the sprite.
    Sprite* source = white ? Sprite::createWithTexture(white) : nullptr;
    ProgressTimer* bar = source ? ProgressTimer::create(source) : nullptr;
    ClippingNode* clip = ClippingNode::create();
    DrawNode* pill = DrawNode::create();
    if (!bar || !clip || !pill) {
        BOLT_LOG_WARN("mirbolt: the round bar cannot be made");
        return;
    }
    // A pill-shaped window: the square track behind the bar only shows through it.
    const float radius = kRoundBarHeight / 2;
    const Color4F solid(1, 1, 1, 1);
    // With radius 13 the rectangle runs from x -77 to 77 and the round ends reach -90 and 90, the
    // full width of 180.
    pill->drawSolidRect(Vec2(-kRoundBarWidth / 2 + radius, -radius),
                        Vec2(kRoundBarWidth / 2 - radius, radius), solid);
    pill->drawSolidCircle(Vec2(-kRoundBarWidth / 2 + radius, 0), radius, 0, 24, solid);
    pill->drawSolidCircle(Vec2(kRoundBarWidth / 2 - radius, 0), radius, 0, 24, solid);
    clip->setStencil(pill);
    clip->setAlphaThreshold(1.0f);
    clip->setPosition(roundBarCentre());
    clip->setName("roundbar");

    // Larger than the pill by 10 at each side and 7 above and below, so it fills the window to its
    // edges.
    QuadNode* track =
        QuadNode::create(white, Size(kRoundBarWidth + 20, kRoundBarHeight + 14), Color3B(20, 30, 40));
    clip->addChild(track);

    bar->setType(ProgressTimer::Type::BAR);
    // The bar grows from its left edge, along x alone.
    bar->setMidpoint(Vec2(0, 0.5f));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setColor(Color3B(255, 140, 0));
    // The sprite is a single texel, so the scale factors act as its width and height.
    bar->setScaleX(kRoundBarWidth);
    bar->setScaleY(kRoundBarHeight);
    bar->setPercentage(0);
    bar->setName("progress");
    clip->addChild(bar, 1);
    scene->addChild(clip, 10);

    // The bar fills over one round of game time, then starts again.
    constexpr float kStep = 0.05f;
    bar->runAction(RepeatForever::create(Sequence::create(DelayTime::create(kStep), CallFunc::create([bar] {
                                                              // Each step adds 100 * 0.05 / 2 = 2.5 percent, so 40
                                                              // steps fill the bar.
                                                              float next = bar->getPercentage() +
                                                                           100.0f * kStep / kRoundSeconds;
                                                              // The small margin lets a full bar that rounding has
                                                              // pushed just past 100 still show; the next step,
                                                              // 102.5, starts again from 0.
                                                              if (next > 100.0f + 1e-3f) next = 0.0f;
                                                              bar->setPercentage(next);
                                                          }),
                                                          nullptr)));
}

}  // namespace mirbolt
