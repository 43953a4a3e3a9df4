#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "sim/NativeValue.h"

namespace sim {

// Our stand-in for the platform's run-time lookup of classes and selectors by name. Native service
// classes register their class methods here, each under a selector with its type codes; scripts can
// call these, and nothing else, by name (through the script host's bridge).
//
//     auto manager = sim::NativeClasses::registerClass("SDKGameManager");
//     manager->addMethod("getDeviceModel", [] { return std::string("iPhone10,3"); });    // returns "@"
//     manager->addMethod("getIsMute", [] { return muteFlag; });                          // returns "i"
//     manager->addMethod("gpLogin:", [](const sim::NativeValue& args) {                  // returns "v"
//         loginCallbackId = args["callback"].intValue();  // a script function's bridge id, 0 if none
//     });
//
// Scripts pass at most one argument, a dictionary built from their table (numbers, booleans, texts
// and function ids); a method that takes a sim::NativeValue or a sim::NativeDictionary receives it.
// Arguments of the wrong kind raise NSInvalidArgumentException rather than reaching the method.
//
// A selector takes one argument per colon. The type codes follow the platform's encoding: "v" no
// result, "@" object, "c" char (the platform's BOOL, so C++ bool), "i" int, "I" unsigned, "q" long
// long, "Q" unsigned long long, "f" float, "d" double.

// What a native method raises. Any other exception thrown by a method is reported the same way, with
// its what() as the description.
class NativeException : public std::exception {
public:
    NativeException(std::string name, std::string reason);
    const std::string& name() const { return _name; }
    const std::string& reason() const { return _reason; }
    // The description, as "%@" shows an exception: its reason.
    const char* what() const noexcept override { return _reason.c_str(); }

    static constexpr const char* kInvalidArgument = "NSInvalidArgumentException";

private:
    std::string _name;
    std::string _reason;
};

// A method's type codes: the return type, then one code per argument.
struct NativeSignature {
    std::string returnType = "v";
    std::vector<std::string> argumentTypes;

    // Bytes of the return value; 0 for a method that returns nothing.
    size_t returnLength() const;
};

// Runs a method with its arguments. For a scalar return type it answers a number; for "v", nil.
using NativeInvoker = std::function<NativeValue(const std::vector<NativeValue>& arguments)>;

struct NativeMethod {
    std::string selector;
    NativeSignature signature;
    NativeInvoker invoker;

    // Runs the method. Never throws: a raised exception answers false with its description.
    bool invoke(const std::vector<NativeValue>& arguments, NativeValue* result,
                std::string* exceptionDescription) const;
};

// Whether a selector can be made from the name: letters, digits, '_' and ':', not starting with a
// digit or a colon. An empty name makes none.
bool isValidSelectorName(const std::string& name);
// One argument per colon.
size_t selectorArgumentCount(const std::string& selector);

namespace native_detail {

[[noreturn]] void throwArgumentMismatch(const char* expected, const NativeValue& given);

template <typename T, typename Enable = void>
struct TypeCode;

template <>
struct TypeCode<void> {
    static const char* code() { return "v"; }
};

// Scalars: only numbers convert; the platform would hand the object's address bits to the method.
template <typename T>
struct ScalarTypeCode {
    static T from(const NativeValue& value) {
        if (!value.isNumber()) throwArgumentMismatch("a number", value);
        if (std::is_floating_point<T>::value) return static_cast<T>(value.doubleValue());
        if (std::is_unsigned<T>::value) return static_cast<T>(value.unsignedLongLongValue());
        return static_cast<T>(value.longLongValue());
    }
};

template <>
struct TypeCode<bool> {
    static const char* code() { return "c"; }
    static bool from(const NativeValue& value) {
        if (!value.isNumber()) throwArgumentMismatch("a number", value);
        return value.boolValue();
    }
    static NativeValue to(bool value) { return NativeValue::fromChar(value ? 1 : 0); }
};
template <>
struct TypeCode<char> : ScalarTypeCode<char> {
    static const char* code() { return "c"; }
    static NativeValue to(char value) { return NativeValue::fromChar(static_cast<signed char>(value)); }
};
template <>
struct TypeCode<signed char> : ScalarTypeCode<signed char> {
    static const char* code() { return "c"; }
    static NativeValue to(signed char value) { return NativeValue::fromChar(value); }
};
template <>
struct TypeCode<int> : ScalarTypeCode<int> {
    static const char* code() { return "i"; }
    static NativeValue to(int value) { return NativeValue::fromInt(value); }
};
template <>
struct TypeCode<unsigned int> : ScalarTypeCode<unsigned int> {
    static const char* code() { return "I"; }
    static NativeValue to(unsigned int value) { return NativeValue::fromUnsignedInt(value); }
};
template <typename T>
struct TypeCode<T, std::enable_if_t<(std::is_same<T, long>::value || std::is_same<T, long long>::value)>>
    : ScalarTypeCode<T> {
    static const char* code() { return "q"; }
    static NativeValue to(T value) { return NativeValue::fromLongLong(value); }
};
template <typename T>
struct TypeCode<T, std::enable_if_t<(std::is_same<T, unsigned long>::value ||
                                     std::is_same<T, unsigned long long>::value)>> : ScalarTypeCode<T> {
    static const char* code() { return "Q"; }
    static NativeValue to(T value) { return NativeValue::fromUnsignedLongLong(value); }
};
template <>
struct TypeCode<float> : ScalarTypeCode<float> {
    static const char* code() { return "f"; }
    static NativeValue to(float value) { return NativeValue::fromFloat(value); }
};
template <>
struct TypeCode<double> : ScalarTypeCode<double> {
    static const char* code() { return "d"; }
    static NativeValue to(double value) { return NativeValue::fromDouble(value); }
};

// Objects: nil stands for an empty text or container, as messages to nil answer nothing.
template <>
struct TypeCode<NativeValue> {
    static const char* code() { return "@"; }
    static NativeValue from(const NativeValue& value) { return value; }
    static NativeValue to(NativeValue value) { return value; }
};
template <>
struct TypeCode<std::string> {
    static const char* code() { return "@"; }
    static std::string from(const NativeValue& value) {
        if (!value.isString() && !value.isNil()) throwArgumentMismatch("a string", value);
        return value.stringValue();
    }
    static NativeValue to(std::string value) { return NativeValue::fromString(std::move(value)); }
};
template <>
struct TypeCode<NativeDictionary> {
    static const char* code() { return "@"; }
    static NativeDictionary from(const NativeValue& value) {
        if (!value.isDictionary() && !value.isNil()) throwArgumentMismatch("a dictionary", value);
        return value.dictionary();
    }
    static NativeValue to(NativeDictionary value) { return NativeValue::fromDictionary(std::move(value)); }
};
template <>
struct TypeCode<NativeArray> {
    static const char* code() { return "@"; }
    static NativeArray from(const NativeValue& value) {
        if (!value.isArray() && !value.isNil()) throwArgumentMismatch("an array", value);
        return value.array();
    }
    static NativeValue to(NativeArray value) { return NativeValue::fromArray(std::move(value)); }
};

template <typename F>
struct FunctionTraits : FunctionTraits<decltype(&F::operator())> {};
template <typename R, typename... A>
struct FunctionTraits<R (*)(A...)> {
    using Return = R;
    using Arguments = std::tuple<std::decay_t<A>...>;
};
template <typename R, typename C, typename... A>
struct FunctionTraits<R (C::*)(A...) const> : FunctionTraits<R (*)(A...)> {};
template <typename R, typename C, typename... A>
struct FunctionTraits<R (C::*)(A...)> : FunctionTraits<R (*)(A...)> {};

template <typename Return, typename Arguments>
struct Binder;

template <typename Return, typename... A>
struct Binder<Return, std::tuple<A...>> {
    static NativeSignature signature() {
        return NativeSignature{TypeCode<Return>::code(), {TypeCode<A>::code()...}};
    }

    template <typename F>
    static NativeInvoker invoker(F function) {
        return [function](const std::vector<NativeValue>& arguments) mutable -> NativeValue {
            if (arguments.size() != sizeof...(A)) {
                throw NativeException(NativeException::kInvalidArgument,
                                      "wrong number of arguments: " + std::to_string(arguments.size()) +
                                          ", was expecting " + std::to_string(sizeof...(A)));
            }
            return call(function, arguments, std::index_sequence_for<A...>{});
        };
    }

private:
    template <typename F, size_t... I>
    static NativeValue call(F& function, const std::vector<NativeValue>& arguments,
                            std::index_sequence<I...>) {
        if constexpr (std::is_void<Return>::value) {
            function(TypeCode<A>::from(arguments[I])...);
            return NativeValue();
        } else {
            return TypeCode<std::decay_t<Return>>::to(function(TypeCode<A>::from(arguments[I])...));
        }
    }
};

}  // namespace native_detail

// One native class: its name and its class methods by selector.
class NativeClass {
public:
    explicit NativeClass(std::string name) : _name(std::move(name)) {}
    NativeClass(const NativeClass&) = delete;
    NativeClass& operator=(const NativeClass&) = delete;

    const std::string& name() const { return _name; }

    // Adds (or replaces) a method with explicit type codes. False, with nothing changed, when the
    // selector is not a valid name, its colons do not match the argument codes, or there is no invoker.
    bool addMethod(const std::string& selector, NativeSignature signature, NativeInvoker invoker);

    // Adds a method whose type codes come from the function's C++ types (see the list at the top).
    template <typename F>
    bool addMethod(const std::string& selector, F function) {
        using Traits = native_detail::FunctionTraits<std::decay_t<F>>;
        using Binder =
            native_detail::Binder<std::decay_t<typename Traits::Return>, typename Traits::Arguments>;
        return addMethod(selector, Binder::signature(), Binder::invoker(std::move(function)));
    }

    bool removeMethod(const std::string& selector);

    // The method, with its signature, for the selector; null when the class has none.
    std::shared_ptr<const NativeMethod> methodForSelector(const std::string& selector) const;
    std::vector<std::string> selectors() const;

private:
    const std::string _name;
    mutable std::mutex _mutex;
    std::map<std::string, std::shared_ptr<const NativeMethod>> _methods;
};

// The process-wide table of native classes by name. Safe from any thread.
class NativeClasses {
public:
    // The class of that name, made and registered on first use.
    static std::shared_ptr<NativeClass> registerClass(const std::string& name);
    // Null when no class has that name.
    static std::shared_ptr<NativeClass> classNamed(const std::string& name);
    // False when there was none. Holders of the class keep it until they let go.
    static bool unregisterClass(const std::string& name);
    static std::vector<std::string> classNames();
};

}  // namespace sim
