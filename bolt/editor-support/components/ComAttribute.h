#pragma once

// Named, typed values on a scene's game object. Values come from a dictionary that code and
// scripts fill at run time, and from a JSON document read from the file the scene data names;
// a lookup tries the dictionary, then the document, then the caller's default.

#include <rapidjson/document.h>

#include <string>

#include "bolt/foundation/Value.h"
#include "bolt/scene/nodes/Component.h"

namespace studio {

struct ComponentSource;

class ComAttribute : public bolt::Component {
public:
    // Attribute files arrive with scene files by hot update: a larger file is not read.
    static constexpr long kMaxFileSize = 4L * 1024 * 1024;

    static ComAttribute* create();
    static bolt::Ref* createInstance();

    bool init() override;
    // Scene data: `data` is a ComponentSource.
    bool readComponentData(void* data) override;
    // True when the file the entry names was read as the document.
    bool serialize(const ComponentSource* source);

    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);

    // A dictionary value is converted to the type asked for. A document member is read as that
    // type: a member of another JSON type (null included) reads as 0, 0, false or "", not as the
    // caller's default, which only stands for a key found in neither.
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    bool getBool(const std::string& key, bool def = false) const;
    std::string getString(const std::string& key, const std::string& def = "") const;

    // Replaces the document with the JSON file's (read through the search paths); true when it
    // parsed. A file that does not parse, or is too large, leaves an empty document.
    bool parse(const std::string& jsonFile);

protected:
    ComAttribute() = default;

private:
    const bolt::Value* findValue(const std::string& key) const;
    // Whether the document has a member named key.
    bool hasMember(const std::string& key) const;

    bolt::ValueMap _dict;
    rapidjson::Document _doc;
};

}  // namespace studio
