#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "bolt/foundation/Clonable.h"
#include "bolt/foundation/Ref.h"

namespace bolt {

class DataVisitor;

// Engine objects by string or by integer key, kept in insertion order. The dictionary holds one
// reference on every object it stores. One dictionary uses one kind of key: the first insertion
// fixes it for good, and calls with the other kind are refused (setting) or find nothing.
class __Dictionary : public Ref, public Clonable {
public:
    enum class KeyKind : int { NONE = 0, STRING = 1, INT = 2 };

    static __Dictionary* create();
    // Removes every element, releasing the objects.
    ~__Dictionary() override;

    // Replacing another object moves the key to the end of the insertion order; setting the object
    // the key already holds changes nothing. Null objects are refused.
    void setObject(Ref* object, const std::string& key);
    void setObjectForIntKey(Ref* object, intptr_t key);

    // The stored object, not retained; null when absent.
    Ref* objectForKey(const std::string& key) const;
    Ref* objectForIntKey(intptr_t key) const;

    void removeObjectForKey(const std::string& key);
    void removeObjectForIntKey(intptr_t key);
    // In insertion order. The key kind stays.
    void removeAllObjects();

    unsigned int count() const { return static_cast<unsigned int>(_elements.size()); }
    KeyKind getKeyKind() const { return _keyKind; }
    // The keys in insertion order (empty when the dictionary uses the other kind).
    std::vector<std::string> allKeys() const;
    std::vector<intptr_t> allIntKeys() const;

    virtual void dispatchToVisitor(DataVisitor& visitor) const;
    // Same key kind; holds clones of the objects that are Clonable and skips the others.
    __Dictionary* clone() const override;

protected:
    __Dictionary() = default;

private:
    struct Element {
        std::string stringKey;  // the whole key, however long
        intptr_t intKey;
        Ref* object;
    };
    using ElementList = std::list<Element>;

    bool adoptKeyKind(KeyKind kind, const char* operation);
    void setElement(Ref* object, const std::string& stringKey, intptr_t intKey);
    ElementList::iterator find(const std::string& stringKey, intptr_t intKey);
    void removeElement(ElementList::iterator element);

    KeyKind _keyKind = KeyKind::NONE;
    ElementList _elements;  // insertion order
    std::unordered_map<std::string, ElementList::iterator> _byString;
    std::unordered_map<intptr_t, ElementList::iterator> _byInt;
};

}  // namespace bolt
