#include "bolt/scene/layers/LayerMultiplex.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/HoldLinks.h"

namespace bolt {

LayerMultiplex* LayerMultiplex::create() {
    auto* multiplex = new (std::nothrow) LayerMultiplex();
    if (multiplex && multiplex->init()) {
        multiplex->autorelease();
        return multiplex;
    }
    delete multiplex;
    return nullptr;
}

LayerMultiplex* LayerMultiplex::createWithArray(const std::vector<Layer*>& layers) {
    auto* multiplex = new (std::nothrow) LayerMultiplex();
    if (!multiplex) return nullptr;
    if (multiplex->director()) multiplex->setContentSize(multiplex->director()->getWinSize());
    for (Layer* layer : layers) multiplex->addLayer(layer);
    multiplex->_enabledLayer = 0;
    // An empty list shows nothing rather than reading past its end.
    if (!multiplex->_layers.empty()) multiplex->addChild(multiplex->_layers[0]);
    multiplex->autorelease();
    return multiplex;
}

LayerMultiplex::LayerMultiplex() = default;

LayerMultiplex::~LayerMultiplex() {
    // No cleanup here: its handlers would run on a multiplex already dying. The multiplex's own
    // cleanup gave the layers theirs; one never cleaned up only loses the actions that keep it alive.
    std::vector<Layer*> layers;
    layers.swap(_layers);
    for (Layer* layer : layers) {
        if (!layer) continue;
        HoldLinks::remove(this, layer, HoldLinks::Link::Contains);
        if (!layer->getParent() || layer->getParent() == this) layer->stopAllActions();
        layer->release();
    }
}

void LayerMultiplex::cleanup() {
    LifecycleHold hold(this);
    Layer::cleanup();
    // The layers not shown are no children, so the walk over the children passed them by. A held
    // copy: their handlers may switch the multiplex or add layers.
    const std::vector<RefPtr<Layer>> layers(_layers.begin(), _layers.end());
    for (const RefPtr<Layer>& layer : layers) {
        if (!layer || layer->getParent()) continue;
        if (std::find(_layers.begin(), _layers.end(), layer.get()) != _layers.end()) layer->cleanup();
    }
}

std::string LayerMultiplex::getDescription() const {
    char text[96];
    std::snprintf(text, sizeof(text), "<LayerMultiplex | Tag = %d, Layers = %d", _tag,
                  static_cast<int>(_layers.size()));
    return text;
}

bool LayerMultiplex::init() {
    if (director()) setContentSize(director()->getWinSize());
    _enabledLayer = 0;
    return true;
}

void LayerMultiplex::addLayer(Layer* layer) {
    // The multiplex shows its layers and cleans up the hidden ones with itself: the multiplex, an
    // ancestor of it, or a layer that contains it otherwise would be walked for ever. The hold is
    // listed, so that the multiplex cannot be put below one of its own layers either.
    if (!layer || !HoldLinks::mayTake(this, layer, HoldLinks::Link::Contains, "LayerMultiplex::addLayer")) return;
    HoldLinks::add(this, layer, HoldLinks::Link::Contains);
    _layers.push_back(layer);
    layer->retain();
}

bool LayerMultiplex::indexIsValid(int index, const char* operation) const {
    if (index >= 0 && static_cast<std::size_t>(index) < _layers.size()) return true;
    printLog("LayerMultiplex::%s: index %d outside the %d layers", operation, index,
             static_cast<int>(_layers.size()));
    return false;
}

void LayerMultiplex::switchTo(int index) {
    if (!indexIsValid(index, "switchTo")) return;
    // The leaving layer's handlers may let go of the multiplex too: then nothing is shown.
    LifecycleHold hold(this);
    if (!hideShownLayer(false) || hold.isReleased()) return;
    showLayer(static_cast<unsigned int>(index));
}

void LayerMultiplex::switchToAndReleaseMe(int index) {
    if (!indexIsValid(index, "switchToAndReleaseMe")) return;
    // The leaving layer's handlers may let go of the multiplex too: then nothing is shown.
    LifecycleHold hold(this);
    if (!hideShownLayer(true) || hold.isReleased()) return;
    showLayer(static_cast<unsigned int>(index));
}

bool LayerMultiplex::hideShownLayer(bool letGo) {
    const unsigned int shownIndex = _enabledLayer;
    if (shownIndex >= _layers.size() || !_layers[shownIndex]) return true;
    // Held: the list may let go of it while its exit and cleanup handlers run.
    const RefPtr<Layer> shown(_layers[shownIndex]);
    removeChild(shown.get(), true);
    // The handlers may have switched the multiplex themselves (and let go of this layer): the
    // list's entry is emptied only while it still names the layer.
    if (letGo && shownIndex < _layers.size() && _layers[shownIndex] == shown.get()) {
        _layers[shownIndex] = nullptr;
        HoldLinks::remove(this, shown.get(), HoldLinks::Link::Contains);
        shown->release();
    }
    // A switch made by the handlers stands: it has shown its own layer.
    return _enabledLayer == shownIndex;
}

void LayerMultiplex::showLayer(unsigned int index) {
    _enabledLayer = index;
    if (index < _layers.size() && _layers[index]) addChild(_layers[index]);
}

}  // namespace bolt
