#pragma once

// What every widget does with its renderers' images: loading an image by name and source, and
// fitting a renderer (an image or a label) to the widget's content size. Each widget keeps its own
// fields and order of steps; the rules themselves are only here.

#include <string>

#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {

class Node;
class Sprite;

namespace ui {

class Scale9Sprite;

// ---- loading ----

// Loads an image into a renderer: for TextureSource::LOCAL an image file found through the search
// paths and loaded through the texture cache, for TextureSource::SPRITE_FRAME a frame of the
// sprite-frame cache. An empty name, a file that cannot be loaded, a frame the cache does not hold
// or a source of any other value loads nothing: the renderer is left as it was, still showing the
// image it had, and the answer is false. A missing file or frame is warned about once per name.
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

// ---- fitting ----

// One renderer to fit to a widget's content size.
struct RendererFit {
    Node* renderer = nullptr;
    // The renderer's own size at scale 1: an image's texture size, a label's text size.
    Size naturalSize;
    // Whether the renderer fills the content size; otherwise it keeps its natural size.
    bool stretch = true;
    // The renderer again when it is a nine-slice node with slicing on: it then stretches through
    // its preferred size instead of a scale.
    Scale9Sprite* sliced = nullptr;
};

// What the fitting did: the scale it left the renderer at, which the press looks go back to, and
// whether the renderer was placed.
struct FittedRenderer {
    Vec2 scale = Vec2(1.0f, 1.0f);
    bool placed = true;
};

// Stretched and sliced: preferred size = the content size, scale 1. Stretched and unsliced: scaled
// by content size / natural size on each axis; a renderer without a natural size (nothing loaded,
// an empty text) has nothing to stretch and is left at scale 1 where it was (placed = false).
// Natural size: unsliced, scale 1; sliced, left as it is. Then the renderer is placed at position.
FittedRenderer fitWidgetRenderer(const RendererFit& fit, const Size& contentSize, const Vec2& position);

}  // namespace ui
}  // namespace bolt
