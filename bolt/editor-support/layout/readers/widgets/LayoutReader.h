#pragma once

// The reader of panels (bolt::ui::Layout): clipping, the background colour (solid or gradient) with
// its opacity and direction, the background image with its nine-slice insets, and the layout type.
// It is the base of the scroll-view, list-view and page-view readers, whose options tables repeat
// the panel's fields 0 to 11: the helpers below read and write those fields for any of the four
// tables, so that each derived reader adds only its own fields around them.

#include <cstdint>
#include <string>

#include "bolt/editor-support/layout/readers/WidgetReader.h"
#include "bolt/foundation/math/Geometry.h"

namespace bolt {
namespace ui {
class Layout;
}
}  // namespace bolt

namespace studio {

class LayoutReader : public WidgetReader {
public:
    LayoutReader();
    ~LayoutReader() override;

    static LayoutReader* getInstance();
    static bolt::Ref* createInstance();

    void setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) override;

    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // The "Type" attribute of an image reference.
    static int getResourceType(const char* typeText);

protected:
    // The panel's part of an editor project element: the common options and the background image
    // are already in the builder; the rest waits to be added to the class's table.
    struct PanelXml {
        flatbuffers::Offset<SlbWidgetOptions> widgetOptions;
        flatbuffers::Offset<SlbResourceData> image;
        bool clip = false;
        int32_t colorType = 0;
        uint8_t opacity = 255;
        bool scale9 = false;
        SlbCapInsets capInsets{0, 0, 0, 0};
        SlbColor bgColor{255, 0, 0, 0};
        SlbColor startColor{255, 0, 0, 0};
        SlbColor endColor{255, 0, 0, 0};
        SlbColorVector vector{0.0f, -0.5f};
        SlbSize scale9Size{0.0f, 0.0f};
    };
    // Reads the panel's attributes and child elements; builds the common options (through the base
    // singleton) and the image's SlbResourceData, and lists a sprite-frame image's plist with the
    // converter's sprite sheets.
    static PanelXml readPanelXml(const tinyxml2::XMLElement* element,
                                 flatbuffers::FlatBufferBuilder* builder);

    // Add the panel's fields to a SlbLayoutOptions, SlbScrollViewOptions, SlbListViewOptions or
    // SlbPageViewOptions builder, in the order the converter writes them: the structs, offsets and
    // colour type first, the one-byte fields last (the class's own fields go around them).
    template <class TableBuilder>
    static void addPanelFields(TableBuilder& table, const PanelXml& panel) {
        table.add_scale9Size(&panel.scale9Size);
        table.add_capInsets(&panel.capInsets);
        table.add_colorVector(&panel.vector);
        table.add_colorType(panel.colorType);
        table.add_bgEndColor(&panel.endColor);
        table.add_bgStartColor(&panel.startColor);
        table.add_bgColor(&panel.bgColor);
        table.add_backGroundImageData(panel.image);
        table.add_widgetOptions(panel.widgetOptions);
    }
    template <class TableBuilder>
    static void addPanelFlags(TableBuilder& table, const PanelXml& panel) {
        table.add_backGroundScale9Enable(panel.scale9);
        table.add_bgColorOpacity(panel.opacity);
        table.add_clipAble(panel.clip);
    }

    // The panel's fields of any of the four tables, absent ones read as the converter writes a
    // missing attribute or element.
    struct PanelOptions {
        const SlbWidgetOptions* common = nullptr;
        const SlbResourceData* image = nullptr;
        bool clip = false;
        bolt::Color3B bgColor{0, 0, 0};
        bolt::Color3B startColor{0, 0, 0};
        bolt::Color3B endColor{0, 0, 0};
        int32_t colorType = 0;
        uint8_t opacity = 255;
        bolt::Vec2 vector{0.0f, -0.5f};
        bolt::Rect capInsets;
        bolt::Size scale9Size;
        bool scale9 = false;
    };
    template <class Table>
    static PanelOptions panelOptionsOf(const Table* table) {
        PanelOptions panel;
        panel.common = table->widgetOptions();
        panel.image = table->backGroundImageData();
        panel.clip = table->clipAble();
        if (const SlbColor* c = table->bgColor()) panel.bgColor = bolt::Color3B(c->r(), c->g(), c->b());
        if (const SlbColor* c = table->bgStartColor())
            panel.startColor = bolt::Color3B(c->r(), c->g(), c->b());
        if (const SlbColor* c = table->bgEndColor()) panel.endColor = bolt::Color3B(c->r(), c->g(), c->b());
        panel.colorType = table->colorType();
        panel.opacity = table->bgColorOpacity();
        if (const SlbColorVector* v = table->colorVector()) panel.vector = bolt::Vec2(v->x(), v->y());
        if (const SlbCapInsets* r = table->capInsets())
            panel.capInsets = bolt::Rect(r->x(), r->y(), r->width(), r->height());
        if (const SlbSize* s = table->scale9Size()) panel.scale9Size = bolt::Size(s->width(), s->height());
        panel.scale9 = table->backGroundScale9Enable();
        return panel;
    }
    // The apply steps before the class's own properties: clipping, nine-slice flag, background
    // colours, opacity and image (a missing image shows "<name> missed"), colour and opacity of the
    // common options.
    static void applyPanelLook(bolt::ui::Layout* layout, const PanelOptions& panel);
    // The apply steps after them: the common options, then the nine-slice insets and size, or the
    // common size.
    static void applyPanelCommonAndSize(bolt::ui::Layout* layout, const PanelOptions& panel);
};

}  // namespace studio
