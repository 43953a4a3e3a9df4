/*
 * Stores objects in a linked list that keeps insertion order, with two hash maps of list iterators
 * for lookup, one per kind of key. The maps can hold iterators because a list keeps them valid
 * while other elements come and go. Setters first settle the key kind and then go through
 * setElement; removal and replacement both go through removeElement, so the list, the map and the
 * object's reference count change together. The key kind decides which map is used, so it must be
 * set before an element is added.
 */
#include "bolt/foundation/legacy/LegacyDictionary.h"

#include <iterator>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/legacy/DataVisitor.h"

namespace bolt {
namespace legacy_dictionary_detail {

// Words for the refusal message. By the time adoptKeyKind logs, a kind has been fixed, so the
// message names the one in use.
const char* keyKindName(__Dictionary::KeyKind kind) {
    switch (kind) {
        case __Dictionary::KeyKind::STRING:
            return "string";
        case __Dictionary::KeyKind::INT:
            return "integer";
        default:
            return "no";
    }
}

}  // namespace legacy_dictionary_detail

__Dictionary* __Dictionary::create() {
    auto* result = new (std::nothrow) __Dictionary();
    if (result) result->autorelease();
    return result;
}

// The elements hold plain pointers, so destroying the list alone would not give back the
// dictionary's references.
__Dictionary::~__Dictionary() {
    removeAllObjects();
}

// The first insertion sets the kind and later ones must match it. After a setObject call,
// setObjectForIntKey is logged and refused, even if every element has been removed since.
bool __Dictionary::adoptKeyKind(KeyKind kind, const char* operation) {
    if (_keyKind == KeyKind::NONE) _keyKind = kind;
    if (_keyKind == kind) return true;
    printLog("__Dictionary::%s: refused, the dictionary uses %s keys", operation,
             legacy_dictionary_detail::keyKindName(_keyKind));
    return false;
}

void __Dictionary::setObject(Ref* object, const std::string& key) {
    // Tested before the key kind is adopted, so a refused null leaves a new dictionary free to
    // take either kind.
    if (!object) {
        printLog("__Dictionary::setObject: refused a null object for key \"%s\"", key.c_str());
        return;
    }
    if (adoptKeyKind(KeyKind::STRING, "setObject")) setElement(object, key, 0);
}

void __Dictionary::setObjectForIntKey(Ref* object, intptr_t key) {
    if (!object) {
        printLog("__Dictionary::setObjectForIntKey: refused a null object for key %lld",
                 static_cast<long long>(key));
        return;
    }
    if (adoptKeyKind(KeyKind::INT, "setObjectForIntKey")) setElement(object, std::string(), key);
}

// Expects a non-null object and a key kind already fixed. The key of the other kind is only a
// filler (0 or empty text): it is stored in the element but not used for lookup.
void __Dictionary::setElement(Ref* object, const std::string& stringKey, intptr_t intKey) {
    Ref* replaced = nullptr;
    const auto existing = find(stringKey, intKey);
    if (existing != _elements.end()) {
        if (existing->object == object) return;
        // The old object must outlive its removal even when we hold its last reference: its
        // destructor may reach back into this dictionary only after the new element is in place.
        replaced = existing->object;
        // If the dictionary holds the only reference, the count goes from 1 to 2 here, back to 1
        // in removeElement, and to 0 at the final release.
        replaced->retain();
        removeElement(existing);
    }
    object->retain();
    _elements.push_back(Element{stringKey, intKey, object});
    // The element just appended is the last one, so the step back from the end yields the iterator
    // that the map stores.
    const auto added = std::prev(_elements.end());
    if (_keyKind == KeyKind::STRING)
        _byString[stringKey] = added;
    else
        _byInt[intKey] = added;
    // By now both the list and the map know the new element, so a destructor that looks up this
    // key finds the new object.
    if (replaced) replaced->release();
}

// Gives the end of the list for an absent key, and also while no key kind is fixed. Callers must
// compare with that end before using the result.
__Dictionary::ElementList::iterator __Dictionary::find(const std::string& stringKey, intptr_t intKey) {
    if (_keyKind == KeyKind::STRING) {
        const auto found = _byString.find(stringKey);
        if (found != _byString.end()) return found->second;
    } else if (_keyKind == KeyKind::INT) {
        const auto found = _byInt.find(intKey);
        if (found != _byInt.end()) return found->second;
    }
    return _elements.end();
}

// Unlinks the element before releasing its object, so a destructor that uses the dictionary
// never meets the dying element.
void __Dictionary::removeElement(ElementList::iterator element) {
    // The pointer is copied out because erasing the list node destroys the element. The map entry
    // goes before the node, since its key is read from the element.
    Ref* object = element->object;
    if (_keyKind == KeyKind::STRING)
        _byString.erase(element->stringKey);
    else
        _byInt.erase(element->intKey);
    _elements.erase(element);
    object->release();
}

Ref* __Dictionary::objectForKey(const std::string& key) const {
    if (_keyKind != KeyKind::STRING) return nullptr;
    // Searches the map directly because find is not const.
    const auto found = _byString.find(key);
    return found == _byString.end() ? nullptr : found->second->object;
}

Ref* __Dictionary::objectForIntKey(intptr_t key) const {
    if (_keyKind != KeyKind::INT) return nullptr;
    const auto found = _byInt.find(key);
    return found == _byInt.end() ? nullptr : found->second->object;
}

void __Dictionary::removeObjectForKey(const std::string& key) {
    if (_keyKind != KeyKind::STRING) return;
    const auto found = find(key, 0);
    if (found != _elements.end()) removeElement(found);
}

void __Dictionary::removeObjectForIntKey(intptr_t key) {
    if (_keyKind != KeyKind::INT) return;
    const auto found = find(std::string(), key);
    if (found != _elements.end()) removeElement(found);
}

// Takes the first element afresh on each pass: releasing an object may run a destructor that
// changes this list, and an iterator kept across that call could be dead.
void __Dictionary::removeAllObjects() {
    while (!_elements.empty()) removeElement(_elements.begin());
}

std::vector<std::string> __Dictionary::allKeys() const {
    std::vector<std::string> keys;
    if (_keyKind != KeyKind::STRING) return keys;
    keys.reserve(_elements.size());
    // The keys are copied, so a caller can remove objects while walking the result.
    for (const Element& element : _elements) keys.push_back(element.stringKey);
    return keys;
}

std::vector<intptr_t> __Dictionary::allIntKeys() const {
    std::vector<intptr_t> keys;
    if (_keyKind != KeyKind::INT) return keys;
    keys.reserve(_elements.size());
    for (const Element& element : _elements) keys.push_back(element.intKey);
    return keys;
}

void __Dictionary::dispatchToVisitor(DataVisitor& visitor) const {
    visitor.visitDictionary(this);
}

__Dictionary* __Dictionary::clone() const {
    __Dictionary* copy = create();
    if (!copy) return nullptr;
    // Set before the loop because setElement, called here without adoptKeyKind, chooses the map by
    // it. The copy keeps the kind even if no element could be cloned.
    copy->_keyKind = _keyKind;
    for (const Element& element : _elements) {
        auto* original = dynamic_cast<Clonable*>(element.object);
        if (!original) continue;
        Ref* cloned = dynamic_cast<Ref*>(original->clone());
        if (cloned) copy->setElement(cloned, element.stringKey, element.intKey);
    }
    return copy;
}

}  // namespace bolt
