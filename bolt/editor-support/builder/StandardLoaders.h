/*
 * Describes, kind by kind, how a builder file's entries become engine nodes: createNode makes the
 * node, and the apply handlers then set its properties. A handler gets the node, its parent, the
 * property's name and a value already decoded to its type, so the value's type picks the handler
 * and the name picks the property. Layers, menu items and controls each have a shared loader of
 * their own between the concrete kinds and NodeLoader, and an unhandled name climbs through it. No
 * loader declares a data field, so nothing about one node is kept here for the next.
 */
#pragma once

// The standard node loaders: one per node kind that builder files name ("BTLayer", "BTSprite",
// ...). Each overrides the handlers of its kind's property names and hands every other name to its
// base.

#include <new>

#include "bolt/editor-support/builder/NodeLoader.h"

namespace builder {

// Each loader needs its own use of this. create() is static, so a subclass without it would
// inherit its base's: MenuLoader::create() would then build a plain LayerLoader. The text ends
// under "protected:", so whatever a class declares after it is protected, and the constructor is
// open to subclasses but not to outside callers. The loader comes back autoreleased, so whoever
// keeps it must retain it, and null comes back when the allocation fails.
#define BOLT_BTB_LOADER_CREATE(Class)              \
public:                                            \
    static Class* create() {                       \
        auto* loader = new (std::nothrow) Class(); \
        if (loader) loader->autorelease();         \
        return loader;                             \
    }                                              \
                                                   \
protected:                                         \
    Class() = default;

// Also the base of the colour, gradient and menu loaders. None of those overrides applyFlag, so a
// change to the names taken here changes all of them.
class LayerLoader : public NodeLoader {
    BOLT_BTB_LOADER_CREATE(LayerLoader)
    bolt::Node* createNode(bolt::Node* parent, BTBReader* reader) override;
    void applyFlag(bolt::Node* node, bolt::Node* parent, const std::string& name, bool value,
                   BTBReader* reader) override;
};

class LayerColorLoader : public LayerLoader {
    BOLT_BTB_LOADER_CREATE(LayerColorLoader)
    bolt::Node* createNode(bolt::Node* parent, BTBReader* reader) override;
    // A Color3B has no alpha channel, so this handler can set the colour but not the transparency.
    void applyColour(bolt::Node* node, bolt::Node* parent, const std::string& name,
                     const bolt::Color3B& value, BTBReader* reader) override;
    void applyByte(bolt::Node* node, bolt::Node* parent, const std::string& name, unsigned char value,
                   BTBReader* reader) override;
    void applyBlendFunction(bolt::Node* node, bolt::Node* parent, const std::string& name,
                            const bolt::BlendFunc& value, BTBReader* reader) override;
};

// Derives from LayerLoader, not from LayerColorLoader, so it declares colour, byte and blend
// handlers of its own. A change made to those of LayerColorLoader does not reach gradients.
class LayerGradientLoader : public LayerLoader {
    BOLT_BTB_LOADER_CREATE(LayerGradientLoader)
    bolt::Node* createNode(bolt::Node* parent, BTBReader* reader) override;
    // Called with one colour at a time; where a node has several, the name is what tells them
    // apart.
    void applyColour(bolt::Node* node, bolt::Node* parent, const std::string& name,
                     const bolt::Color3B& value, BTBReader* reader) override;
    void applyByte(bolt::Node* node, bolt::Node* parent, const std::string& name, unsigned char value,
                   BTBReader* reader) override;
    void applyBlendFunction(bolt::Node* node, bolt::Node* parent, const std::string& name,
                            const bolt::BlendFunc& value, BTBReader* reader) override;
    // The one layer loader with a point handler: for the other layer kinds a point goes straight
    // to NodeLoader.
    void applyPoint(bolt::Node* node, bolt::Node* parent, const std::string& name, const bolt::Vec2& value,
                    BTBReader* reader) override;
};

// Differs from LayerLoader in the node it makes and nothing else; its properties take the path of
// a plain layer's, first LayerLoader and then NodeLoader.
class MenuLoader : public LayerLoader {
    BOLT_BTB_LOADER_CREATE(MenuLoader)
    bolt::Node* createNode(bolt::Node* parent, BTBReader* reader) override;
};

// Makes no node of its own.
class MenuItemLoader : public NodeLoader {
    // createNode is left as NodeLoader has it, so a concrete menu item loader must override it to
    // get a node of its kind, as MenuItemImageLoader does.
    BOLT_BTB_LOADER_CREATE(MenuItemLoader)
    void applyMenuCallback(bolt::Node* node, bolt::Node* parent, const std::string& name,
                           MenuCallbackData* value, BTBReader* reader) override;
    void applyFlag(bolt::Node* node, bolt::Node* parent, const std::string& name, bool value,
                   BTBReader* reader) override;
};

// Adds the node and its images. Callbacks and flags stay with MenuItemLoader, so another kind of
// menu item can share them by deriving from that class.
class MenuItemImageLoader : public MenuItemLoader {
    BOLT_BTB_LOADER_CREATE(MenuItemImageLoader)
    bolt::Node* createNode(bolt::Node* parent, BTBReader* reader) override;
    // The frame arrives as an object, not as a file name, so finding it is not this handler's
    // work.
    void applySpriteFrame(bolt::Node* node, bolt::Node* parent, const std::string& name,
                          bolt::SpriteFrame* value, BTBReader* reader) override;
};

class SpriteLoader : public NodeLoader {
    BOLT_BTB_LOADER_CREATE(SpriteLoader)
    bolt::Node* createNode(bolt::Node* parent, BTBReader* reader) override;
    void applySpriteFrame(bolt::Node* node, bolt::Node* parent, const std::string& name,
                          bolt::SpriteFrame* value, BTBReader* reader) override;
    // Both axes come in one call, so the handler sees the whole state: flipX true with flipY false
    // is a mirror image left to right, and false for both is no flip.
    void applyFlip(bolt::Node* node, bolt::Node* parent, const std::string& name, bool flipX, bool flipY,
                   BTBReader* reader) override;
    void applyColour(bolt::Node* node, bolt::Node* parent, const std::string& name,
                     const bolt::Color3B& value, BTBReader* reader) override;
    void applyByte(bolt::Node* node, bolt::Node* parent, const std::string& name, unsigned char value,
                   BTBReader* reader) override;
    void applyBlendFunction(bolt::Node* node, bolt::Node* parent, const std::string& name,
                            const bolt::BlendFunc& value, BTBReader* reader) override;
};

// Derives from NodeLoader, not SpriteLoader, and has no applyFlip: a flip value for this kind goes
// to NodeLoader.
class Scale9SpriteLoader : public NodeLoader {
    BOLT_BTB_LOADER_CREATE(Scale9SpriteLoader)
    bolt::Node* createNode(bolt::Node* parent, BTBReader* reader) override;
    void applySpriteFrame(bolt::Node* node, bolt::Node* parent, const std::string& name,
                          bolt::SpriteFrame* value, BTBReader* reader) override;
    void applyColour(bolt::Node* node, bolt::Node* parent, const std::string& name,
                     const bolt::Color3B& value, BTBReader* reader) override;
    void applyByte(bolt::Node* node, bolt::Node* parent, const std::string& name, unsigned char value,
                   BTBReader* reader) override;
    void applyBlendFunction(bolt::Node* node, bolt::Node* parent, const std::string& name,
                            const bolt::BlendFunc& value, BTBReader* reader) override;
    void applySize(bolt::Node* node, bolt::Node* parent, const std::string& name, const bolt::Size& value,
                   BTBReader* reader) override;
    // Takes plain floats. A value that comes as a scaled float goes to applyScaledFloat, which
    // this class leaves to its base.
    void applyFloat(bolt::Node* node, bolt::Node* parent, const std::string& name, float value,
                    BTBReader* reader) override;
};

class LabelBMFontLoader : public NodeLoader {
    BOLT_BTB_LOADER_CREATE(LabelBMFontLoader)
    bolt::Node* createNode(bolt::Node* parent, BTBReader* reader) override;
    void applyColour(bolt::Node* node, bolt::Node* parent, const std::string& name,
                     const bolt::Color3B& value, BTBReader* reader) override;
    void applyByte(bolt::Node* node, bolt::Node* parent, const std::string& name, unsigned char value,
                   BTBReader* reader) override;
    void applyBlendFunction(bolt::Node* node, bolt::Node* parent, const std::string& name,
                            const bolt::BlendFunc& value, BTBReader* reader) override;
    // Has the same parameters as applyFontName, which LabelTTFLoader overrides instead. Putting
    // the code under the other name would still compile, but the font property would no longer
    // reach it.
    void applyBitmapFontFile(bolt::Node* node, bolt::Node* parent, const std::string& name,
                             const std::string& value, BTBReader* reader) override;
    void applyText(bolt::Node* node, bolt::Node* parent, const std::string& name, const std::string& value,
                   BTBReader* reader) override;
};

// Takes no plain float or plain integer itself: its numbers come through applyScaledFloat and
// applyLabelledInteger, and its font by name.
class LabelTTFLoader : public NodeLoader {
    BOLT_BTB_LOADER_CREATE(LabelTTFLoader)
    bolt::Node* createNode(bolt::Node* parent, BTBReader* reader) override;
    void applyColour(bolt::Node* node, bolt::Node* parent, const std::string& name,
                     const bolt::Color3B& value, BTBReader* reader) override;
    void applyByte(bolt::Node* node, bolt::Node* parent, const std::string& name, unsigned char value,
                   BTBReader* reader) override;
    void applyBlendFunction(bolt::Node* node, bolt::Node* parent, const std::string& name,
                            const bolt::BlendFunc& value, BTBReader* reader) override;
    // Both label loaders get their text here, while ControlButtonLoader gets strings through
    // applyString. The two handlers take the same parameters but are separate, so code for one is
    // not run for the other.
    void applyText(bolt::Node* node, bolt::Node* parent, const std::string& name, const std::string& value,
                   BTBReader* reader) override;
    void applyFontName(bolt::Node* node, bolt::Node* parent, const std::string& name,
                       const std::string& value, BTBReader* reader) override;
    void applyScaledFloat(bolt::Node* node, bolt::Node* parent, const std::string& name, float value,
                          BTBReader* reader) override;
    void applyLabelledInteger(bolt::Node* node, bolt::Node* parent, const std::string& name, int value,
                              BTBReader* reader) override;
    void applySize(bolt::Node* node, bolt::Node* parent, const std::string& name, const bolt::Size& value,
                   BTBReader* reader) override;
};

class ScrollViewLoader : public NodeLoader {
    BOLT_BTB_LOADER_CREATE(ScrollViewLoader)
    bolt::Node* createNode(bolt::Node* parent, BTBReader* reader) override;
    void applySize(bolt::Node* node, bolt::Node* parent, const std::string& name, const bolt::Size& value,
                   BTBReader* reader) override;
    void applyFlag(bolt::Node* node, bolt::Node* parent, const std::string& name, bool value,
                   BTBReader* reader) override;
    // The value is a node, not a path: the nested file has already been built when this runs.
    void applyNestedFile(bolt::Node* node, bolt::Node* parent, const std::string& name, bolt::Node* value,
                         BTBReader* reader) override;
    void applyFloat(bolt::Node* node, bolt::Node* parent, const std::string& name, float value,
                    BTBReader* reader) override;
    void applyLabelledInteger(bolt::Node* node, bolt::Node* parent, const std::string& name, int value,
                              BTBReader* reader) override;
};

// Handles a nested file and no other type of value, so the remaining properties of such a node are
// NodeLoader's to set.
class BTBFileLoader : public NodeLoader {
    BOLT_BTB_LOADER_CREATE(BTBFileLoader)
    bolt::Node* createNode(bolt::Node* parent, BTBReader* reader) override;
    void applyNestedFile(bolt::Node* node, bolt::Node* parent, const std::string& name, bolt::Node* value,
                         BTBReader* reader) override;
};

// Makes no node of its own.
class ControlLoader : public NodeLoader {
    BOLT_BTB_LOADER_CREATE(ControlLoader)
    void applyFlag(bolt::Node* node, bolt::Node* parent, const std::string& name, bool value,
                   BTBReader* reader) override;
    // Controls have a callback type of their own, ControlCallbackData, apart from the
    // MenuCallbackData of menu items, so the two families cannot share one handler.
    void applyControlCallback(bolt::Node* node, bolt::Node* parent, const std::string& name,
                              ControlCallbackData* value, BTBReader* reader) override;
};

class ControlButtonLoader : public ControlLoader {
    BOLT_BTB_LOADER_CREATE(ControlButtonLoader)
    bolt::Node* createNode(bolt::Node* parent, BTBReader* reader) override;
    // Overrides a handler that ControlLoader also overrides. Names not taken here must go on to
    // ControlLoader::applyFlag; passing them straight to NodeLoader would lose the flags that
    // controls have in common.
    void applyFlag(bolt::Node* node, bolt::Node* parent, const std::string& name, bool value,
                   BTBReader* reader) override;
    void applyString(bolt::Node* node, bolt::Node* parent, const std::string& name, const std::string& value,
                     BTBReader* reader) override;
    void applyFontName(bolt::Node* node, bolt::Node* parent, const std::string& name,
                       const std::string& value, BTBReader* reader) override;
    void applyScaledFloat(bolt::Node* node, bolt::Node* parent, const std::string& name, float value,
                          BTBReader* reader) override;
    void applyPoint(bolt::Node* node, bolt::Node* parent, const std::string& name, const bolt::Vec2& value,
                    BTBReader* reader) override;
    void applySize(bolt::Node* node, bolt::Node* parent, const std::string& name, const bolt::Size& value,
                   BTBReader* reader) override;
    // A button can have several frames, as it can several colours, strings or sizes; each call
    // brings one, and the name says where it belongs.
    void applySpriteFrame(bolt::Node* node, bolt::Node* parent, const std::string& name,
                          bolt::SpriteFrame* value, BTBReader* reader) override;
    void applyColour(bolt::Node* node, bolt::Node* parent, const std::string& name,
                     const bolt::Color3B& value, BTBReader* reader) override;
};

// Has the widest range of value types here, among them plain and labelled integers. Both are ints
// but come through different handlers, so a property must be handled in the one that matches its
// type in the file.
class ParticleSystemQuadLoader : public NodeLoader {
    BOLT_BTB_LOADER_CREATE(ParticleSystemQuadLoader)
    bolt::Node* createNode(bolt::Node* parent, BTBReader* reader) override;
    void applyLabelledInteger(bolt::Node* node, bolt::Node* parent, const std::string& name, int value,
                              BTBReader* reader) override;
    void applyPoint(bolt::Node* node, bolt::Node* parent, const std::string& name, const bolt::Vec2& value,
                    BTBReader* reader) override;
    void applyFloat(bolt::Node* node, bolt::Node* parent, const std::string& name, float value,
                    BTBReader* reader) override;
    void applyInteger(bolt::Node* node, bolt::Node* parent, const std::string& name, int value,
                      BTBReader* reader) override;
    // The number and its variance share one Vec2, unlike the colour form below, which has an
    // argument for each.
    void applyFloatWithVariance(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                const bolt::Vec2& value, BTBReader* reader) override;
    // The colour and its variance have the same type, so swapping them compiles without a warning;
    // keep the order in step with the base declaration.
    void applyColourWithVariance(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                 const bolt::Color4F& colour, const bolt::Color4F& variance,
                                 BTBReader* reader) override;
    void applyBlendFunction(bolt::Node* node, bolt::Node* parent, const std::string& name,
                            const bolt::BlendFunc& value, BTBReader* reader) override;
    // The value is a texture object, not a file name.
    void applyTexture(bolt::Node* node, bolt::Node* parent, const std::string& name, bolt::Texture2D* value,
                      BTBReader* reader) override;
};

// Not among the standard loaders: a program that builds screens with sliders registers it, e.g.
//     NodeLoaderLibrary::getInstance()->registerLoader("BTControlSlider", ControlSliderLoader::create());
// The slider starts with empty sprites; "backgroundSpriteFrame", "progressSpriteFrame" and
// "thumbSpriteFrame" give its images, "minimumValue", "maximumValue", "minimumAllowedValue",
// "maximumAllowedValue" and "value" (floats, in that order in the file) its range and value.
class ControlSliderLoader : public ControlLoader {
    // Declares no flag or callback handler, so ControlLoader's serve sliders as they are.
    BOLT_BTB_LOADER_CREATE(ControlSliderLoader)
    bolt::Node* createNode(bolt::Node* parent, BTBReader* reader) override;
    void applySpriteFrame(bolt::Node* node, bolt::Node* parent, const std::string& name,
                          bolt::SpriteFrame* value, BTBReader* reader) override;
    // The five numbers share this handler, one call each, told apart by name. With the file's
    // order kept, the four limits are set before "value" arrives.
    void applyFloat(bolt::Node* node, bolt::Node* parent, const std::string& name, float value,
                    BTBReader* reader) override;
};

#undef BOLT_BTB_LOADER_CREATE

}  // namespace builder
