#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace bolt {

class Ref;

// Maps a class name to a way of creating that class, so that data files can name the classes to
// instantiate. Classes register through a static TypeInfo before main; script-defined classes
// register a callable at run time. Main thread only.
class ObjectFactory {
public:
    using Instance = Ref* (*)();
    using InstanceFunc = std::function<Ref*()>;

    struct TypeInfo {
        TypeInfo();
        // Registers itself with the factory: this is how classes register at static initialisation.
        TypeInfo(const std::string& className, Instance creationFunction);
        TypeInfo(const TypeInfo& other);
        TypeInfo& operator=(const TypeInfo& other);
        ~TypeInfo();

        std::string className;
        Instance creationFunction = nullptr;
        InstanceFunc creationCallable;
    };

    // Made on first use, possibly during static initialisation; lives until the program ends.
    static ObjectFactory* getInstance();

    // The first registration of a name wins; later ones leave it unchanged.
    void registerType(const TypeInfo& t);

    // Creates through the function when one is registered, else through the callable; null (and a
    // warning naming it) for a name nobody registered. The factory neither retains nor autoreleases.
    Ref* createObject(const std::string& name);

    // Whether the name is registered. A reader that can say more than the factory about an unknown
    // name (the file, the line, the node) asks first and warns in its own words, once.
    bool isRegistered(const std::string& name) const { return _typeMap.count(name) != 0; }

    virtual ~ObjectFactory();

private:
    ObjectFactory();
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    std::unordered_map<std::string, TypeInfo> _typeMap;
};

}  // namespace bolt
