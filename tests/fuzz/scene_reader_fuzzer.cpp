// Scene files arrive with hot updates and scripts name them: any bytes read as a ".json" scene and
// as a ".slb" (binary-JSON) scene must build a node tree or be refused, without reading outside
// them. Each is read twice: without a script engine, so the trigger objects and their event
// listeners are made, and with one, which checks that the triggers' text handed to the scripts is
// well-formed JSON. The trigger manager is emptied after every read.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/editor-support/scene/SceneReader.h"
#include "bolt/editor-support/scene/triggers/TriggerMng.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/FileUtils.h"
#include "tests/editor-support/scene/ConfigScriptEngine.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The scripts' side: the trigger text must parse.
bool checkTriggerText(int configType, const char* text) {
    rapidjson::Document document;
    document.Parse(text);
    if (configType != studio::TriggerMng::kTriggerConfigType || document.HasParseError() || !document.IsArray())
        std::abort();
    return true;
}

void readAll(studio::SceneReader* reader) {
    for (const char* name : {"scene.json", "scene.slb"}) {
        if (reader->createNodeWithSceneFile(name) != nullptr) reader->getNodeByTag(7);
        studio::TriggerMng::destroyInstance();
        bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    bolt::FileUtils::getInstance()->addSearchPath(bolt::fuzz::scratchFolder(), true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bolt::fuzz::writeScratchFile("scene.json", data, size);
    bolt::fuzz::writeScratchFile("scene.slb", data, size);
    studio::SceneReader* reader = studio::SceneReader::getInstance();
    readAll(reader);
    bolt::ScriptEngineRegistry::getInstance()->setEngine(new studio::scene_test::ConfigScriptEngine(checkTriggerText));
    readAll(reader);
    bolt::ScriptEngineRegistry::destroyInstance();
    return 0;
}
