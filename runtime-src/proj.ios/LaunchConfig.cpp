/*
 * Holds one lazily made configuration and fills it from a JSON file. The first getInstance creates
 * the object and loads the default file; load changes the orientation flag only after every check
 * on the way to it has passed.
 */
#include "LaunchConfig.h"

#include <rapidjson/document.h>

#include <memory>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/foundation/Log.h"

namespace mirbolt {

namespace launch_config_detail {
std::unique_ptr<LaunchConfig>& instance() {
    static std::unique_ptr<LaunchConfig> config;
    return config;
}
}  // namespace launch_config_detail

LaunchConfig* LaunchConfig::getInstance() {
    auto& config = launch_config_detail::instance();
    if (!config) {
        // The constructor is private, so std::make_unique could not reach it.
        config.reset(new LaunchConfig());
        config->load("");
    }
    return config.get();
}

void LaunchConfig::reset() {
    // Destroys the object, so pointers from earlier getInstance calls must not be used afterwards.
    launch_config_detail::instance().reset();
}

void LaunchConfig::load(const std::string& fileName) {
    const std::string name = fileName.empty() ? "config.json" : fileName;
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(name);
    if (fullPath.empty()) return;
    const std::string text = files->getStringFromFile(fullPath);
    if (text.empty()) return;
    // The file is found through the search paths, so a hot update may bring it: bounded like
    // every outside JSON text.
    rapidjson::Document document;
    std::string error;
    if (!bolt::JsonText::parse(&document, text, &error)) {
        bolt::printLog("read json file %s failed because of %s", fullPath.c_str(), error.c_str());
        return;
    }
    if (!document.IsObject()) return;
    auto initCfg = document.FindMember("init_cfg");
    if (initCfg == document.MemberEnd() || !initCfg->value.IsObject()) return;
    auto landscape = initCfg->value.FindMember("isLandscape");
    // {"init_cfg": {"isLandscape": false}} gives false; a 0 or "false" is no JSON boolean and
    // keeps the value held before.
    if (landscape == initCfg->value.MemberEnd() || !landscape->value.IsBool()) return;
    _isLandscape = landscape->value.GetBool();
}

}  // namespace mirbolt
