/*
 * Splits a program's arguments into the simulator's own flags and the rest, which is handed back
 * in order. Flags are gathered in a copy of the device settings and two local paths;
 * Device::configure and the Paths setters run only once every flag has parsed and the screen check
 * has passed.
 */
#include "sim/CommandLine.h"

#include "sim/Device.h"
#include "sim/Paths.h"

namespace sim {

CommandLineResult applyCommandLine(int argc, const char* const* argv) {
    CommandLineResult result;
    DeviceConfig device = Device::config();
    std::string bundle, documents;

    static const char* const deviceKeys[] = {"model",  "idiom", "languages",
                                             "screen", "scale", "system-version"};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        if (arg.rfind("--", 0) != 0) {
            result.rest.push_back(arg);
            continue;
        }
        std::string name = arg.substr(2), value;
        const auto eq = name.find('=');
        bool inlineValue = eq != std::string::npos;
        if (inlineValue) {
            // Split at the first equals sign, so "--bundle=a=b" gives the value "a=b".
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        bool ours = name == "bundle" || name == "documents" || name == "device-config";
        for (const char* k : deviceKeys) ours = ours || name == k;
        if (!ours) {
            // Handed back whole, inline value included; a value written as the next word follows
            // it as a plain argument.
            result.rest.push_back(arg);
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                result.ok = false;
                result.error = "--" + name + " needs a value";
                return result;
            }
            // The next word is taken whatever it is, even when it starts with dashes.
            value = argv[++i];
        }
        std::string why;
        if (name == "bundle") {
            bundle = value;
        } else if (name == "documents") {
            documents = value;
        } else if (name == "device-config") {
            if (!Device::loadFile(value, device, &why)) {
                result.ok = false;
                result.error = why;
                return result;
            }
        } else {
            std::string key = name == "system-version" ? "system_version" : name;
            if (!Device::apply(device, key, value, &why)) {
                result.ok = false;
                result.error = why;
                return result;
            }
        }
    }
    // Checked once every flag is in, so their order does not matter.
    std::string why;
    if (!Device::checkScreen(device, &why)) {
        result.ok = false;
        result.error = why;
        return result;
    }
    Device::configure(device);
    // An empty value, as in "--documents=", leaves the path alone and counts as not given.
    if (!bundle.empty()) Paths::setBundle(bundle);
    if (!documents.empty()) Paths::setDocuments(documents);
    result.documentsGiven = !documents.empty();
    return result;
}

}  // namespace sim
