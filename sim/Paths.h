#pragma once

#include <string>

namespace sim {

// The two folders the device gives an application: the read-only bundle with the shipped scripts
// and resources, and the writable Documents folder. Both answers end with "/".
//
// Bundle: set by flag or by MIRBOLT_BUNDLE, else the repository's bundle/ folder.
// Documents: set by flag or by MIRBOLT_DOCUMENTS, else $XDG_DATA_HOME/mirbolt/Documents/
// (~/.local/share/mirbolt/Documents/ without XDG_DATA_HOME). Without HOME either it is
// ${TMPDIR:-/tmp}/mirbolt-UID/mirbolt/Documents/, but only when mirbolt-UID is a real folder of this user
// with mode 0700; otherwise there is no Documents folder and documents() (and caches()) answer
// "". Created on first use.
class Paths {
public:
    static std::string bundle();
    static std::string documents();
    static std::string caches();  // Documents' sibling "Caches/", created on first use

    static void setBundle(const std::string& dir);
    static void setDocuments(const std::string& dir);
    static void reset();  // forget what was set; environment and defaults apply again

    // mkdir -p; true when the folder exists afterwards.
    static bool makeDirectories(const std::string& dir);
};

}  // namespace sim
