#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace bolt::plugin {

// One argument of a generic plug-in call. A plain value; a parameter map points to parameters it
// does not own.
class PluginParam {
public:
    enum Kind : int32_t { None = 0, Int = 1, Float = 2, Bool = 3, String = 4, StringDict = 5, ParamDict = 6 };

    explicit PluginParam(int value) : _kind(Int), _int(value) {}
    explicit PluginParam(float value) : _kind(Float), _float(value) {}
    explicit PluginParam(bool value) : _kind(Bool), _bool(value) {}
    explicit PluginParam(const char* value) : _kind(String), _string(value ? value : "") {}
    explicit PluginParam(const std::map<std::string, std::string>& value)
        : _kind(StringDict), _strings(value) {}
    explicit PluginParam(const std::map<std::string, PluginParam*>& value)
        : _kind(ParamDict), _params(value) {}

    Kind getCurrentType() const { return static_cast<Kind>(_kind); }
    int getIntValue() const { return _int; }
    float getFloatValue() const { return _float; }
    bool getBoolValue() const { return _bool; }
    const std::string& getStringValue() const { return _string; }
    const std::map<std::string, std::string>& getStrMapValue() const { return _strings; }
    const std::map<std::string, PluginParam*>& getMapValue() const { return _params; }

protected:
    PluginParam() = default;  // kind None: only for subclasses and tests of the conversion

private:
    int32_t _kind = None;
    int32_t _int = 0;
    float _float = 0.0f;
    bool _bool = false;
    std::string _string;
    std::map<std::string, PluginParam*> _params;
    std::map<std::string, std::string> _strings;
};

}  // namespace bolt::plugin
