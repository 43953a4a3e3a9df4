#include <gtest/gtest.h>

#include <string>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/foundation/Ref.h"

namespace bolt {
namespace object_factory_test {

// Each product remembers which way it was made, so a test can tell the creation paths apart.
class Product : public Ref {
public:
    explicit Product(std::string origin) : origin(std::move(origin)) {}
    std::string origin;
};

Ref* makeByFunctionA() {
    return new Product("function A");
}
Ref* makeByFunctionB() {
    return new Product("function B");
}

// Registered during static initialisation, as the readers and widgets register themselves.
ObjectFactory::TypeInfo staticallyRegistered("ObjectFactoryTestStatic", &makeByFunctionA);

// Creates through the factory and tells which way the object was made ("" for null).
std::string originOf(const std::string& name) {
    Ref* made = ObjectFactory::getInstance()->createObject(name);
    if (!made) return "";
    auto* product = dynamic_cast<Product*>(made);
    std::string origin = product ? product->origin : "<not a product>";
    made->release();
    return origin;
}

ObjectFactory::TypeInfo withCallable(const std::string& name, const std::string& origin) {
    ObjectFactory::TypeInfo t;
    t.className = name;
    t.creationCallable = [origin]() -> Ref* { return new Product(origin); };
    return t;
}

TEST(ObjectFactoryTest, StaticRegistrationIsThereBeforeMain) {
    EXPECT_EQ(originOf("ObjectFactoryTestStatic"), "function A");
}

TEST(ObjectFactoryTest, CreationPathsAndFirstRegistrationWins) {
    auto* factory = ObjectFactory::getInstance();

    factory->registerType(withCallable("ObjectFactoryTestCallable", "callable"));

    ObjectFactory::TypeInfo both = withCallable("ObjectFactoryTestBoth", "callable");
    both.creationFunction = &makeByFunctionB;
    factory->registerType(both);

    ObjectFactory::TypeInfo twice("ObjectFactoryTestTwice", &makeByFunctionA);
    ObjectFactory::TypeInfo again("ObjectFactoryTestTwice", &makeByFunctionB);
    factory->registerType(withCallable("ObjectFactoryTestTwice", "callable"));
    factory->registerType(withCallable("ObjectFactoryTestStatic", "callable"));

    struct Case {
        const char* name;
        const char* origin;
    };
    const Case cases[] = {
        {"ObjectFactoryTestCallable", "callable"},
        {"ObjectFactoryTestBoth", "function B"},  // the function is preferred over the callable
        {"ObjectFactoryTestTwice", "function A"},
        {"ObjectFactoryTestStatic", "function A"},
    };
    for (const auto& c : cases) EXPECT_EQ(originOf(c.name), c.origin) << c.name;
}

// An unknown name is a warning (a data file's mistake); asking whether it is registered says
// nothing and, like the creation, leaves the name free for a later registration.
TEST(ObjectFactoryTest, UnknownNameGivesNullAndDoesNotBlockLaterRegistration) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    LogCapture log;
    EXPECT_FALSE(factory->isRegistered("ObjectFactoryTestLate"));
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(factory->createObject("ObjectFactoryTestLate"), nullptr);
    EXPECT_EQ(log.text(),
              "warning: ObjectFactory: no class registered under the name \"ObjectFactoryTestLate\"\n");
    EXPECT_FALSE(factory->isRegistered("ObjectFactoryTestLate"));

    // A script-defined reader may register after a file already named it.
    factory->registerType(withCallable("ObjectFactoryTestLate", "callable"));
    EXPECT_TRUE(factory->isRegistered("ObjectFactoryTestLate"));
    EXPECT_EQ(originOf("ObjectFactoryTestLate"), "callable");
}

TEST(ObjectFactoryTest, EntryWithoutCreatorGivesNull) {
    ObjectFactory::TypeInfo bare;
    bare.className = "ObjectFactoryTestBare";
    ObjectFactory::getInstance()->registerType(bare);
    LogCapture log;
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("ObjectFactoryTestBare"), nullptr);
    EXPECT_TRUE(log.contains("ObjectFactoryTestBare"));
}

}  // namespace object_factory_test
}  // namespace bolt
