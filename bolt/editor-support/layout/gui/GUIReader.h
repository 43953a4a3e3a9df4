#pragma once

// The entry point for the older UI layout files: a JSON document (or its binary-JSON rendering)
// with the sprite sheets to load, the design size, one widget tree and an action list. It reads the
// file's version and hands the document to the property reader of that editor generation, keeps the
// directory of the file being read (the widget readers put it in front of the resource names they
// load), and holds the registry through which script-defined custom widgets get their properties.

#include <rapidjson/fwd.h>

#include <cstddef>
#include <map>
#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefPtr.h"

namespace bolt {
namespace ui {
class Widget;
}
}  // namespace bolt

namespace studio {

class GUIReader : public bolt::Ref {
public:
    // Called on the registered reader object with the class name, the widget and the parsed JSON of
    // the entry's "customProperty" text.
    using CustomParseCallback = void (bolt::Ref::*)(const std::string& className, bolt::ui::Widget* widget,
                                                    const rapidjson::Value& customProperties);

    // The process-wide reader, made on first use; making it registers the standard widget classes
    // and their readers with the object factory.
    static GUIReader* getInstance();
    // Deletes the reader with its registrations and path; the next getInstance makes a fresh one.
    static void destroyInstance();

    // Layout files arrive by hot update: a larger file or content is not read at all.
    static constexpr std::size_t kMaxLayoutSize = 64u * 1024u * 1024u;

    // The root widget of a JSON layout file (autoreleased), or null.
    bolt::ui::Widget* widgetFromJsonFile(const std::string& fileName);
    // The root widget of a binary-JSON layout file (autoreleased), or null: only files of editor
    // version 0.2.5.0 and later have a binary form.
    bolt::ui::Widget* widgetFromBinaryFile(const std::string& fileName);
    // The same from a file's content already in memory; fileName gives the directory that resource
    // names are relative to, as the file's own name would. The binary image must stay writable for
    // the call (texts are read in place) and is not kept.
    bolt::ui::Widget* widgetFromJsonContent(const std::string& content, const std::string& fileName);
    bolt::ui::Widget* widgetFromBinaryData(char* bytes, std::size_t size, const std::string& fileName);

    // "a.b.c.d" as a * 1000 + b * 100 + c * 10 + d; 0 for a text shorter than seven characters.
    // Parts beyond the int range, and the result, are held at its ends.
    int getVersionInteger(const std::string& version) const;

    // The directory prefix of the layout file being read: up to and including its last '/', empty
    // when the name has none.
    void setFilePath(const std::string& path) { _filePath = path; }
    const std::string& getFilePath() const { return _filePath; }

    // Custom widget classes: the reader object (retained while registered) and the callback that
    // receives the class's custom properties. A later registration of a class replaces the earlier
    // one and releases its reader.
    void registerCustomReader(const std::string& className, bolt::Ref* reader, CustomParseCallback callback);
    // Calls the registration of the class when there is one; false when there is none.
    bool callCustomReader(const std::string& className, bolt::ui::Widget* widget,
                          const rapidjson::Value& customProperties) const;

    const std::map<std::string, CustomParseCallback>& getParseCallBackMap() const {
        return _customParseCallbacks;
    }
    const std::map<std::string, bolt::RefPtr<bolt::Ref>>& getParseObjectMap() const { return _customReaders; }

private:
    GUIReader();
    ~GUIReader() override;

    std::string _filePath;
    std::map<std::string, CustomParseCallback> _customParseCallbacks;
    std::map<std::string, bolt::RefPtr<bolt::Ref>> _customReaders;
};

}  // namespace studio
