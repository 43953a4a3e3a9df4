#pragma once

// Maps the class names that builder files use ("BTNode", "BTSprite", ...) to node loaders. The
// shared library holds the standard loaders; scripts and code may register more.

#include <map>
#include <string>

#include "bolt/foundation/Ref.h"

namespace builder {

class NodeLoader;

class NodeLoaderLibrary : public bolt::Ref {
public:
    // The shared library, made with the standard loaders on first use.
    static NodeLoaderLibrary* getInstance();
    // A new, empty library, autoreleased.
    static NodeLoaderLibrary* create();
    ~NodeLoaderLibrary() override;

    void registerStandardLoaders();
    // A name already registered keeps its loader; the new one is not stored.
    void registerLoader(const std::string& className, NodeLoader* loader);
    NodeLoader* findLoader(const std::string& className) const;
    void removeAllLoaders(bool release);

private:
    NodeLoaderLibrary() = default;
    std::map<std::string, NodeLoader*> _loaders;
};

}  // namespace builder
