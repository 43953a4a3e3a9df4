#pragma once

// A script engine that only hears configuration texts (what the scene triggers hand the scripts),
// for the scene tests and the scene reader's fuzzer; everything else it is asked does nothing.

#include <functional>

#include "bolt/director/script/ScriptEngineProtocol.h"

namespace studio {
namespace scene_test {

class ConfigScriptEngine : public bolt::ScriptEngineProtocol {
public:
    using ConfigHandler = std::function<bool(int configType, const char* text)>;

    explicit ConfigScriptEngine(ConfigHandler handler) : _handler(std::move(handler)) {}

    int getScriptKind() override { return 0; }
    void forgetScriptObject(bolt::Ref*) override {}
    void releaseScriptHandler(int) override {}
    int duplicateScriptHandler(int handler) override { return handler; }
    int runString(const char*) override { return 0; }
    int runScriptFile(const char*) override { return 0; }
    int callGlobalFunction(const char*) override { return 0; }
    int sendScriptEvent(bolt::ScriptEngineEvent*) override { return 0; }
    bool parseConfigViaScript(int configType, const char* text) override { return _handler(configType, text); }

private:
    ConfigHandler _handler;
};

}  // namespace scene_test
}  // namespace studio
