#pragma once

// Reads UI layout files of editor version 0.2.5.0 and later, JSON and binary-JSON. It knows no
// widget's properties itself: each entry's widget is made by class name, and the widget reader
// registered for the class applies the entry's options. Widgets of classes without a reader are
// custom widgets: the reader of their nearest standard class applies the common properties, and the
// parse callback registered for the class receives the entry's "customProperty" JSON.

#include "bolt/editor-support/layout/gui/WidgetPropertiesReader.h"

namespace studio {

class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    WidgetPropertiesReader0300() = default;

    bolt::ui::Widget* readJsonWidget(const rapidjson::Value& entry) override;
    void applyReaderJson(WidgetReaderProtocol* reader, bolt::ui::Widget* widget,
                         const rapidjson::Value& options) override;
    void applyCustomJson(const std::string& className, bolt::ui::Widget* widget,
                         const rapidjson::Value& customProperties) override;
    bolt::ui::Widget* readBinaryDocument(BJsonLoader* loader, stExpBJsonNode* root,
                                         const std::string& fileName) override;
    bolt::ui::Widget* readBinaryWidget(BJsonLoader* loader, stExpBJsonNode* node) override;
    void applyReaderBinary(WidgetReaderProtocol* reader, bolt::ui::Widget* widget, BJsonLoader* loader,
                           stExpBJsonNode* options) override;
    // Custom properties of the binary form come as JSON text (see readBinaryWidget): nothing to do.
    virtual void applyCustomBinary(const std::string& className, bolt::ui::Widget* widget, BJsonLoader* loader,
                                   stExpBJsonNode* customProperties);

    // Attaches a child widget to its parent: a page view adds it as a page, a list view as an item,
    // another layout shifts it by the layout's anchor point first; any other parent adds it as it is.
    static void attachChild(bolt::ui::Widget* parent, bolt::ui::Widget* child);
};

}  // namespace studio
