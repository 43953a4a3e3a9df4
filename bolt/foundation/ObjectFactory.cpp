/*
 * Turns class names into new objects through one process-wide hash map of TypeInfo records.
 * Constructing a TypeInfo from a name and a function copies the record into the map; createObject
 * later finds that copy by name and calls its function or, failing that, its callable.
 */
#include "bolt/foundation/ObjectFactory.h"

#include "bolt/foundation/Log.h"

namespace bolt {

ObjectFactory::TypeInfo::TypeInfo() = default;

ObjectFactory::TypeInfo::TypeInfo(const std::string& name, Instance function)
    : className(name), creationFunction(function) {
    // The map keeps its own copy, so the class stays registered after this record is destroyed.
    // The factory is made on demand here, so the order in which static records are initialised
    // does not matter.
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TypeInfo::TypeInfo(const TypeInfo& other) = default;

ObjectFactory::TypeInfo& ObjectFactory::TypeInfo::operator=(const TypeInfo& other) = default;

ObjectFactory::TypeInfo::~TypeInfo() {
    className.clear();
    creationFunction = nullptr;
    creationCallable = nullptr;
}

ObjectFactory::ObjectFactory() {
    _typeMap.max_load_factor(1.0f);
}

ObjectFactory::~ObjectFactory() = default;

ObjectFactory* ObjectFactory::getInstance() {
    // Deliberately never deleted: static TypeInfos of other files may outlive any static here.
    static ObjectFactory* instance = new ObjectFactory();
    return instance;
}

void ObjectFactory::registerType(const TypeInfo& t) {
    // try_emplace builds nothing when the key is already present, which is what keeps the earlier
    // record.
    _typeMap.try_emplace(t.className, t);
}

Ref* ObjectFactory::createObject(const std::string& name) {
    // A plain lookup: an unknown name must not take the slot a later registration needs.
    auto it = _typeMap.find(name);
    if (it == _typeMap.end()) {
        BOLT_LOG_WARN("ObjectFactory: no class registered under the name \"%s\"", name.c_str());
        return nullptr;
    }
    const TypeInfo& info = it->second;
    if (info.creationFunction) return info.creationFunction();
    if (info.creationCallable) return info.creationCallable();
    BOLT_LOG_WARN("ObjectFactory: \"%s\" is registered without a way to create it", name.c_str());
    return nullptr;
}

}  // namespace bolt
