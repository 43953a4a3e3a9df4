#pragma once

#include "bolt/foundation/Ref.h"

namespace bolt {

// Boxed script results for native code that collects them in an __Array.
class __Bool : public Ref {
public:
    explicit __Bool(bool value) : _value(value) {}
    // Autoreleased.
    static __Bool* create(bool value);
    bool getValue() const { return _value; }

private:
    bool _value;
};

class __Double : public Ref {
public:
    explicit __Double(double value) : _value(value) {}
    // Autoreleased.
    static __Double* create(double value);
    double getValue() const { return _value; }

private:
    double _value;
};

// A 32-bit signed integer setting, such as those the layer input functions keep.
class __Integer : public Ref {
public:
    explicit __Integer(int value) : _value(value) {}
    // Autoreleased.
    static __Integer* create(int value);
    int getValue() const { return _value; }

private:
    int _value;
};

}  // namespace bolt
