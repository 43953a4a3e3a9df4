/*
 * Declares the interface through which the nodes of a builder file are made and filled. loadNode
 * supplies the node and starts it with no custom properties; parseProperties then pairs a read
 * call, which takes a value off the reader, with an apply call, which receives that value and the
 * property name. Because both halves are virtual, a subclass can change how a value is decoded
 * without touching how it is used. Custom properties live in the loader, not in the node, so they
 * have to be fetched before the same loader starts another node.
 */
#pragma once

// The base of the node loaders: for one class name of a builder file it creates the node and
// turns the node's property records into calls on it. Reading a value and applying it are separate
// virtual operations, one pair per property type, so a loader for a particular node class
// overrides only the handlers of the names its class knows and hands every other name down.

#include <string>

#include "bolt/editor-support/builder/BTBTypes.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/renderer/BlendFunc.h"

namespace bolt {
// Only pointers to these four appear below, so declarations are enough; code that calls into them
// needs their headers.
class Animation;
class Node;
class SpriteFrame;
class Texture2D;
}  // namespace bolt

namespace builder {

// One reader is passed through every call and carries the cursor, so a read override that takes
// too few or too many bytes shifts all values after it.
class BTBReader;

// Both fields start null, so a fresh record names no handler until it is filled in. Because target
// is held without a reference, whoever stores the pair depends on another owner keeping that
// object alive.
struct MenuCallbackData {
    MenuAction action = nullptr;
    bolt::Ref* target = nullptr;  // not retained
};

// The same pair with an event value beside it, 0 until set. Deleting a record leaves the reference
// count of target unchanged.
struct ControlCallbackData {
    ControlAction action = nullptr;
    bolt::Ref* target = nullptr;  // not retained
    int controlEvents = 0;
};

// Reference counted through Ref, which lets a library hold one loader per class name and use it
// for every node of that class. State left in a loader is therefore seen by the next node it
// loads.
class NodeLoader : public bolt::Ref {
public:
    // Static, so it cannot be overridden: a subclass without its own create would inherit this one
    // and hand out a plain base loader.
    static NodeLoader* create();
    ~NodeLoader() override = default;

    // createNode, then the custom properties are emptied.
    virtual bolt::Node* loadNode(bolt::Node* parent, BTBReader* reader);
    // Reads the node's property records; false when the record is malformed (the cursor has
    // failed), after which nothing more of the file can be read.
    virtual bool parseProperties(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    // Gives the live map, not a copy. With two nodes of one class in a row, the second loadNode
    // empties what the first one left, so copy the map if it has to last.
    virtual bolt::ValueMap& getCustomProperties() { return _customProperties; }

protected:
    NodeLoader() = default;

    // The hook for making another node type. Overriding this and not loadNode keeps the emptying
    // of the custom properties, which a replaced loadNode would have to do itself.
    virtual bolt::Node* createNode(bolt::Node* parent, BTBReader* reader);

    // Property readers: each moves the cursor past the value whether or not it is applied.
    virtual bolt::Vec2 readPosition(bolt::Node* node, bolt::Node* parent, BTBReader* reader,
                                    const std::string& name);
    // Takes no property name, unlike readPosition, so an override cannot decode differently for
    // one property; such a choice has to wait for the apply call.
    virtual bolt::Vec2 readPoint(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    virtual bolt::Vec2 readLockedPoint(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    virtual bolt::Size readSize(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    virtual bolt::Vec2 readLockedScale(bolt::Node* node, bolt::Node* parent, BTBReader* reader,
                                       const std::string& name);
    virtual float readFloat(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    virtual float readDegrees(bolt::Node* node, bolt::Node* parent, BTBReader* reader,
                              const std::string& name);
    virtual float readScaledFloat(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    virtual int readInteger(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    virtual int readLabelledInteger(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    // Packs two numbers into one Vec2: a value of 5 with a variance of 2 comes back as (5, 2).
    virtual bolt::Vec2 readFloatWithVariance(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    virtual bool readFlag(bolt::Node* node, bolt::Node* parent, BTBReader* reader, const std::string& name);
    virtual bolt::SpriteFrame* readSpriteFrame(bolt::Node* node, bolt::Node* parent, BTBReader* reader,
                                               const std::string& name);
    virtual bolt::Animation* readAnimation(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    virtual bolt::Texture2D* readTexture(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    virtual unsigned char readByte(bolt::Node* node, bolt::Node* parent, BTBReader* reader,
                                   const std::string& name);
    virtual bolt::Color3B readColour(bolt::Node* node, bolt::Node* parent, BTBReader* reader,
                                     const std::string& name);
    // Two colours do not fit one return value, so they go out through pointers to the caller's
    // variables. An override has to set both, or the handler sees whatever was there before.
    virtual void readColourWithVariance(bolt::Node* node, bolt::Node* parent, BTBReader* reader,
                                        bolt::Color4F* colour, bolt::Color4F* variance);
    virtual void readFlip(bolt::Node* node, bolt::Node* parent, BTBReader* reader, bool* flipX, bool* flipY);
    virtual bolt::BlendFunc readBlendFunction(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    // The four string readers differ by property type, not by C++ type, and each has its own
    // handler. They return copies, so the text stays valid after the cursor moves on.
    virtual std::string readBitmapFontFile(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    virtual std::string readString(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    virtual std::string readText(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    virtual std::string readFontName(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    // The two callback readers answer a record the caller frees, or null.
    virtual MenuCallbackData* readMenuCallback(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    // Null has to be checked before the fields are used. Freeing the record does not release
    // target.
    virtual ControlCallbackData* readControlCallback(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    virtual bolt::Node* readNestedFile(bolt::Node* node, bolt::Node* parent, BTBReader* reader);
    // Also two numbers in a Vec2, but meant for applyFloatPair, where y is a second value and not
    // a variance.
    virtual bolt::Vec2 readFloatPair(bolt::Node* node, bolt::Node* parent, BTBReader* reader);

    // Property handlers; the base knows what every node has (the rest logs or becomes custom).
    virtual void applyPosition(bolt::Node* node, bolt::Node* parent, const std::string& name,
                               const bolt::Vec2& value, BTBReader* reader);
    // The value has already been read when a handler runs, so a handler that read from the reader
    // again would eat into the next record.
    virtual void applyPoint(bolt::Node* node, bolt::Node* parent, const std::string& name,
                            const bolt::Vec2& value, BTBReader* reader);
    virtual void applyLockedPoint(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                  const bolt::Vec2& value, BTBReader* reader);
    // An override compares the name with those it knows and calls the base version for the rest;
    // without that call the properties common to every node are lost.
    virtual void applySize(bolt::Node* node, bolt::Node* parent, const std::string& name,
                           const bolt::Size& value, BTBReader* reader);
    virtual void applyLockedScale(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                  const bolt::Vec2& value, BTBReader* reader);
    virtual void applyFloat(bolt::Node* node, bolt::Node* parent, const std::string& name, float value,
                            BTBReader* reader);
    virtual void applyDegrees(bolt::Node* node, bolt::Node* parent, const std::string& name, float value,
                              BTBReader* reader);
    virtual void applyScaledFloat(bolt::Node* node, bolt::Node* parent, const std::string& name, float value,
                                  BTBReader* reader);
    virtual void applyInteger(bolt::Node* node, bolt::Node* parent, const std::string& name, int value,
                              BTBReader* reader);
    // Names are matched within one property type: a name handled in applyInteger is not recognised
    // here unless this handler tests for it too.
    virtual void applyLabelledInteger(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                      int value, BTBReader* reader);
    // value.x is the value, value.y the variance.
    virtual void applyFloatWithVariance(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                        const bolt::Vec2& value, BTBReader* reader);
    virtual void applyFloatPair(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                const bolt::Vec2& value, BTBReader* reader);
    virtual void applyFlag(bolt::Node* node, bolt::Node* parent, const std::string& name, bool value,
                           BTBReader* reader);
    virtual void applySpriteFrame(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                  bolt::SpriteFrame* value, BTBReader* reader);
    virtual void applyAnimation(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                bolt::Animation* value, BTBReader* reader);
    virtual void applyTexture(bolt::Node* node, bolt::Node* parent, const std::string& name,
                              bolt::Texture2D* value, BTBReader* reader);
    virtual void applyByte(bolt::Node* node, bolt::Node* parent, const std::string& name, unsigned char value,
                           BTBReader* reader);
    virtual void applyColour(bolt::Node* node, bolt::Node* parent, const std::string& name,
                             const bolt::Color3B& value, BTBReader* reader);
    virtual void applyColourWithVariance(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                         const bolt::Color4F& colour, const bolt::Color4F& variance,
                                         BTBReader* reader);
    virtual void applyFlip(bolt::Node* node, bolt::Node* parent, const std::string& name, bool flipX,
                           bool flipY, BTBReader* reader);
    virtual void applyBlendFunction(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                    const bolt::BlendFunc& value, BTBReader* reader);
    virtual void applyBitmapFontFile(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                     const std::string& value, BTBReader* reader);
    virtual void applyString(bolt::Node* node, bolt::Node* parent, const std::string& name,
                             const std::string& value, BTBReader* reader);
    virtual void applyText(bolt::Node* node, bolt::Node* parent, const std::string& name,
                           const std::string& value, BTBReader* reader);
    virtual void applyFontName(bolt::Node* node, bolt::Node* parent, const std::string& name,
                               const std::string& value, BTBReader* reader);
    // The record is only lent for the call. Copy action and target out of it; keeping the pointer
    // would leave it dangling, and deleting it here would free it twice.
    virtual void applyMenuCallback(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                   MenuCallbackData* value, BTBReader* reader);
    virtual void applyControlCallback(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                      ControlCallbackData* value, BTBReader* reader);
    // Here value is itself a node, the one read for this property, while node is still the one
    // whose properties are being filled in.
    virtual void applyNestedFile(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                 bolt::Node* value, BTBReader* reader);

    // "Unexpected property: '<name>'!"
    static void unexpectedProperty(const std::string& name);

    // Refilled for each node by the handlers and shared with callers through getCustomProperties.
    bolt::ValueMap _customProperties;
};

}  // namespace builder
