#pragma once

// What the loader tests share: binary layout files written by the tests from a small tree
// description, probe readers registered under names of their own (so they never stand in for the
// real readers), a layout that serves as handler root, and the widget fixture (bundle folder,
// sprite-frame cache, a GL view that takes injected taps, a running scene).

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/layout/loader/WidgetCallBackHandlerProtocol.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/editor-support/layout/readers/WidgetReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/scroll/ListView.h"
#include "bolt/ui/scroll/PageView.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace loader_test {

// The click callables every new handler layout starts with (handlers built by a layout file are
// made before a test could give them any).
inline std::map<std::string, ui::Widget::ClickCallback>& defaultHandlerClicks() {
    static std::map<std::string, ui::Widget::ClickCallback> clicks;
    return clicks;
}

// A layout that serves as handler root: it knows the callables it was given, by kind and name, and
// remembers every name it was asked for.
class HandlerLayout : public ui::Layout, public studio::WidgetCallBackHandlerProtocol {
public:
    static HandlerLayout* create() {
        auto* layout = new (std::nothrow) HandlerLayout();
        if (layout && layout->init()) {
            layout->clicks = defaultHandlerClicks();
            layout->autorelease();
            return layout;
        }
        delete layout;
        return nullptr;
    }

    ui::Widget::ClickCallback clickCallbackNamed(const std::string& name) override {
        asked += "click:" + name + " ";
        auto found = clicks.find(name);
        return found == clicks.end() ? ui::Widget::ClickCallback() : found->second;
    }
    ui::Widget::TouchEventCallback touchCallbackNamed(const std::string& name) override {
        asked += "touch:" + name + " ";
        auto found = touches.find(name);
        return found == touches.end() ? ui::Widget::TouchEventCallback() : found->second;
    }
    ui::Widget::EventCallback eventCallbackNamed(const std::string& name) override {
        asked += "event:" + name + " ";
        auto found = events.find(name);
        return found == events.end() ? ui::Widget::EventCallback() : found->second;
    }

    std::map<std::string, ui::Widget::ClickCallback> clicks;
    std::map<std::string, ui::Widget::TouchEventCallback> touches;
    std::map<std::string, ui::Widget::EventCallback> events;
    std::string asked;
};

// What a probe reader makes.
enum class ProbeKind { Node, Widget, Layout, PageView, ListView, Sprite, Handler };

// Everything the probe readers did, in order: "verified"/"refused" for each options table they
// checked, "create:<name>" for each node they made.
inline std::string& probeJournal() {
    static std::string journal;
    return journal;
}

// A node reader whose options table is a SlbProjectNodeOptions used only for its field 0 (the
// common options, whose name and callback names the node takes), like every per-class table.
template <ProbeKind Kind>
class ProbeReader : public Ref, public studio::NodeReaderProtocol {
public:
    static Ref* createInstance() {
        static ProbeReader* instance = new ProbeReader();
        return instance;
    }

    // The element's common options (callback names included), as field 0 of the table.
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override {
        const auto common = studio::WidgetReader::buildCommonOptions(element, builder, true);
        return flatbuffers::Offset<flatbuffers::Table>(
            studio::CreateSlbProjectNodeOptions(*builder, common).o);
    }
    void setPropsWithOptions(Node*, const flatbuffers::Table*) override {}
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override {
        const bool good = studio::verifyOptionsAs<studio::SlbProjectNodeOptions>(verifier, options);
        probeJournal() += good ? "verified " : "refused ";
        return good;
    }
    Node* createNodeWithOptions(const flatbuffers::Table* options) override {
        Node* node = make();
        std::string name = "-";
        const auto* common =
            options ? studio::optionsAs<studio::SlbProjectNodeOptions>(options)->nodeOptions() : nullptr;
        if (options != nullptr) name = common && common->name() ? common->name()->str() : "";
        // As the widget readers do: a widget keeps the callback names of its options.
        auto* widget = dynamic_cast<ui::Widget*>(node);
        if (widget != nullptr && common != nullptr && common->callBackName() != nullptr)
            widget->setCallbackName(common->callBackName()->str());
        if (widget != nullptr && common != nullptr && common->callBackType() != nullptr)
            widget->setCallbackType(common->callBackType()->str());
        probeJournal() += "create:" + name + " ";
        node->setName(name);
        return node;
    }

private:
    static Node* make() {
        switch (Kind) {
            case ProbeKind::Node:
                return Node::create();
            case ProbeKind::Widget:
                return widget_test::ProbeWidget::create();
            case ProbeKind::Layout:
                return ui::Layout::create();
            case ProbeKind::PageView:
                return ui::PageView::create();
            case ProbeKind::ListView:
                return ui::ListView::create();
            case ProbeKind::Sprite:
                return Sprite::create();
            case ProbeKind::Handler:
                return HandlerLayout::create();
        }
        return nullptr;
    }
};

// The probe classes of the test files, and the readers they are built by.
inline void registerProbeReaders() {
    static const bool registered = [] {
        ObjectFactory* factory = ObjectFactory::getInstance();
        const auto add = [factory](const char* name, ObjectFactory::Instance create) {
            ObjectFactory::TypeInfo info;
            info.className = name;
            info.creationFunction = create;
            factory->registerType(info);
        };
        add("ProbeNodeReader", &ProbeReader<ProbeKind::Node>::createInstance);
        add("ProbeWidgetReader", &ProbeReader<ProbeKind::Widget>::createInstance);
        add("ProbeLayoutReader", &ProbeReader<ProbeKind::Layout>::createInstance);
        add("ProbePageViewReader", &ProbeReader<ProbeKind::PageView>::createInstance);
        add("ProbeListViewReader", &ProbeReader<ProbeKind::ListView>::createInstance);
        add("ProbeSpriteReader", &ProbeReader<ProbeKind::Sprite>::createInstance);
        add("ProbeHandlerReader", &ProbeReader<ProbeKind::Handler>::createInstance);
        return true;
    }();
    (void)registered;
}

// One node of a layout file to write.
struct TreeSpec {
    std::string className;
    std::string name;
    std::vector<TreeSpec> children;
    std::string customClassName;
    std::string customProperty;
    std::string callbackName;
    std::string callbackType;
    bool withoutOptions = false;
    // The options table is the common options table itself, as for the editor class "Node".
    bool commonOptionsOnly = false;
    // Writes the options table of a real reader around the common options (instead of the probes'
    // table).
    using TableWriter = flatbuffers::uoffset_t (*)(flatbuffers::FlatBufferBuilder&,
                                                   flatbuffers::Offset<studio::SlbWidgetOptions>);
    TableWriter readerTable = nullptr;
    // "ProjectNode" nodes: the nested file (none when empty and hasFileName is false) and speed.
    bool hasFileName = false;
    std::string fileName;
    float innerActionSpeed = 0.0f;

    TreeSpec& child(const TreeSpec& spec) {
        children.push_back(spec);
        return *this;
    }
};

inline TreeSpec node(const std::string& className, const std::string& name) {
    TreeSpec spec;
    spec.className = className;
    spec.name = name;
    return spec;
}

inline TreeSpec nested(const std::string& name, const std::string& fileName, float speed = 0.0f) {
    TreeSpec spec = node("ProjectNode", name);
    spec.hasFileName = true;
    spec.fileName = fileName;
    spec.innerActionSpeed = speed;
    return spec;
}

// The options of a probe node of that name, for trees a test writes by hand.
inline flatbuffers::Offset<studio::SlbOptions> probeOptions(flatbuffers::FlatBufferBuilder& builder,
                                                            const std::string& name) {
    const auto common = studio::CreateSlbWidgetOptions(builder, builder.CreateString(name));
    const auto data = studio::CreateSlbProjectNodeOptions(builder, common);
    return studio::CreateSlbOptions(builder, flatbuffers::Offset<studio::SlbOpaqueTable>(data.o));
}

inline flatbuffers::Offset<studio::SlbNodeTree> writeTree(flatbuffers::FlatBufferBuilder& builder,
                                                          const TreeSpec& spec) {
    std::vector<flatbuffers::Offset<studio::SlbNodeTree>> children;
    for (const TreeSpec& child : spec.children) children.push_back(writeTree(builder, child));
    const auto optional = [&builder](const std::string& text) {
        return text.empty() ? flatbuffers::Offset<flatbuffers::String>() : builder.CreateString(text);
    };
    flatbuffers::Offset<studio::SlbOptions> options;
    if (!spec.withoutOptions) {
        const auto name = optional(spec.name);
        const auto property = optional(spec.customProperty);
        const auto type = optional(spec.callbackType);
        const auto callback = optional(spec.callbackName);
        studio::SlbWidgetOptionsBuilder commonBuilder(builder);
        commonBuilder.add_name(name);
        commonBuilder.add_customProperty(property);
        commonBuilder.add_callBackType(type);
        commonBuilder.add_callBackName(callback);
        const auto common = commonBuilder.Finish();
        flatbuffers::uoffset_t data = common.o;
        if (spec.readerTable != nullptr) {
            data = spec.readerTable(builder, common);
        } else if (!spec.commonOptionsOnly) {
            const auto fileName = spec.hasFileName ? builder.CreateString(spec.fileName)
                                                   : flatbuffers::Offset<flatbuffers::String>();
            data = studio::CreateSlbProjectNodeOptions(builder, common, fileName, spec.innerActionSpeed).o;
        }
        options = studio::CreateSlbOptions(builder, flatbuffers::Offset<studio::SlbOpaqueTable>(data));
    }
    const auto childVector =
        children.empty()
            ? flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<studio::SlbNodeTree>>>()
            : builder.CreateVector(children);
    return studio::CreateSlbNodeTree(builder, optional(spec.className), childVector, options,
                                     optional(spec.customClassName));
}

// A whole layout file: the tree, the sprite sheets to load first, and a timeline of that many
// frames (none for 0).
inline std::string layoutBytes(const TreeSpec& root, const std::vector<std::string>& textures = {},
                               int timelineFrames = 0) {
    flatbuffers::FlatBufferBuilder builder;
    const auto tree = writeTree(builder, root);
    const auto sheets =
        textures.empty()
            ? flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>>()
            : builder.CreateVectorOfStrings(textures);
    const auto action = timelineFrames > 0 ? studio::CreateSlbNodeAction(builder, timelineFrames, 1.0f)
                                           : flatbuffers::Offset<studio::SlbNodeAction>();
    builder.Finish(studio::CreateSlbRoot(builder, builder.CreateString("1.0"), sheets, 0, tree, action));
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

class LoaderTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        registerProbeReaders();
        probeJournal().clear();
        loader = StudioLoader::getInstance();
    }
    void TearDown() override {
        StudioLoader::destroyInstance();
        WidgetTest::TearDown();
    }

    // Writes a layout file into the bundle; returns its name there.
    std::string writeLayout(const std::string& name, const TreeSpec& root,
                            const std::vector<std::string>& textures = {}, int timelineFrames = 0) {
        writeText(name, layoutBytes(root, textures, timelineFrames));
        return name;
    }

    // An editor project file whose root node holds the given children.
    std::string writeProject(const std::string& name, const std::string& rootName,
                             const std::string& children) {
        writeText(name,
                  "<GameFile><PropertyGroup Version=\"3.10\"/><Content ctype=\"GameProjectContent\"><Content>"
                  "<ObjectData Name=\"" +
                      rootName + "\" ctype=\"GameNodeObjectData\"><Children>" + children +
                      "</Children></ObjectData></Content></Content></GameFile>");
        return name;
    }
    static std::string element(const std::string& ctype, const std::string& name,
                               const std::string& extra = "", const std::string& children = "") {
        return "<AbstractNodeData Name=\"" + name + "\" ctype=\"" + ctype + "ObjectData\" " + extra + ">" +
               (children.empty() ? "" : "<Children>" + children + "</Children>") + "</AbstractNodeData>";
    }
    // A nested project, named by its path as the editor writes it.
    static std::string nestedElement(const std::string& name, const std::string& path) {
        return "<AbstractNodeData Name=\"" + name +
               "\" ctype=\"ProjectNodeObjectData\"><FileData Type=\"Normal\" Path=\"" + path +
               "\" /></AbstractNodeData>";
    }

    // Puts a built layout into the running scene, as a game does: leaving the scene at the end of
    // the test stops the timelines of its nested layouts, which hold their nodes until then.
    void keep(Node* built) { scene->addChild(built); }

    // The names of a node's children, in order.
    static std::string childNames(Node* parent) {
        std::string names;
        for (Node* child : parent->getChildren()) names += child->getName() + " ";
        return names;
    }

    StudioLoader* loader = nullptr;
};

}  // namespace loader_test
}  // namespace bolt
