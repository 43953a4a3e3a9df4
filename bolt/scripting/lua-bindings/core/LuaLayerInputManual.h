#pragma once

// The layer input functions of scripts ("bt.Layer": registerScriptTouchHandler, setTouchEnabled,
// setKeyboardEnabled, ...). They keep their settings and listeners in a dictionary held as the
// layer's user object, not in the layer's own input switches, and send what arrives to the script
// engine as the layer's script events.

namespace bolt {

class Layer;

// Switches script touch input of the layer on or off: records the switch, drops the installed touch
// listener and, when on, installs a new one for the recorded mode, swallow flag and priority.
// Nothing for a null layer, or for a layer whose user object is something other than these
// settings (it is left alone).
void setTouchEnabledForLayer(Layer* layer, bool enabled);

}  // namespace bolt
