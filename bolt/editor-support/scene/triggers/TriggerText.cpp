// The text the scripts receive for the triggers of a binary scene: the JSON the editor would have
// written, rebuilt from the binary tree with only the keys the scripts read.

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstring>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/editor-support/scene/triggers/TriggerMng.h"
#include "bolt/foundation/Utils.h"

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace trigger_text_detail {

constexpr int kStringType = 5;

// The writer with the bound: nodes may share one long text, so the text could grow far past the
// file; once a text would take it past kMaxTriggerTextSize, nothing more is written.
class Writer : public rapidjson::Writer<rapidjson::StringBuffer> {
public:
    explicit Writer(rapidjson::StringBuffer& buffer) : rapidjson::Writer<rapidjson::StringBuffer>(buffer), _buffer(buffer) {}

    // Past the bound a text is written empty: the structure stays whole, and the result is dropped.
    bool String(const char* text) { return rapidjson::Writer<rapidjson::StringBuffer>::String(fits(text) ? text : ""); }
    bool overflowed() const { return _overflowed; }

private:
    bool fits(const char* text) {
        // Escaping writes at most six characters for one.
        if (!_overflowed && _buffer.GetSize() + std::strlen(text) * 6 + 64 > TriggerMng::kMaxTriggerTextSize)
            _overflowed = true;
        return !_overflowed;
    }

    rapidjson::StringBuffer& _buffer;
    bool _overflowed = false;
};

bool isKey(BJsonLoader* loader, stExpBJsonNode& node, const char* key) {
    return std::strcmp(node.getKeyName(loader), key) == 0;
}

// A number text: an integer when its integer and decimal readings agree in single precision, else
// the decimal reading in single precision; null for one that JSON cannot hold (out of range).
void writeNumber(Writer& writer, const char* text) {
    const int64_t integer = xmlInt(text);
    const float decimal = static_cast<float>(bolt::utils::stringToDouble(text));
    if (!std::isfinite(decimal))
        writer.Null();
    else if (std::fabs(static_cast<float>(integer) - decimal) < 1e-7f)
        writer.Int64(integer);
    else
        writer.Double(static_cast<double>(decimal));
}

// One data item: its "key", and every other child as "value".
void writeDataItem(Writer& writer, BJsonLoader* loader, stExpBJsonNode& item) {
    writer.StartObject();
    stExpBJsonNode* children = item.getChildren(loader);
    for (int i = 0; i < item.getChildCount(); ++i) {
        stExpBJsonNode& child = children[i];
        const char* text = child.getValueText(loader);
        if (isKey(loader, child, "key")) {
            writer.Key("key");
            writer.String(text);
            continue;
        }
        writer.Key("value");
        if (child.getValueType(loader) == kStringType)
            writer.String(text);
        else
            writeNumber(writer, text);
    }
    writer.EndObject();
}

// A condition or an action: "classname" and "dataitems".
void writeEntry(Writer& writer, BJsonLoader* loader, stExpBJsonNode& entry) {
    writer.StartObject();
    stExpBJsonNode* children = entry.getChildren(loader);
    for (int i = 0; i < entry.getChildCount(); ++i) {
        stExpBJsonNode& child = children[i];
        if (isKey(loader, child, "classname")) {
            writer.Key("classname");
            writer.String(child.getValueText(loader));
        } else if (isKey(loader, child, "dataitems")) {
            writer.Key("dataitems");
            writer.StartArray();
            stExpBJsonNode* items = child.getChildren(loader);
            for (int k = 0; k < child.getChildCount(); ++k) writeDataItem(writer, loader, items[k]);
            writer.EndArray();
        }
    }
    writer.EndObject();
}

void writeEvents(Writer& writer, BJsonLoader* loader, stExpBJsonNode& events) {
    writer.StartArray();
    stExpBJsonNode* entries = events.getChildren(loader);
    for (int i = 0; i < events.getChildCount(); ++i) {
        if (entries[i].getChildCount() < 1) continue;
        stExpBJsonNode& id = entries[i].getChildren(loader)[0];
        const char* text = id.getValueText(loader);
        if (!isKey(loader, id, "id") || text[0] == '\0') continue;
        writer.StartObject();
        writer.Key("id");
        writer.Int64(xmlInt(text));
        writer.EndObject();
    }
    writer.EndArray();
}

void writeTrigger(Writer& writer, BJsonLoader* loader, stExpBJsonNode& trigger) {
    writer.StartObject();
    stExpBJsonNode* children = trigger.getChildren(loader);
    for (int i = 0; i < trigger.getChildCount(); ++i) {
        stExpBJsonNode& child = children[i];
        const char* key = child.getKeyName(loader);
        if (std::strcmp(key, "id") == 0) {
            const char* text = child.getValueText(loader);
            if (text[0] == '\0') continue;
            writer.Key("id");
            writer.Int64(xmlInt(text));
        } else if (std::strcmp(key, "conditions") == 0 || std::strcmp(key, "actions") == 0) {
            writer.Key(key);
            writer.StartArray();
            stExpBJsonNode* entries = child.getChildren(loader);
            for (int k = 0; k < child.getChildCount(); ++k) writeEntry(writer, loader, entries[k]);
            writer.EndArray();
        } else if (std::strcmp(key, "events") == 0) {
            writer.Key("events");
            writeEvents(writer, loader, child);
        }
    }
    writer.EndObject();
}

}  // namespace trigger_text_detail

using namespace trigger_text_detail;

bool TriggerMng::binaryTriggersToJson(BJsonLoader* loader, stExpBJsonNode* triggers, std::string* text) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartArray();
    stExpBJsonNode* entries = triggers->getChildren(loader);
    for (int i = 0; i < triggers->getChildCount() && !writer.overflowed(); ++i)
        writeTrigger(writer, loader, entries[i]);
    writer.EndArray();
    if (writer.overflowed()) return false;
    text->assign(buffer.GetString(), buffer.GetSize());
    return true;
}

}  // namespace studio
