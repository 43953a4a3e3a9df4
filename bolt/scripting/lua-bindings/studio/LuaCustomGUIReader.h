#pragma once

// Widgets of classes the engine does not know, in the older UI layout files, made and dressed by
// scripts: a script creates a reader for a class name with a function that makes the widget and one
// that applies the widget's custom properties, which arrive as JSON text. The reader registers with
// the object factory (which then asks it for the class's widgets) and with the UI layout reader
// (which hands it each widget's custom properties).

#include <rapidjson/fwd.h>

#include <string>

#include "bolt/foundation/Ref.h"

struct lua_State;

namespace bolt::ui {
class Widget;
}

namespace studio {

class CustomGUIReader : public bolt::Ref {
public:
    // Autoreleased: the registrations own the reader. The object factory's function for the class
    // name holds the first reader of that name (the factory keeps it for good); the GUI reader holds
    // the latest one and releases it when another reader for the name replaces it.
    static CustomGUIReader* create(const std::string& className, int createHandler, int setPropsHandler);

    ~CustomGUIReader() override;

    void init(const std::string& className, int createHandler, int setPropsHandler);
    // A new widget from the script's create function; null when it fails or returns no object.
    bolt::Ref* createInstance();
    // Hands the class name, the widget and the custom properties as compact JSON text to the
    // script's set-properties function.
    void setCustomProps(const std::string& className, bolt::ui::Widget* widget, const rapidjson::Value& options);

    const std::string& getClassName() const { return _className; }

private:
    CustomGUIReader() = default;

    std::string _className;
    int _createHandler = 0;
    int _setPropsHandler = 0;
};

}  // namespace studio

// Declares "bts.CustomGUIReader" with its "create" in the table on top of the stack. Returns 1.
int lua_bolt_open_custom_gui_reader(lua_State* L);
