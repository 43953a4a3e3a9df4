#pragma once

#include <string>
#include <vector>

#include "bolt/scene/layers/Layer.h"

namespace bolt {

// Holds a list of layers and shows exactly one of them as its child; the others are kept alive by
// the list alone.
class LayerMultiplex : public Layer {
public:
    // Empty; layers come with addLayer.
    static LayerMultiplex* create();
    // The first layer of the list is shown. Null entries are skipped, and refused ones as addLayer
    // refuses them.
    static LayerMultiplex* createWithArray(const std::vector<Layer*>& layers);

    ~LayerMultiplex() override;

    std::string getDescription() const override;
    bool init() override;
    // The layers that are not shown are cleaned up with the multiplex.
    void cleanup() override;

    // Kept in the list, not shown. A layer that is or contains the multiplex is refused with a
    // warning.
    void addLayer(Layer* layer);
    // The shown layer is removed with cleanup and the one at the index is shown. An index outside
    // the list is refused with a log line.
    void switchTo(int index);
    // The same, and the list lets go of the layer that was shown: its entry stays empty.
    // When the leaving layer's handlers switch the multiplex themselves, their switch stands.
    void switchToAndReleaseMe(int index);

    int getEnabledLayer() const { return static_cast<int>(_enabledLayer); }
    const std::vector<Layer*>& getLayers() const { return _layers; }

protected:
    LayerMultiplex();

    bool indexIsValid(int index, const char* operation) const;
    // Takes the shown layer off with cleanup (and out of the list when letGo). False when its
    // handlers switched the multiplex meanwhile.
    bool hideShownLayer(bool letGo);
    void showLayer(unsigned int index);

    unsigned int _enabledLayer = 0;
    std::vector<Layer*> _layers;  // one reference each; an entry may be empty after switchToAndReleaseMe
};

}  // namespace bolt
