#pragma once

#include <cstdint>

namespace bolt {

class Ref;

// The script engine lives in a higher layer; reference-counted objects learn of it only through
// this narrow interface, which the script-engine registry installs with the engine.
class ScriptObjectObserver {
public:
    virtual ~ScriptObjectObserver() = default;
    // 0 none, 1 Lua, 2 an engine that hears of every object's destruction.
    virtual int getScriptKind() = 0;
    // The object is being destroyed; the engine drops its script-side references to it.
    virtual void forgetScriptObject(Ref* object) = 0;
    // An object that is not reference counted but that scripts are handed (a singleton such as the
    // file utilities) is being destroyed: the engine empties every script handle to that address,
    // as it does for a dying Ref.
    virtual void forgetPlainScriptObject(void* object) {}
};

// Called by the destructor of every object that is not reference counted and that scripts can
// hold and destroy (the singletons they reach through getInstance and destroy through
// destroyInstance or end): a script's handle then dies with the object instead of pointing at freed
// memory. Nothing happens while no script engine is installed.
void forgetScriptHandles(void* object);

// Root of every engine object shared by pointer. This is an alternative to smart pointers: the
// count starts at 1, `release` deletes at 0, and `autorelease` defers one release to the end of
// the current frame so that `create` functions can hand out objects nobody owns yet.
class Ref {
public:
    void retain();
    void release();
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    unsigned int _ID;  // from a process-wide counter; the first object ever made has id 1
    int _luaID = 0;    // script handle; 0 while no script object is attached

    // Installed by the script-engine registry; null when no engine is installed.
    static void setScriptObjectObserver(ScriptObjectObserver* observer);
    static ScriptObjectObserver* getScriptObjectObserver();

protected:
    Ref();

public:
    virtual ~Ref();

private:
    friend class WeakRefBase;
    // 31 bits of count and one that says a WeakRef watches the object, so that the many objects
    // nobody watches stay their size and pay one test when they die.
    unsigned int _referenceCount : 31;
    unsigned int _watched : 1;
};

// Unary callbacks on Refs keep the signature of the engine's selectors.
typedef void (Ref::*SEL_SCHEDULE)(float);

}  // namespace bolt
