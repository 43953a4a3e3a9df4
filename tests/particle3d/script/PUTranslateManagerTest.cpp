#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "bolt/particle3d/script/PUTranslateManager.h"
#include "tests/particle3d/support/puscriptSupport.h"

namespace bolt {
namespace {

// Records the object nodes handed to it.
class RecordingTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler*, PUAbstractNode* node) override { translated.push_back(node); }
    std::vector<PUAbstractNode*> translated;
};

// Puts a recording stand-in in every family whose translator can be replaced, and gives the
// previous translators back afterwards (the manager is process-wide).
class PUTranslateManagerTest : public ::testing::Test {
protected:
    // SetUp and TearDown both walk this list, so a family named here is replaced and restored
    // together. The system family is absent because setTranslator hands a replacement for it
    // straight back.
    static constexpr PUTranslateManager::Family kReplaceable[] = {
        PUTranslateManager::TechniqueFamily,    PUTranslateManager::RendererFamily,
        PUTranslateManager::EmitterFamily,      PUTranslateManager::AffectorFamily,
        PUTranslateManager::EventHandlerFamily, PUTranslateManager::ObserverFamily,
        PUTranslateManager::BehaviourFamily};

    void SetUp() override {
        for (auto family : kReplaceable) {
            auto standIn = std::make_unique<RecordingTranslator>();
            // The raw pointer is taken before the move, which leaves standIn null. The manager
            // then owns the recorder and this map only observes it.
            standIns[family] = standIn.get();
            saved[family] = manager->setTranslator(family, std::move(standIn));
        }
    }
    void TearDown() override {
        for (auto family : kReplaceable) manager->setTranslator(family, std::move(saved[family]));
    }

    // Every object of the tree by its name.
    static void collect(const PUAbstractNodeList& nodes, std::map<std::string, PUAbstractNode*>& objects) {
        for (const auto& node : nodes) {
            if (node->type != PUAbstractNode::Object) continue;
            auto* object = static_cast<PUObjectAbstractNode*>(node.get());
            // A later object with the same name replaces an earlier one, whatever its depth, so a
            // script needs distinct names, such as h1, h2 and h3 for its three handlers.
            objects[object->name] = object;
            collect(object->children, objects);
        }
    }

    PUTranslateManager* manager = PUTranslateManager::getInstance();
    std::map<PUTranslateManager::Family, RecordingTranslator*> standIns;
    std::map<PUTranslateManager::Family, std::unique_ptr<PUScriptTranslator>> saved;
};

TEST_F(PUTranslateManagerTest, ObjectsAreRoutedByClassAndParentClass) {
    const auto script = puscript_test::compile(R"(
technique top {
}
system s {
    technique t {
        emitter e {
        }
        renderer r {
        }
        affector a {
        }
        behaviour b {
        }
        handler h1 {
        }
        observer o {
            handler h2 {
            }
        }
        alias al {
            handler h3 {
            }
            emitter e2 {
            }
        }
        system inner {
        }
        widget w {
        }
    }
    emitter stray {
    }
    p 1
}
material m {
}
)");
    std::map<std::string, PUAbstractNode*> objects;
    collect(script.nodes, objects);
    // at() throws on a name that was not collected, so a misspelt name fails the test instead of
    // passing as one of the expected nulls.
    auto translatorOf = [&](const char* name) { return manager->findTranslator(objects.at(name)); };
    auto standIn = [&](PUTranslateManager::Family family) { return standIns.at(family); };

    EXPECT_EQ(translatorOf("top"), nullptr);
    EXPECT_EQ(translatorOf("t"), standIn(PUTranslateManager::TechniqueFamily));
    EXPECT_EQ(translatorOf("e"), standIn(PUTranslateManager::EmitterFamily));
    EXPECT_EQ(translatorOf("r"), standIn(PUTranslateManager::RendererFamily));
    EXPECT_EQ(translatorOf("a"), standIn(PUTranslateManager::AffectorFamily));
    EXPECT_EQ(translatorOf("b"), standIn(PUTranslateManager::BehaviourFamily));
    // A handler directly in a technique finds nothing, but the same class is routed inside an
    // observer (h2) or an alias (h3).
    EXPECT_EQ(translatorOf("h1"), nullptr);
    EXPECT_EQ(translatorOf("o"), standIn(PUTranslateManager::ObserverFamily));
    EXPECT_EQ(translatorOf("h2"), standIn(PUTranslateManager::EventHandlerFamily));
    EXPECT_EQ(translatorOf("h3"), standIn(PUTranslateManager::EventHandlerFamily));
    // An alias also counts as a parent for emitters, unlike a system, where stray finds no
    // translator.
    EXPECT_EQ(translatorOf("e2"), standIn(PUTranslateManager::EmitterFamily));
    EXPECT_EQ(translatorOf("al"), nullptr);
    EXPECT_EQ(translatorOf("w"), nullptr);
    EXPECT_EQ(translatorOf("stray"), nullptr);
    EXPECT_EQ(translatorOf("s"), manager->getTranslator(PUTranslateManager::SystemFamily));
    EXPECT_EQ(translatorOf("inner"), manager->getTranslator(PUTranslateManager::SystemFamily));
    EXPECT_EQ(translatorOf("m"), manager->getTranslator(PUTranslateManager::MaterialFamily));
    // Without this check the comparisons for s and inner would also hold if both sides were null.
    EXPECT_NE(manager->getTranslator(PUTranslateManager::SystemFamily), nullptr);
    EXPECT_TRUE(manager->getTranslator(PUTranslateManager::SystemFamily)->isSystemTranslator());

    // Properties and atoms are never translated.
    const auto& system = static_cast<const PUObjectAbstractNode&>(*objects.at("s"));
    // The last child of s is the property "p 1", so that line has to stay at the end of the
    // system's block.
    PUAbstractNode* property = system.children.back().get();
    ASSERT_EQ(property->type, PUAbstractNode::Property);
    EXPECT_EQ(manager->findTranslator(property), nullptr);
    EXPECT_EQ(manager->findTranslator(static_cast<PUPropertyAbstractNode*>(property)->values[0].get()), nullptr);
}

TEST_F(PUTranslateManagerTest, NestedObjectsSkipAbstractAndUnknownOnes) {
    auto script = puscript_test::compile("system s {\n technique t1 {\n }\n widget w {\n }\n technique t2 {\n }\n}");
    auto& system = static_cast<PUObjectAbstractNode&>(*script.nodes[0]);
    // The children are t1, w and t2 in script order. Index 2 flags t2 as abstract and w has a
    // class without a translator, so t1 alone is recorded.
    static_cast<PUObjectAbstractNode&>(*system.children[2]).isAbstract = true;
    for (auto& child : system.children) PUScriptTranslator::translateNestedObject(nullptr, child.get());
    EXPECT_EQ(standIns.at(PUTranslateManager::TechniqueFamily)->translated,
              std::vector<PUAbstractNode*>{system.children[0].get()});
}

TEST_F(PUTranslateManagerTest, TheSystemAndMaterialTranslatorsStay) {
    PUScriptTranslator* system = manager->getTranslator(PUTranslateManager::SystemFamily);
    // TearDown would not undo a swap of this family, so the test relies on the refusal to leave
    // the manager unchanged for later tests.
    auto refused = manager->setTranslator(PUTranslateManager::SystemFamily, std::make_unique<RecordingTranslator>());
    EXPECT_NE(refused, nullptr);  // handed back, not installed
    EXPECT_EQ(manager->getTranslator(PUTranslateManager::SystemFamily), system);
}

}  // namespace
}  // namespace bolt
