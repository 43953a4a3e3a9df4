/*
 * Maps class names to the loaders that build their nodes. Each entry owns one reference, taken in
 * registerLoader and given back by removeAllLoaders, which the destructor also runs. The shared
 * instance registers the standard set on creation; create does not, so its caller registers what
 * it needs before using findLoader.
 */
#include "bolt/editor-support/builder/NodeLoaderLibrary.h"

#include <new>

#include "bolt/editor-support/builder/NodeLoader.h"
#include "bolt/editor-support/builder/StandardLoaders.h"

namespace builder {

NodeLoaderLibrary* NodeLoaderLibrary::getInstance() {
    // The lambda runs once, on the first call, and later calls get the same pointer.
    static NodeLoaderLibrary* shared = [] {
        auto* library = new (std::nothrow) NodeLoaderLibrary();
        if (library) library->registerStandardLoaders();
        return library;
    }();
    return shared;
}

NodeLoaderLibrary* NodeLoaderLibrary::create() {
    auto* library = new (std::nothrow) NodeLoaderLibrary();
    if (library) library->autorelease();
    return library;
}

NodeLoaderLibrary::~NodeLoaderLibrary() {
    removeAllLoaders(true);
}

void NodeLoaderLibrary::registerStandardLoaders() {
    registerLoader("BTNode", NodeLoader::create());
    registerLoader("BTLayer", LayerLoader::create());
    registerLoader("BTLayerColor", LayerColorLoader::create());
    registerLoader("BTLayerGradient", LayerGradientLoader::create());
    registerLoader("BTSprite", SpriteLoader::create());
    registerLoader("BTLabelBMFont", LabelBMFontLoader::create());
    registerLoader("BTLabelTTF", LabelTTFLoader::create());
    registerLoader("BTScale9Sprite", Scale9SpriteLoader::create());
    registerLoader("BTScrollView", ScrollViewLoader::create());
    registerLoader("BTBFile", BTBFileLoader::create());
    registerLoader("BTMenu", MenuLoader::create());
    registerLoader("BTMenuItemImage", MenuItemImageLoader::create());
    registerLoader("BTControlButton", ControlButtonLoader::create());
    registerLoader("BTParticleSystemQuad", ParticleSystemQuadLoader::create());
}

void NodeLoaderLibrary::registerLoader(const std::string& className, NodeLoader* loader) {
    // The first registration wins: a second loader for "BTSprite" is ignored, so a replacement has
    // to be registered before registerStandardLoaders runs.
    if (!loader || _loaders.count(className)) return;
    loader->retain();
    _loaders.emplace(className, loader);
}

NodeLoader* NodeLoaderLibrary::findLoader(const std::string& className) const {
    auto found = _loaders.find(className);
    // The pointer is borrowed; retain it if it must outlive the entry.
    return found == _loaders.end() ? nullptr : found->second;
}

void NodeLoaderLibrary::removeAllLoaders(bool release) {
    // The references go back before clear, while the map still has the pointers.
    if (release) {
        for (auto& entry : _loaders) entry.second->release();
    }
    _loaders.clear();
}

}  // namespace builder
