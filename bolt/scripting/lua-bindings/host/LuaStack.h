#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>

#include "bolt/foundation/Ref.h"

extern "C" {
#include <lua.h>
}

namespace bolt {

class __Array;
class LuaScriptValue;

using LuaScriptValueMap = std::map<std::string, LuaScriptValue>;
using LuaScriptValueList = std::list<LuaScriptValue>;

// A tagged value that native code builds to hand structured data to a script in one push.
class LuaScriptValue {
public:
    enum Kind : int { kInteger = 0, kFloat = 1, kBoolean = 2, kString = 3, kMap = 4, kList = 5, kObject = 6 };

    LuaScriptValue() { _payload.intValue = 0; }
    LuaScriptValue(const LuaScriptValue& other);
    LuaScriptValue& operator=(const LuaScriptValue& other);
    ~LuaScriptValue();

    static LuaScriptValue fromInt(int value);
    static LuaScriptValue fromFloat(float value);
    static LuaScriptValue fromBoolean(bool value);
    static LuaScriptValue fromString(const char* text);
    static LuaScriptValue fromString(const std::string& text);
    static LuaScriptValue fromMap(const LuaScriptValueMap& map);
    static LuaScriptValue fromList(const LuaScriptValueList& list);
    static LuaScriptValue fromObject(Ref* object, const char* objectTypeName);

    int getKind() const { return _kind; }
    int intValue() const { return _payload.intValue; }
    float floatValue() const { return _payload.floatValue; }
    bool booleanValue() const { return _payload.booleanValue; }
    const std::string& stringValue() const { return *_payload.stringValue; }
    const LuaScriptValueMap& mapValue() const { return *_payload.mapValue; }
    const LuaScriptValueList& listValue() const { return *_payload.listValue; }
    Ref* objectValue() const { return _payload.objectValue; }
    const std::string& objectTypeName() const { return *_objectTypeName; }

private:
    void copyFrom(const LuaScriptValue& other);
    void reset();

    union {
        int intValue;
        float floatValue;
        bool booleanValue;
        std::string* stringValue;
        LuaScriptValueMap* mapValue;
        LuaScriptValueList* listValue;
        Ref* objectValue;
    } _payload;
    int _kind = kInteger;
    std::string* _objectTypeName = nullptr;
};

// Puts the interpreter's stack top back where it was when it goes out of scope. Every native
// call-out into scripts leaves the stack as it found it: a binding whose engine call makes an
// object call back synchronously still finds its own values (and results) afterwards.
class LuaStackFrame {
public:
    explicit LuaStackFrame(lua_State* L) : _state(L), _top(L ? lua_gettop(L) : 0) {}
    ~LuaStackFrame() {
        if (_state) lua_settop(_state, _top);
    }
    LuaStackFrame(const LuaStackFrame&) = delete;
    LuaStackFrame& operator=(const LuaStackFrame&) = delete;

private:
    lua_State* _state;
    int _top;
};

// The one Lua interpreter of the program and the only doorway through which native code runs
// script text and calls script functions.
class LuaStack : public Ref {
public:
    // Reads the results of callHandlerWithResults from the top of the stack and removes them.
    using ResultsCallback = std::function<void(lua_State*, int)>;

    // Prepared by init and autoreleased; null when the interpreter cannot be made.
    static LuaStack* create();

    ~LuaStack() override;

    bool init();
    lua_State* getLuaState() const { return _state; }
    // The stack that owns the interpreter, null for a state made elsewhere.
    static LuaStack* fromState(lua_State* state);
    // The main state of the interpreter a state belongs to: for a coroutine, the state of the stack
    // that owns its interpreter; the state itself for a main state or a state made elsewhere.
    static lua_State* mainStateOf(lua_State* state);

    // Sets the cipher from the application's configuration ("bolt.script.key" and
    // "bolt.script.signature"), falling back to the shipped game's key and signature.
    void setScriptCipherFromConfiguration();

    virtual void appendScriptSearchPath(const char* path);
    virtual void installPackageLoader(lua_CFunction loader);
    virtual int reloadModule(const char* moduleName);

    virtual void forgetScriptObject(Ref* object);
    // Empties the handles of an object that is not reference counted and is being destroyed.
    virtual void forgetPlainScriptObject(void* object);
    virtual void releaseScriptHandler(int handler);
    // -1 when the id holds no function; the function is left on the stack otherwise.
    virtual int duplicateScriptHandler(int handler);

    virtual int runString(const char* code);
    virtual int runScriptFile(const char* filename);
    // Runs a script file as runScriptFile does and tells how the file itself went: false, with the
    // message in *error, when it could not be read or compiled or raised an error of its own; true,
    // with what it answered in *result, when it ran to its end. What the functions it called logged
    // (an error a handler it set off raised and was caught, a binding's complaint) is not its error.
    bool runScriptFileChecked(const char* filename, int* result, std::string* error);
    virtual int callGlobalFunction(const char* functionName);

    virtual void clearStack();
    virtual void pushInteger(int value);
    virtual void pushFloat(float value);
    virtual void pushLong(long value);
    virtual void pushBoolean(bool value);
    virtual void pushString(const char* text);
    virtual void pushString(const char* text, int length);
    virtual void pushNil();
    virtual void pushRefObject(Ref* object, const char* typeName);
    virtual void pushScriptValue(const LuaScriptValue& value);
    virtual void pushScriptValueMap(const LuaScriptValueMap& map);
    virtual void pushScriptValueList(const LuaScriptValueList& list);
    virtual bool pushHandlerFunction(int handler);

    virtual int callFunctionOnTop(int numArgs);
    virtual int callHandler(int handler, int numArgs);
    // callHandler that also tells, in *failed, whether the call failed: the handler raised an error
    // (already reported) or the id holds no function.
    int callHandlerChecked(int handler, int numArgs, bool* failed);
    virtual int callHandlerCollectResults(int handler, int numArgs, int numResults, __Array* results);
    virtual int callHandlerWithResults(int handler, int numArgs, int numResults,
                                       const ResultsCallback& callback);

    // False when no protected call is running; otherwise raises a script error and does not return.
    virtual bool reportScriptAssert(const char* message);

    virtual void setScriptCipher(const unsigned char* key, int keyLength, const unsigned char* signature,
                                 int signatureLength);
    virtual void clearScriptCipher();

    // Compiles a script file's bytes (plain, or enciphered behind the signature) under the chunk
    // name: 0 with the chunk on top, else the load error code with the message on top.
    int loadChunk(lua_State* state, const char* bytes, int length, const char* chunkName);
    // The script function "LuaLoadChunksFromZIP".
    static int loadChunksFromZip(lua_State* state);

    bool isCipherEnabled() const { return _cipherEnabled; }
    const unsigned char* cipherKey() const { return _cipherKey; }
    int cipherKeyLength() const { return _cipherKeyLength; }
    const unsigned char* signature() const { return _signature; }
    int signatureLength() const { return _signatureLength; }
    // How many protected calls into scripts are running. Atomic: a signal handler reads it (see
    // LuaEngine::interruptScripts).
    int callDepth() const { return _callDepth.load(); }

    // Scripts stopped by a termination request (LuaEngine::interruptScripts): until they are let
    // run again, every call into scripts made through this stack returns 0 at once without running
    // anything, so the frame that was interrupted reaches its end and the run can end. The calls
    // that were already running when the request came end one after another with errors that all
    // stem from it: only the first is reported. Atomic: set from a signal handler.
    void setScriptsStopped(bool stopped);
    bool scriptsStopped() const { return _scriptsStopped.load(); }
    // Whether the error being reported is the first since the scripts were stopped (true once).
    bool firstErrorSinceStop() { return !_stopReported.exchange(true); }

protected:
    LuaStack() = default;

private:
    // Calls the handler with the numArgs values on top under "__G__TRACKBACK__" and leaves its
    // numResults results above *base; false (stack back at *base) without a function or on error.
    bool callHandlerKeepingResults(int handler, int numArgs, int numResults, int* base);
    // The function below its numArgs arguments, in a protected call: its first result as a number
    // (0 when there is none or it fails). On failure *error, when given, gets the error message.
    int callOnTop(int numArgs, bool* failed, std::string* error);
    int runFile(const char* filename, bool* failed, std::string* error);
    // While scripts are stopped: removes the function and its numArgs arguments, and true.
    bool refuseWhileStopped(int numArgs);

    lua_State* _state = nullptr;
    std::atomic<int32_t> _callDepth{0};
    std::atomic<bool> _scriptsStopped{false};
    std::atomic<bool> _stopReported{false};
    bool _cipherEnabled = false;
    unsigned char* _cipherKey = nullptr;
    int32_t _cipherKeyLength = 0;
    unsigned char* _signature = nullptr;
    int32_t _signatureLength = 0;
};

}  // namespace bolt
