#pragma once

// The builder-file area of the script bindings: the proxy class "bt.BTBProxy" through which scripts
// make readers, read files, name the script type of a node and bind script functions to menu items
// and controls, "load" of "bt.BTBReader" (one to three arguments) and
// "setCallFuncForLuaCallbackNamed" of "bt.BTBAnimationManager".

#include <string>

#include "bolt/scene/layers/Layer.h"

struct lua_State;

namespace bolt {
class Node;
}
namespace builder {
class BTBReader;
}

// A layer that stands in for the owner of the files scripts load.
class BTBProxy : public bolt::Layer {
public:
    static BTBProxy* create();
    ~BTBProxy() override = default;

    // A new reader over the shared node-loader library, autoreleased.
    builder::BTBReader* createBTBReader();
    // Null for an empty name or no reader; the proxy is the owner when setOwner is true.
    bolt::Node* readBTBFromFile(const std::string& fileName, builder::BTBReader* reader, bool setOwner);
    // The script type a node is pushed under ("No Support" for none of the builder's kinds), or
    // null for a null node.
    const char* getNodeTypeName(bolt::Node* node);
    // Binds the handler to a menu item's activation (kind 1) or to each set bit i of the control
    // events of a control (kind 7 + i); any other node is left alone.
    void setCallback(bolt::Node* node, int handler, int controlEvents);

protected:
    BTBProxy() = default;
};

// The hand-written builder functions, set into the registered classes. Returns 0.
int lua_bolt_open_builder_manual(lua_State* L);

// The builder-file module opener, run once at launch (third of the engine modules): the generated
// builder classes, then the hand-written additions. Returns 1.
int lua_bolt_open_builder_module(lua_State* L);
