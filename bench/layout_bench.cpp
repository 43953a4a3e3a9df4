// Loading a screen from a binary layout file against building the same screen in code, and the
// same screen from the text forms: a JSON layout (the loader's text form), and an older UI layout
// as JSON and as binary-JSON (read by the older UI layout reader).
//
// The screen: 1,000 widgets (10 panels of 4 panels each, every inner panel holding 8 buttons, 8
// texts and 8 images, all at their own positions), the images and button states frames of one sprite
// sheet already in the sprite-frame cache. The layout file is converted from an editor project that
// the benchmark writes, then written to a temporary folder; each load reads it through the file
// utilities, verifies it and builds the tree, as a game does on every screen change. The baseline
// creates the same widgets with the same properties through their own setters.
//
// Counters: ms per screen (the benchmark's own time), allocs per screen (operator new calls made
// while one screen is built and released), widgets per screen (what was built, so both sides are
// seen to build the same tree).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/AllocationCounter.h"
#include "bench/LayoutBenchSupport.h"
#include "bench/SceneBenchSupport.h"
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <vector>

#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/json/BJsonWriter.h"
#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/platform/ios/Device.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/text/Text.h"
#include "bolt/ui/widgets/Button.h"
#include "bolt/ui/widgets/ImageView.h"

namespace bolt {
namespace layout_bench {

constexpr int kOuterPanels = 10;
constexpr int kInnerPanels = 4;
constexpr int kEachKind = 8;  // buttons, texts and images per inner panel
constexpr float kOuterWidth = 90.0f, kOuterHeight = 600.0f;
constexpr float kInnerWidth = 86.0f, kInnerHeight = 146.0f;

const char* frameName(int i) {
    static const char* names[] = {"bench_00.png", "bench_01.png", "bench_02.png", "bench_03.png"};
    return names[i % 4];
}

// Where the i-th leaf of an inner panel stands: a 3-column grid.
Vec2 leafPosition(int i) {
    return Vec2(6.0f + (i % 3) * 28.0f, 6.0f + (i / 3) * 17.0f);
}

std::string projectText() {
    std::string xml;
    xml.reserve(1 << 20);
    char buffer[512];
    xml += "<GameFile><PropertyGroup Name=\"bench\" Type=\"Layer\" Version=\"1.0\"/><Content ctype=\"GameProjectContent\"><Content>"
           "<ObjectData Name=\"screen\" ctype=\"GameLayerObjectData\"><Size X=\"960\" Y=\"640\"/><Children>";
    for (int o = 0; o < kOuterPanels; ++o) {
        std::snprintf(buffer, sizeof(buffer),
                      "<AbstractNodeData Name=\"panel%d\" Tag=\"%d\" ctype=\"PanelObjectData\" ComboBoxIndex=\"1\" "
                      "BackColorAlpha=\"255\"><Size X=\"%g\" Y=\"%g\"/><Position X=\"%g\" Y=\"20\"/>"
                      "<SingleColor A=\"255\" R=\"30\" G=\"40\" B=\"60\"/><Children>",
                      o, o, kOuterWidth, kOuterHeight, 5.0f + o * 95.0f);
        xml += buffer;
        for (int n = 0; n < kInnerPanels; ++n) {
            std::snprintf(buffer, sizeof(buffer),
                          "<AbstractNodeData Name=\"inner%d\" ctype=\"PanelObjectData\"><Size X=\"%g\" Y=\"%g\"/>"
                          "<Position X=\"2\" Y=\"%g\"/><Children>",
                          n, kInnerWidth, kInnerHeight, 2.0f + n * 149.0f);
            xml += buffer;
            for (int i = 0; i < kEachKind; ++i) {
                const Vec2 at = leafPosition(i);
                std::snprintf(buffer, sizeof(buffer),
                              "<AbstractNodeData Name=\"button%d\" ctype=\"ButtonObjectData\" TouchEnable=\"True\" "
                              "ButtonText=\"B%d\" FontSize=\"12\"><Size X=\"26\" Y=\"15\"/>"
                              "<Position X=\"%g\" Y=\"%g\"/>"
                              "<NormalFileData Type=\"PlistSubImage\" Path=\"%s\" Plist=\"\"/>"
                              "<PressedFileData Type=\"PlistSubImage\" Path=\"%s\" Plist=\"\"/>"
                              "</AbstractNodeData>",
                              i, i, at.x, at.y, frameName(i), frameName(i + 1));
                xml += buffer;
            }
            for (int i = 0; i < kEachKind; ++i) {
                const Vec2 at = leafPosition(kEachKind + i);
                std::snprintf(buffer, sizeof(buffer),
                              "<AbstractNodeData Name=\"text%d\" ctype=\"TextObjectData\" LabelText=\"T%d\" "
                              "FontSize=\"12\"><Position X=\"%g\" Y=\"%g\"/></AbstractNodeData>",
                              i, i, at.x, at.y);
                xml += buffer;
            }
            for (int i = 0; i < kEachKind; ++i) {
                const Vec2 at = leafPosition(2 * kEachKind + i);
                std::snprintf(buffer, sizeof(buffer),
                              "<AbstractNodeData Name=\"image%d\" ctype=\"ImageViewObjectData\">"
                              "<Size X=\"16\" Y=\"16\"/><Position X=\"%g\" Y=\"%g\"/>"
                              "<FileData Type=\"PlistSubImage\" Path=\"%s\" Plist=\"\"/></AbstractNodeData>",
                              i, at.x, at.y, frameName(i + 2));
                xml += buffer;
            }
            xml += "</Children></AbstractNodeData>";
        }
        xml += "</Children></AbstractNodeData>";
    }
    xml += "</Children></ObjectData></Content></Content></GameFile>";
    return xml;
}

// The screen's layout file, written once; empty when it could not be made.
const std::string& layoutFile() {
    static const std::string path = bench_support::writeConvertedLayout(projectText(), "screen.slb");
    return path;
}

// ---- the text forms: one widget tree in the widget readers' JSON keys ----

using JsonValue = rapidjson::Value;
using JsonAllocator = rapidjson::Document::AllocatorType;

JsonValue text(const std::string& value, JsonAllocator& a) {
    return JsonValue(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), a);
}

JsonValue frameData(const char* frame, JsonAllocator& a) {
    JsonValue data(rapidjson::kObjectType);
    // The binary form reads an image reference's members by position: path, plist, type.
    data.AddMember("path", text(frame, a), a);
    data.AddMember("plist", "", a);
    data.AddMember("resourceType", 1, a);
    return data;
}

// The class name stands in the options too: the JSON layout's widget loader reads it there (the
// older UI reader ignores it).
JsonValue entry(const char* className, JsonValue options, JsonValue children, JsonAllocator& a) {
    options.AddMember("classname", text(className, a), a);
    JsonValue value(rapidjson::kObjectType);
    value.AddMember("classname", text(className, a), a);
    value.AddMember("options", options, a);
    value.AddMember("children", children, a);
    return value;
}

JsonValue placed(const std::string& name, Vec2 at, JsonAllocator& a) {
    JsonValue options(rapidjson::kObjectType);
    options.AddMember("name", text(name, a), a);
    options.AddMember("x", at.x, a);
    options.AddMember("y", at.y, a);
    return options;
}

// The screen's panels as widget entries (the children of the screen's root).
JsonValue panelEntries(JsonAllocator& a) {
    JsonValue panels(rapidjson::kArrayType);
    for (int o = 0; o < kOuterPanels; ++o) {
        JsonValue options = placed("panel" + std::to_string(o), Vec2(5.0f + o * 95.0f, 20.0f), a);
        options.AddMember("tag", o, a);
        options.AddMember("width", kOuterWidth, a);
        options.AddMember("height", kOuterHeight, a);
        options.AddMember("colorType", 1, a);
        options.AddMember("bgColorR", 30, a);
        options.AddMember("bgColorG", 40, a);
        options.AddMember("bgColorB", 60, a);
        options.AddMember("bgColorOpacity", 255, a);
        JsonValue inners(rapidjson::kArrayType);
        for (int n = 0; n < kInnerPanels; ++n) {
            JsonValue innerOptions = placed("inner" + std::to_string(n), Vec2(2.0f, 2.0f + n * 149.0f), a);
            innerOptions.AddMember("width", kInnerWidth, a);
            innerOptions.AddMember("height", kInnerHeight, a);
            JsonValue leaves(rapidjson::kArrayType);
            for (int i = 0; i < kEachKind; ++i) {
                JsonValue button = placed("button" + std::to_string(i), leafPosition(i), a);
                button.AddMember("width", 26, a);
                button.AddMember("height", 15, a);
                button.AddMember("touchAble", true, a);
                button.AddMember("text", text("B" + std::to_string(i), a), a);
                button.AddMember("fontSize", 12, a);
                button.AddMember("normalData", frameData(frameName(i), a), a);
                button.AddMember("pressedData", frameData(frameName(i + 1), a), a);
                leaves.PushBack(entry("Button", std::move(button), JsonValue(rapidjson::kArrayType), a), a);
            }
            for (int i = 0; i < kEachKind; ++i) {
                JsonValue label = placed("text" + std::to_string(i), leafPosition(kEachKind + i), a);
                label.AddMember("text", text("T" + std::to_string(i), a), a);
                label.AddMember("fontSize", 12, a);
                leaves.PushBack(entry("Text", std::move(label), JsonValue(rapidjson::kArrayType), a), a);
            }
            for (int i = 0; i < kEachKind; ++i) {
                JsonValue image = placed("image" + std::to_string(i), leafPosition(2 * kEachKind + i), a);
                image.AddMember("width", 16, a);
                image.AddMember("height", 16, a);
                image.AddMember("fileNameData", frameData(frameName(i + 2), a), a);
                leaves.PushBack(entry("ImageView", std::move(image), JsonValue(rapidjson::kArrayType), a), a);
            }
            inners.PushBack(entry("Panel", std::move(innerOptions), std::move(leaves), a), a);
        }
        panels.PushBack(entry("Panel", std::move(options), std::move(inners), a), a);
    }
    return panels;
}

// The screen's root: a plain node for the loader's JSON layout, a panel for the older UI layouts
// (whose root is a widget).
JsonValue screenEntry(const char* className, JsonAllocator& a) {
    JsonValue options = placed("screen", Vec2(), a);
    options.AddMember("width", 960, a);
    options.AddMember("height", 640, a);
    return entry(className, std::move(options), panelEntries(a), a);
}

std::string jsonText(const JsonValue& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The loader's JSON layout: {"nodeTree": the screen as a plain node, visible (a plain node of this
// form is hidden unless it says otherwise)}.
const std::string& jsonLayoutFile() {
    static const std::string path = [] {
        rapidjson::Document document(rapidjson::kObjectType);
        JsonAllocator& a = document.GetAllocator();
        JsonValue screen = screenEntry("Node", a);
        screen["options"].AddMember("visible", true, a);
        document.AddMember("nodeTree", screen, a);
        const std::string content = jsonText(document);
        return bench_support::writeBenchFile("screen.json", content.data(), content.size());
    }();
    return path;
}

// The older UI layout of editor 1.6: {"version", design size, "widgetTree": the screen as a panel}.
rapidjson::Document olderUiLayout() {
    rapidjson::Document document(rapidjson::kObjectType);
    JsonAllocator& a = document.GetAllocator();
    document.AddMember("version", "1.6.0.0", a);
    document.AddMember("designWidth", 960, a);
    document.AddMember("designHeight", 640, a);
    document.AddMember("widgetTree", screenEntry("Panel", a), a);
    return document;
}

const std::string& olderUiJsonFile() {
    static const std::string path = [] {
        const std::string content = jsonText(olderUiLayout());
        return bench_support::writeBenchFile("screen-ui.json", content.data(), content.size());
    }();
    return path;
}

const std::string& olderUiBinaryFile() {
    static const std::string path = [] {
        std::vector<char> image;
        std::string error;
        if (!studio::BJsonWriter::write(olderUiLayout(), &image, &error)) {
            std::fprintf(stderr, "layout_bench: %s\n", error.c_str());
            return std::string();
        }
        return bench_support::writeBenchFile("screen-ui.bjson", image.data(), image.size());
    }();
    return path;
}

int countWidgets(Node* node) {
    int count = dynamic_cast<ui::Widget*>(node) != nullptr ? 1 : 0;
    for (Node* child : node->getChildren()) count += countWidgets(child);
    return count;
}

Node* buildByCode() {
    Node* screen = Node::create();
    screen->setName("screen");
    screen->setContentSize(Size(960, 640));
    char name[32];
    for (int o = 0; o < kOuterPanels; ++o) {
        ui::Layout* panel = ui::Layout::create();
        std::snprintf(name, sizeof(name), "panel%d", o);
        panel->setName(name);
        panel->setTag(o);
        panel->setContentSize(Size(kOuterWidth, kOuterHeight));
        panel->setPosition(Vec2(5.0f + o * 95.0f, 20.0f));
        panel->setBackGroundColorType(ui::Layout::BackgroundFill::SOLID);
        panel->setBackGroundColor(Color3B(30, 40, 60));
        screen->addChild(panel);
        for (int n = 0; n < kInnerPanels; ++n) {
            ui::Layout* inner = ui::Layout::create();
            std::snprintf(name, sizeof(name), "inner%d", n);
            inner->setName(name);
            inner->setContentSize(Size(kInnerWidth, kInnerHeight));
            inner->setPosition(Vec2(2.0f, 2.0f + n * 149.0f));
            panel->addChild(inner);
            for (int i = 0; i < kEachKind; ++i) {
                ui::Button* button = ui::Button::create();
                std::snprintf(name, sizeof(name), "button%d", i);
                button->setName(name);
                button->loadTextures(frameName(i), frameName(i + 1), "", ui::Widget::TextureSource::SPRITE_FRAME);
                button->setTitleText("B" + std::to_string(i));
                button->setTitleFontSize(12);
                button->setTouchEnabled(true);
                button->setContentSize(Size(26, 15));
                button->setPosition(leafPosition(i));
                inner->addChild(button);
            }
            for (int i = 0; i < kEachKind; ++i) {
                ui::Text* text = ui::Text::create("T" + std::to_string(i), "", 12);
                std::snprintf(name, sizeof(name), "text%d", i);
                text->setName(name);
                text->setPosition(leafPosition(kEachKind + i));
                inner->addChild(text);
            }
            for (int i = 0; i < kEachKind; ++i) {
                ui::ImageView* image = ui::ImageView::create(frameName(i + 2), ui::Widget::TextureSource::SPRITE_FRAME);
                std::snprintf(name, sizeof(name), "image%d", i);
                image->setName(name);
                image->setContentSize(Size(16, 16));
                image->setPosition(leafPosition(2 * kEachKind + i));
                inner->addChild(image);
            }
        }
    }
    return screen;
}

template <class Build>
void measureScreens(benchmark::State& state, Build build) {
    bench_support::SceneBenchContext& c = bench_support::sceneBenchContext();
    Device::installTextRenderer();
    if (!c.renderer || !bench_support::makeSpriteSheet()) {
        state.SkipWithError("no GL surface or sprite sheet");
        return;
    }
    unsigned long long allocations = 0;
    int widgets = 0;
    for (auto _ : state) {
        const unsigned long long before = bench_support::allocationCount();
        Node* screen = build();
        if (screen == nullptr) {
            state.SkipWithError("the screen was not built");
            return;
        }
        screen->retain();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        state.PauseTiming();
        widgets = countWidgets(screen);
        state.ResumeTiming();
        screen->release();
        allocations += bench_support::allocationCount() - before;
    }
    state.counters["allocs_per_screen"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["widgets"] = widgets;
}

void loadFromLayoutFile(benchmark::State& state) {
    const std::string& file = layoutFile();
    if (file.empty()) {
        state.SkipWithError("the layout file could not be made");
        return;
    }
    measureScreens(state, [&file] { return StudioLoader::createNode(file); });
}

// One text form: the file is made once, each screen reads it through the file utilities and builds it.
template <class Load>
void loadFromFile(benchmark::State& state, const std::string& file, Load load) {
    if (file.empty()) {
        state.SkipWithError("the layout file could not be made");
        return;
    }
    measureScreens(state, [&file, &load] { return load(file); });
}

void loadFromJsonLayout(benchmark::State& state) {
    loadFromFile(state, jsonLayoutFile(), [](const std::string& file) { return StudioLoader::createNode(file); });
}

void loadFromOlderUiJson(benchmark::State& state) {
    loadFromFile(state, olderUiJsonFile(), [](const std::string& file) -> Node* {
        return studio::GUIReader::getInstance()->widgetFromJsonFile(file);
    });
}

void loadFromOlderUiBinaryJson(benchmark::State& state) {
    loadFromFile(state, olderUiBinaryFile(), [](const std::string& file) -> Node* {
        return studio::GUIReader::getInstance()->widgetFromBinaryFile(file);
    });
}

void buildInCode(benchmark::State& state) {
    measureScreens(state, [] { return buildByCode(); });
}

BENCHMARK(loadFromLayoutFile)->Unit(benchmark::kMillisecond);
BENCHMARK(loadFromJsonLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(loadFromOlderUiJson)->Unit(benchmark::kMillisecond);
BENCHMARK(loadFromOlderUiBinaryJson)->Unit(benchmark::kMillisecond);
BENCHMARK(buildInCode)->Unit(benchmark::kMillisecond);

}  // namespace layout_bench
}  // namespace bolt
