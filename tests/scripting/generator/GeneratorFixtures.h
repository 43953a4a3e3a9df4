#pragma once

// Small classes that the binding generator's own tests bind through test module lists (one per
// wrapper style), so the generator's rules are checked on classes made for them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefMap.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {
namespace gen_fixture {

// The bytes of a text as far as a length says.
inline int byteSum(const char* bytes, long long length) {
    int sum = 0;
    for (long long i = 0; i < length; ++i) sum += static_cast<unsigned char>(bytes[i]);
    return sum;
}

class Counter : public Ref {
public:
    Counter() = default;
    static Counter* create(int start = 0) {
        auto* counter = new Counter();
        counter->_value = start;
        counter->autorelease();
        return counter;
    }
    static int twice(int value) { return value * 2; }

    // Overloads of one count: chosen by the conversion that succeeds.
    void add(int amount) { _value += amount; }
    void add(const std::string& digits) { _value += static_cast<int>(digits.size()) * 100; }
    virtual int get() const { return _value; }
    // Defaulted arguments.
    void scale(float factor, int times = 1) {
        for (int i = 0; i < times; ++i) _value = static_cast<int>(static_cast<float>(_value) * factor);
    }
    std::string label() const { return "counter " + std::to_string(_value); }
    Counter* self() { return this; }
    Vec2 asPoint() const { return Vec2(static_cast<float>(_value), 1.0f); }
    // Takes null: the nil-argument file says so.
    bool absorb(Counter* other) {
        if (!other) return false;
        _value += other->get();
        return true;
    }
    // Takes null, as its default says.
    bool absorbIfAny(Counter* other = nullptr) { return absorb(other); }
    // Reads through its argument: nil is refused.
    int valueOf(Counter* other) { return other->get(); }
    // An argument with no script form: the operation is left out.
    void setOpaque(void* pointer) { _opaque = pointer; }
    // The same, virtual: an override of it has no wrapper of the base to reach it either.
    virtual bool takeOpaque(void* pointer) { return pointer != nullptr; }
    // A C variadic (a script-given format, a missing terminator): left out.
    void logFormatted(const char* format, ...) {}
    // Enumerations with a gap and a negative first value: only lowest..highest comes in.
    enum class Shade : int8_t { Dark = -2, Plain = 0, Light = 5 };
    void setShade(Shade shade) { _shade = shade; }
    int shade() const { return static_cast<int>(_shade); }
    // String views come in and go out as strings.
    std::string_view echoView(std::string_view text) {
        _text.assign(text.data(), text.size());
        return _text;
    }
    // A text and its length, read as far as the length says, as native code trusts them.
    int sumBytes(const char* data, int length) const { return byteSum(data, length); }
    int sumFileBytes(const char* filedata, std::size_t filesize) const {
        return byteSum(filedata, static_cast<long long>(filesize));
    }
    // A number about what the text names, not its length.
    int fontScore(const char* fontName, int fontSize) const { return fontName[0] == '\0' ? 0 : fontSize; }

protected:
    int _value = 0;
    void* _opaque = nullptr;
    Shade _shade = Shade::Plain;
    std::string _text;
};

// A subclass created natively and handed out as its base.
class Tally : public Counter {
public:
    static Counter* createAsBase() {
        auto* tally = new Tally();
        tally->autorelease();
        return tally;
    }
    int get() const override { return _value + 1000; }
    bool takeOpaque(void* pointer) override { return pointer == nullptr; }
    int marks() const { return 7; }
};

// Not reference counted, registered without a base.
class Registry {
public:
    static Registry* instance() {
        static Registry registry;
        return &registry;
    }
    int size() const { return 3; }
};

// Containers and variants as arguments and results, a map read through a non-const reference,
// operations bound under the object's lock, and one left out with the module list's reason.
class Shelf : public Ref {
public:
    static Shelf* create() {
        auto* shelf = new Shelf();
        shelf->autorelease();
        return shelf;
    }
    void setWeights(const std::vector<float>& weights) { _weights = weights; }
    const std::vector<float>& weights() const { return _weights; }
    std::vector<int> counts() const { return {1, 2}; }
    // The empty value for a name it lacks.
    Value property(const std::string& name) const { return name == "level" ? Value(3) : Value(); }
    bool configure(std::map<std::string, std::string>& conf) {
        _conf = conf;
        return !conf.empty();
    }
    std::string configured(const std::string& key) const {
        const auto found = _conf.find(key);
        return found == _conf.end() ? std::string() : found->second;
    }
    void put(const std::string& name, Counter* counter) { _named.insert(name, counter); }
    const Map<std::string, Counter*>& named() const { return _named; }

    // The lock the module list names for isHeld: held from before the call until the result is
    // converted.
    class Held {
    public:
        explicit Held(const Shelf* shelf) : _shelf(shelf) { ++_shelf->_held; }
        ~Held() { --_shelf->_held; }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        const Shelf* _shelf;
    };
    Held lock() const { return Held(this); }
    bool isHeld() const { return _held > 0; }
    bool isHeldToo() const { return _held > 0; }
    void internalStep() {}

private:
    std::vector<float> _weights;
    std::map<std::string, std::string> _conf;
    Map<std::string, Counter*> _named;
    mutable int _held = 0;
};

class Keeper;

// Not reference counted: a part of a keeper, which lives as long as the keeper (the module list
// names the keeper its owner), as a physics world lives as long as its scene.
class Part {
public:
    explicit Part(Keeper* keeper) : _keeper(keeper) {}
    virtual ~Part() { forgetScriptHandles(this); }
    Keeper* keeper() const { return _keeper; }
    // The keepers alive when it runs, read through the part.
    int aliveAt(const Vec2&) const;

private:
    const Part* _self = this;
    Keeper* _keeper;
};

// Takes its base's owners.
class Piece : public Part {
public:
    using Part::Part;
    int pieceAliveAt(const Vec2& at) const { return aliveAt(at); }
};

// Counts the keepers alive, so that a test sees one freed in the middle of a call; a call made with
// a point table runs the table's metamethods (script code) while its arguments are converted.
class Keeper : public Ref {
public:
    static inline int alive = 0;
    static Keeper* create() {
        auto* keeper = new Keeper();
        keeper->autorelease();
        return keeper;
    }
    static int count() { return alive; }
    Keeper() { ++alive; }
    ~Keeper() override { --alive; }

    // Const: the keepers alive when it runs, read through the receiver.
    int aliveAt(const Vec2&) const { return _self->alive; }
    // An object argument converted before a table argument.
    int aliveWith(Keeper* other, const Vec2&) const { return other->_self->alive; }
    static int aliveWithBoth(Keeper* other, const Vec2&) { return other->_self->alive; }
    // A text converted before a table argument; counts the calls that got through.
    int lengthWith(const std::string& text, const Vec2&) {
        ++_calls;
        return static_cast<int>(text.size());
    }
    int calls() const { return _calls; }
    Part* part() { return &_piece; }

private:
    const Keeper* _self = this;
    int _calls = 0;
    Piece _piece{this};
};

inline int Part::aliveAt(const Vec2&) const {
    return _self->_keeper != nullptr ? Keeper::alive : -1;
}

// Reference counted but registered without a base, as the plug-ins are, and kept by a table of its
// own that scripts can empty (as the plug-in manager unloads a plug-in): the functions written by
// hand for the class, or for a class below it, hold their receiver as the generated ones do.
class Loner : public Ref {
public:
    static inline int alive = 0;
    static Loner* keep(bool child);
    static void drop() {
        if (kept) std::exchange(kept, nullptr)->release();
    }
    static int count() { return alive; }
    ~Loner() override { --alive; }

protected:
    Loner() { ++alive; }

private:
    static inline Loner* kept = nullptr;
};

class LonerChild : public Loner {};

inline Loner* Loner::keep(bool child) {
    drop();
    kept = child ? new LonerChild() : new Loner();
    return kept;
}

// Bound by the silent test module.
class Quiet : public Ref {
public:
    Quiet() = default;
    int echo(int value) const { return value; }
};

// Bound by the unchecked test module.
class Loose : public Ref {
public:
    Loose() = default;
    static Loose* create() {
        auto* loose = new Loose();
        loose->autorelease();
        return loose;
    }
    int sum(int a, int b) const { return a + b; }
    std::string greet(const std::string& name) const { return "hi " + name; }
    int sumBytes(const char* data, int length) const { return byteSum(data, length); }
};

}  // namespace gen_fixture
}  // namespace bolt
