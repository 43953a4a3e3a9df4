#pragma once

// What every image- and font-bearing widget reader shares about resource references: one reference
// held as a value (read from an options table or an editor project element, written, checked), the
// resource type the widgets' load functions take, and the label that marks a resource a layout
// names but the device lacks.

#include <functional>
#include <string>

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/ui/widgets/Widget.h"

namespace tinyxml2 {
class XMLElement;
}

namespace bolt {
class Node;
}

namespace studio {

// A file (type 0), a sprite-frame name (type 1, its sheet in plist), or another type, which loads
// nothing.
struct ResourceReference {
    std::string path;
    std::string plist;
    int type = 0;

    // An absent table, path or plist reads as empty, an absent type as 0.
    static ResourceReference fromOptions(const SlbResourceData* data);

    enum class XmlType {
        kRead,           // "Type" is read, and the sheet of a frame is listed for the loader
        kReadUnlisted,   // "Type" is read, nothing is listed (a button's font)
        kIgnored,        // "Type" is not read: the type stays what it was (a font file)
    };
    // "Path", "Plist" and "Type" of a project element, over what earlier elements of the same name
    // left. The sheet listed for a frame is the element's own "Plist" (empty when it has none).
    void readXml(const tinyxml2::XMLElement* element, XmlType typeRule, flatbuffers::FlatBufferBuilder* builder);
    // The table, its type stored only when not 0.
    flatbuffers::Offset<SlbResourceData> build(flatbuffers::FlatBufferBuilder* builder) const;

    // Whether the image can be loaded now; when it cannot, errorText names the file that is missing:
    // the file, or for a frame that is not cached, its sheet or the sheet's image. A frame missing
    // from the cache when no sheet is named, or when its sheet and image are there, leaves errorText
    // empty and is warned about here, as the sprite-frame cache warns a script's look-up of it.
    bool check(std::string* errorText) const;
    // As check(), and a file name that leaves the bundle or update folder (absolute, or climbing
    // with "..") counts as missing without being looked at: the readers of file-backed nodes.
    bool checkInsideFileTree(std::string* errorText) const;

    using Loader = std::function<void(const std::string& path, bolt::ui::Widget::TextureSource type)>;
    // Loads an options table's image through `load` when check() allows it; false, with what is
    // missing in errorText, when it does not.
    static bool load(const SlbResourceData* data, const Loader& load, std::string* errorText);
};

// A layout's resource type as the widgets' load functions take it. Types other than 0 and 1 are
// carried through: the widgets load nothing for them.
inline bolt::ui::Widget::TextureSource textureSourceOf(int type) {
    return static_cast<bolt::ui::Widget::TextureSource>(type);
}

// The label that marks a resource the options form could not use: the error text followed by
// " missed", added to the widget, after warnMissingResource.
void addMissingResourceLabel(bolt::Node* widget, const std::string& errorText);
// The missing-file warning for a file a layout names and the device lacks, once per name; nothing
// for an empty name (a frame whose sheet and image are there but not the frame).
void warnMissingResource(const std::string& name);
// A label showing text, added to the widget.
void addMarkerLabel(bolt::Node* widget, const std::string& text);

}  // namespace studio
