#pragma once

// The extension layer's script hooks that the generated "bt" extension classes cannot take by
// themselves: the control event handlers ("bt.Control":"registerControlEventHandler" and
// "unregisterControlEventHandler"), the single-package updater's script delegate
// ("bt.AssetsManager":"setDelegate") and the manifest updater's listener creator
// ("bt.EventListenerAssetsManagerEx":"create"). Classes the engine does not have yet get nothing.

#include "bolt/foundation/Ref.h"
#include "bolt/network/update/AssetsManager.h"

struct lua_State;

// The single-package updater's delegate for scripts: it forwards progress (handler kind 31, with
// the percent), success (kind 32, no arguments) and error (kind 33, with the error code) to the
// script functions registered for it. It lives as the updater's user object.
class LuaAssetsManagerDelegateProtocol : public bolt::Ref,
                                         public bolt::extension::AssetsManagerDelegateProtocol {
public:
    LuaAssetsManagerDelegateProtocol() = default;
    // Drops the script functions registered for it: a later adapter at the same address must not
    // inherit them.
    ~LuaAssetsManagerDelegateProtocol() override;

    void onUpdateProgress(int percent) override;
    void onUpdateSuccess() override;
    void onUpdateError(int errorCode) override;

private:
    void forward(int kind, int* value);
};

// The hand-written extension functions, set into the registered classes. Returns 0.
int lua_bolt_open_extension_manual(lua_State* L);

// The extension layer's module opener, run once at launch (sixth of the engine modules): the
// generated extension classes, then the hand-written additions. Returns 1.
int lua_bolt_open_extension_module(lua_State* L);
