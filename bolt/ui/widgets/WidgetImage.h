#pragma once

// What every widget does with its renderers' images: loading an image by name and source. Each
// widget keeps its own fields and order of steps; the rules themselves are only here.

#include <string>

#include "bolt/ui/widgets/Widget.h"

namespace bolt {

class Sprite;

namespace ui {

class Scale9Sprite;

// Loads an image into a renderer: for TextureSource::LOCAL an image file found through the search
// paths and loaded through the texture cache, for TextureSource::SPRITE_FRAME a frame of the
// sprite-frame cache. An empty name, a file that cannot be loaded, a frame the cache does not hold
// or a source of any other value loads nothing: the renderer is left as it was, still showing the
// image it had, and the answer is false.
bool loadWidgetImage(Scale9Sprite* renderer, const std::string& name, Widget::TextureSource source);
bool loadWidgetImage(Sprite* renderer, const std::string& name, Widget::TextureSource source);

// Whether a loader loads the name and source it already holds again.
enum class RepeatedImage { SKIP, RELOAD };

// For a loader that remembers its renderer's image in heldName and heldSource. An empty name is
// ignored, and so is the held name and source when repeated is SKIP: false, nothing changes.
// Otherwise the name and source are held (also when nothing can be loaded: the widgets choose their
// looks by the names they were given), the image is loaded as loadWidgetImage does, and the answer
// is true, for the caller to go on with its own steps.
bool takeWidgetImage(Scale9Sprite* renderer, std::string& heldName, Widget::TextureSource& heldSource,
                     const std::string& name, Widget::TextureSource source, RepeatedImage repeated);
bool takeWidgetImage(Sprite* renderer, std::string& heldName, Widget::TextureSource& heldSource,
                     const std::string& name, Widget::TextureSource source, RepeatedImage repeated);

}  // namespace ui
}  // namespace bolt
