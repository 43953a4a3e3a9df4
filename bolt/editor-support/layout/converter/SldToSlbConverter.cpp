#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"

#include <tinyxml2.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "bolt/editor-support/layout/converter/SldNameCheck.h"
#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ComAudioReader.h"
#include "bolt/editor-support/layout/readers/ProjectNodeReader.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/editor-support/layout/readers/ReaderRegistry.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/XmlErrors.h"

namespace studio {

static_assert(SldToSlbConverter::kMaxNodeTreeDepth + 8 < static_cast<int>(kSlbMaxDepth),
              "a converted node tree must stay inside the nesting that layout verification accepts");

using tinyxml2::XMLElement;

// The converter's own helpers, in a namespace of their own: unity builds put this file in one
// translation unit with others of the library.
namespace sldxml {
namespace {

bool nameIs(const XMLElement* element, const char* name) {
    return std::strcmp(element->Name(), name) == 0;
}

// Text attributes read as the empty text when absent.
std::string textAttribute(const XMLElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value != nullptr ? std::string(value) : std::string();
}

int32_t intAttribute(const XMLElement* element, const char* name) {
    return static_cast<int32_t>(xmlInt(element->Attribute(name)));
}

// A flag that is true when the attribute is absent and otherwise true only for "True".
bool flagAttributeDefaultTrue(const XMLElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value == nullptr || xmlBool(value);
}

// What every frame kind starts with.
struct FrameHead {
    int32_t frameIndex;
    bool tween;
};

FrameHead frameHead(const XMLElement* element) {
    return {intAttribute(element, "FrameIndex"), flagAttributeDefaultTrue(element, "Tween")};
}

// The frame kinds, by the timeline property that calls for them.
enum class FrameKind { None, Point, Scale, Color, Texture, Event, Int, Bool, InnerAction };

// Why a parsed text is not a document, for a person: the file and line, then what is wrong.
std::string describeXmlError(const tinyxml2::XMLDocument& document, const std::string& sourceName) {
    std::string text = sourceName;
    if (document.ErrorLineNum() > 0) text += ":" + std::to_string(document.ErrorLineNum());
    return text + ": " + bolt::xmlErrorWhat(document);
}

std::string tooLarge(const std::string& sourceName) {
    return sourceName + " is larger than " + std::to_string(SldToSlbConverter::kMaxProjectTextSize) +
           " bytes, not converted";
}

// Why a project does not convert: to the caller that asked for the reason, else as a warning.
void reportRefusal(std::string* problem, const std::string& text) {
    if (problem != nullptr) {
        *problem = text;
    } else {
        BOLT_LOG_WARN("SldToSlbConverter: %s", text.c_str());
    }
}

FrameKind frameKindOf(const std::string& property) {
    static const struct {
        const char* property;
        FrameKind kind;
    } kKinds[] = {{"VisibleForFrame", FrameKind::Bool},
                  {"Position", FrameKind::Point},
                  {"Scale", FrameKind::Scale},
                  {"RotationSkew", FrameKind::Scale},
                  {"CColor", FrameKind::Color},
                  {"FileData", FrameKind::Texture},
                  {"FrameEvent", FrameKind::Event},
                  {"Alpha", FrameKind::Int},
                  {"AnchorPoint", FrameKind::Scale},
                  {"ZOrder", FrameKind::Int},
                  {"ActionValue", FrameKind::InnerAction}};
    for (const auto& entry : kKinds) {
        if (property == entry.property) return entry.kind;
    }
    return FrameKind::None;
}

}  // namespace
}  // namespace sldxml

SldToSlbConverter* SldToSlbConverter::getInstance() {
    static SldToSlbConverter* instance = new SldToSlbConverter();
    return instance;
}

SldToSlbConverter::SldToSlbConverter() {
    // Static registrations of readers in a static library vanish when nothing references their
    // object file: registering every name here is what makes the lookups by class name reliable.
    registerLayoutReaders();
}

void SldToSlbConverter::deleteBuilder() {
    if (_conversions > 0) {
        _innerResult.reset();
        return;
    }
    _innerResult.reset();
    if (_builder) _builder->Clear();
    _builder.reset();
}

void SldToSlbConverter::swapState(ConversionState& state) {
    std::swap(_builder, state.builder);
    std::swap(textures, state.textures);
    std::swap(texturePngs, state.texturePngs);
    std::swap(_projectVersion, state.projectVersion);
    std::swap(_sourceName, state.sourceName);
    std::swap(_depthLimitReported, state.depthLimitReported);
}

// ---------------------------------------------------------------------------------------------
// Documents

flatbuffers::FlatBufferBuilder* SldToSlbConverter::convertFileToBuilder(const std::string& fileName,
                                                                        std::string* problem) {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(fileName);
    if (fullPath.empty()) return nullptr;
    // Checked before reading, so that a huge file is not read whole only to be refused.
    if (files->getFileSize(fullPath) > static_cast<long>(kMaxProjectTextSize)) {
        sldxml::reportRefusal(problem, sldxml::tooLarge(fileName));
        return nullptr;
    }
    return convertText(files->getStringFromFile(fullPath), fileName, problem);
}

flatbuffers::FlatBufferBuilder* SldToSlbConverter::convertContentToBuilder(const std::string& content) {
    return convertText(content, "a layout project text", nullptr);
}

flatbuffers::FlatBufferBuilder* SldToSlbConverter::convertText(const std::string& content,
                                                               const std::string& sourceName,
                                                               std::string* problem) {
    if (content.size() > kMaxProjectTextSize) {
        sldxml::reportRefusal(problem, sldxml::tooLarge(sourceName));
        return nullptr;
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Parsed up to the first NUL, as a C string.
    document.Parse(content.c_str());
    if (document.Error()) {
        sldxml::reportRefusal(problem, sldxml::describeXmlError(document, sourceName));
        return nullptr;
    }
    flatbuffers::FlatBufferBuilder* builder = convertDocument(document, sourceName);
    if (builder == nullptr) {
        sldxml::reportRefusal(problem, sourceName + " holds no layout to convert (no Content element)");
    }
    return builder;
}

flatbuffers::FlatBufferBuilder* SldToSlbConverter::convertDocumentToBuilder(
    const tinyxml2::XMLDocument& document) {
    return convertDocument(document, "a layout project");
}

flatbuffers::FlatBufferBuilder* SldToSlbConverter::convertDocument(const tinyxml2::XMLDocument& document,
                                                                   const std::string& sourceName) {
    // A conversion started inside another sets the outer one's state aside, and gives it back
    // before the outer one goes on; its own finished builder stays until deleteBuilder.
    ConversionState outer;
    const bool nested = _conversions > 0;
    if (nested) swapState(outer);
    ++_conversions;

    // The version belongs to the document being converted: one without a version has none.
    _projectVersion.clear();
    _sourceName = sourceName;
    flatbuffers::FlatBufferBuilder* result = nullptr;
    const XMLElement* root = document.RootElement();
    const XMLElement* element = root != nullptr ? root->FirstChildElement() : nullptr;
    // The walk goes down into first children and on to next siblings, never back up to a parent's
    // later siblings: each element is met at most once, without recursion.
    while (element != nullptr) {
        if (sldxml::nameIs(element, "PropertyGroup")) {
            if (const char* version = element->Attribute("Version")) _projectVersion = version;
        } else if (sldxml::nameIs(element, "Content") && element->FirstAttribute() == nullptr) {
            result = convertContent(element);
            break;
        }
        const XMLElement* next = element->FirstChildElement();
        element = next != nullptr ? next : element->NextSiblingElement();
    }

    --_conversions;
    if (nested) {
        swapState(outer);
        // outer now holds this conversion's state: its builder is the result.
        _innerResult = std::move(outer.builder);
        return result != nullptr ? _innerResult.get() : nullptr;
    }
    return result;
}

flatbuffers::FlatBufferBuilder* SldToSlbConverter::convertContent(const XMLElement* content) {
    SldNameCheck::warnUnknownNames(content, _sourceName);
    _builder = std::make_unique<flatbuffers::FlatBufferBuilder>(1024);
    // Offsets left over from an earlier, unfinished use would point into another builder.
    textures.clear();
    texturePngs.clear();
    _depthLimitReported = false;

    flatbuffers::FlatBufferBuilder& builder = *_builder;
    flatbuffers::Offset<SlbNodeAction> animation;
    flatbuffers::Offset<SlbNodeTree> nodeTree;
    std::vector<flatbuffers::Offset<SlbAnimationInfo>> ranges;
    for (const XMLElement* child = content->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (sldxml::nameIs(child, "Animation")) {
            animation = convertAnimation(child);
        } else if (sldxml::nameIs(child, "ObjectData")) {
            // The root node is a plain node whatever class the element names.
            nodeTree = convertNodeTree(child, "NodeObjectData");
        } else if (sldxml::nameIs(child, "AnimationList")) {
            for (const XMLElement* range = child->FirstChildElement(); range != nullptr;
                 range = range->NextSiblingElement()) {
                ranges.push_back(convertAnimationRange(range));
            }
        }
    }

    auto version = builder.CreateString(_projectVersion);
    auto textureList = builder.CreateVector(textures);
    auto texturePngList = builder.CreateVector(texturePngs);
    auto rangeList = builder.CreateVector(ranges);
    builder.Finish(
        CreateSlbRoot(builder, version, textureList, texturePngList, nodeTree, animation, rangeList));
    textures.clear();
    texturePngs.clear();
    return _builder.get();
}

// ---------------------------------------------------------------------------------------------
// Node trees

flatbuffers::Offset<SlbNodeTree> SldToSlbConverter::convertNodeTree(const XMLElement* element,
                                                                    const std::string& classType) {
    return convertNodeTreeAt(element, classType, 0);
}

flatbuffers::Offset<SlbNodeTree> SldToSlbConverter::convertNodeTreeAt(const XMLElement* element,
                                                                      const std::string& classType,
                                                                      int depth) {
    if (!_builder || element == nullptr) return 0;
    flatbuffers::FlatBufferBuilder& builder = *_builder;

    // "ButtonObjectData" names the class "Button".
    std::string className = classType.substr(0, classType.find("ObjectData"));

    flatbuffers::Offset<flatbuffers::Table> data;
    if (className == "ProjectNode") {
        data = flatbuffers::Offset<flatbuffers::Table>(convertProjectNodeOptions(element).o);
    } else if (className == "SimpleAudio") {
        // The audio component's reader is not registered by name.
        data = ComAudioReader::getInstance()->createOptionsFromXml(element, _builder.get());
    } else {
        const std::string readerName = mapEditorClassName(className) + "Reader";
        if (bolt::ObjectFactory::getInstance()->isRegistered(readerName)) {
            data = readerOptions(readerName, element);
        } else {
            // Most often a misspelt ctype: the loader will leave the node out, with its children.
            const char* name = element->Attribute("Name");
            const std::string node = name != nullptr ? "node \"" + std::string(name) + "\"" : "a node";
            BOLT_LOG_WARN(
                "SldToSlbConverter: %s:%d: %s has the unknown kind \"%s\" (no reader \"%s\" is "
                "registered); it converts without its properties, and a layout loaded from it leaves it "
                "out, with its children",
                _sourceName.c_str(), element->GetLineNum(), node.c_str(), classType.c_str(),
                readerName.c_str());
        }
    }
    flatbuffers::Offset<SlbOptions> options;
    if (!data.IsNull()) options = CreateSlbOptions(builder, flatbuffers::Offset<SlbOpaqueTable>(data.o));

    std::vector<flatbuffers::Offset<SlbNodeTree>> children;
    // Only the first "Children" element counts.
    if (const XMLElement* list = element->FirstChildElement("Children")) {
        if (depth >= kMaxNodeTreeDepth) {
            if (list->FirstChildElement() != nullptr && !_depthLimitReported) {
                _depthLimitReported = true;
                BOLT_LOG("SldToSlbConverter: nodes nested deeper than %d levels are left out",
                         kMaxNodeTreeDepth);
            }
        } else {
            for (const XMLElement* child = list->FirstChildElement(); child != nullptr;
                 child = child->NextSiblingElement()) {
                const char* ctype = child->Attribute("ctype");
                children.push_back(
                    convertNodeTreeAt(child, ctype != nullptr ? ctype : "NodeObjectData", depth + 1));
            }
        }
    }

    auto classNameText = builder.CreateString(className);
    auto childList = builder.CreateVector(children);
    auto customClassName = builder.CreateString(sldxml::textAttribute(element, "CustomClassName"));
    return CreateSlbNodeTree(builder, classNameText, childList, options, customClassName);
}

flatbuffers::Offset<flatbuffers::Table> SldToSlbConverter::readerOptions(const std::string& readerName,
                                                                         const XMLElement* element) {
    // Readers hand out their own singletons: nothing to release.
    bolt::Ref* object = bolt::ObjectFactory::getInstance()->createObject(readerName);
    auto* reader = dynamic_cast<NodeReaderProtocol*>(object);
    if (reader == nullptr) return 0;
    return reader->createOptionsFromXml(element, _builder.get());
}

flatbuffers::Offset<SlbProjectNodeOptions> SldToSlbConverter::convertProjectNodeOptions(
    const XMLElement* element) {
    if (!_builder || element == nullptr) return 0;
    // The nested file's path is written as the project gives it: a project converted in memory
    // nests projects that are converted in memory too.
    return ProjectNodeReader::writeOptionsFromXml(element, _builder.get(),
                                                  ProjectNodeReader::NestedFileName::AsWritten);
}

std::string SldToSlbConverter::mapEditorClassName(const std::string& className) {
    static const struct {
        const char* editorName;
        const char* className;
    } kNames[] = {{"Panel", "Layout"}, {"TextArea", "Text"},        {"TextButton", "Button"},
                  {"Label", "Text"},   {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"}};
    for (const auto& entry : kNames) {
        if (className == entry.editorName) return entry.className;
    }
    return className;
}

int SldToSlbConverter::resolveResourceType(const char* typeText) const {
    if (typeText == nullptr) return 1;
    if (std::strcmp(typeText, "Normal") == 0 || std::strcmp(typeText, "Default") == 0) return 0;
    if (std::strcmp(typeText, "MarkedSubImage") == 0) return isSimulator ? 0 : 1;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Animations and timelines

flatbuffers::Offset<SlbNodeAction> SldToSlbConverter::convertAnimation(const XMLElement* element) {
    if (!_builder || element == nullptr) return 0;
    flatbuffers::FlatBufferBuilder& builder = *_builder;

    int32_t duration = sldxml::intAttribute(element, "Duration");
    float speed = xmlFloat(element->Attribute("Speed"));
    std::string currentAnimationName = sldxml::textAttribute(element, "ActivedAnimationName");
    std::vector<flatbuffers::Offset<SlbTimeline>> timelines;
    for (const XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        timelines.push_back(convertTimeline(child));
    }
    auto nameText = builder.CreateString(currentAnimationName);
    auto timelineList = builder.CreateVector(timelines);
    return CreateSlbNodeAction(builder, duration, speed, timelineList, nameText);
}

flatbuffers::Offset<SlbAnimationInfo> SldToSlbConverter::convertAnimationRange(const XMLElement* element) {
    if (!_builder || element == nullptr) return 0;
    flatbuffers::FlatBufferBuilder& builder = *_builder;
    auto name = builder.CreateString(sldxml::textAttribute(element, "Name"));
    return CreateSlbAnimationInfo(builder, name, sldxml::intAttribute(element, "StartIndex"),
                                  sldxml::intAttribute(element, "EndIndex"));
}

flatbuffers::Offset<SlbTimeline> SldToSlbConverter::convertTimeline(const XMLElement* element) {
    if (!_builder || element == nullptr) return 0;
    flatbuffers::FlatBufferBuilder& builder = *_builder;

    int32_t actionTag = sldxml::intAttribute(element, "ActionTag");
    std::string property = sldxml::textAttribute(element, "Property");
    sldxml::FrameKind kind = sldxml::frameKindOf(property);
    std::vector<flatbuffers::Offset<SlbFrame>> frames;
    if (kind != sldxml::FrameKind::None) {
        for (const XMLElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            // Each frame table is finished before the frame that holds it is started.
            flatbuffers::Offset<SlbFrame> frame;
            switch (kind) {
                case sldxml::FrameKind::Point:
                    frame = CreateSlbFrame(builder, convertPointFrame(child));
                    break;
                case sldxml::FrameKind::Scale:
                    frame = CreateSlbFrame(builder, 0, convertScaleFrame(child));
                    break;
                case sldxml::FrameKind::Color:
                    frame = CreateSlbFrame(builder, 0, 0, convertColorFrame(child));
                    break;
                case sldxml::FrameKind::Texture:
                    frame = CreateSlbFrame(builder, 0, 0, 0, convertTextureFrame(child));
                    break;
                case sldxml::FrameKind::Event:
                    frame = CreateSlbFrame(builder, 0, 0, 0, 0, convertEventFrame(child));
                    break;
                case sldxml::FrameKind::Int:
                    frame = CreateSlbFrame(builder, 0, 0, 0, 0, 0, convertIntFrame(child));
                    break;
                case sldxml::FrameKind::Bool:
                    frame = CreateSlbFrame(builder, 0, 0, 0, 0, 0, 0, convertBoolFrame(child));
                    break;
                case sldxml::FrameKind::InnerAction:
                    frame = CreateSlbFrame(builder, 0, 0, 0, 0, 0, 0, 0, convertInnerActionFrame(child));
                    break;
                case sldxml::FrameKind::None:
                    break;
            }
            frames.push_back(frame);
        }
    }
    auto propertyText = builder.CreateString(property);
    auto frameList = builder.CreateVector(frames);
    return CreateSlbTimeline(builder, propertyText, actionTag, frameList);
}

flatbuffers::Offset<SlbBoolFrame> SldToSlbConverter::convertBoolFrame(const XMLElement* element) {
    if (!_builder || element == nullptr) return 0;
    sldxml::FrameHead head = sldxml::frameHead(element);
    return CreateSlbBoolFrame(*_builder, head.frameIndex, head.tween,
                              sldxml::flagAttributeDefaultTrue(element, "Value"));
}

flatbuffers::Offset<SlbPointFrame> SldToSlbConverter::convertPointFrame(const XMLElement* element) {
    if (!_builder || element == nullptr) return 0;
    sldxml::FrameHead head = sldxml::frameHead(element);
    SlbPosition position(xmlFloat(element->Attribute("X")), xmlFloat(element->Attribute("Y")));
    return CreateSlbPointFrame(*_builder, head.frameIndex, head.tween, &position);
}

flatbuffers::Offset<SlbScaleFrame> SldToSlbConverter::convertScaleFrame(const XMLElement* element) {
    if (!_builder || element == nullptr) return 0;
    sldxml::FrameHead head = sldxml::frameHead(element);
    SlbScale scale(xmlFloat(element->Attribute("X")), xmlFloat(element->Attribute("Y")));
    return CreateSlbScaleFrame(*_builder, head.frameIndex, head.tween, &scale);
}

flatbuffers::Offset<SlbColorFrame> SldToSlbConverter::convertColorFrame(const XMLElement* element) {
    if (!_builder || element == nullptr) return 0;
    sldxml::FrameHead head = sldxml::frameHead(element);
    // The components come from the frame's child elements, a later one overwriting an earlier one;
    // each keeps the low 8 bits of its number.
    uint8_t rgb[3] = {0, 0, 0};
    static const char* const kNames[3] = {"R", "G", "B"};
    for (const XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        for (int i = 0; i < 3; ++i) {
            if (const char* value = child->Attribute(kNames[i]))
                rgb[i] = static_cast<uint8_t>(xmlInt(value) & 0xFF);
        }
    }
    SlbColor color(255, rgb[0], rgb[1], rgb[2]);
    return CreateSlbColorFrame(*_builder, head.frameIndex, head.tween, &color);
}

flatbuffers::Offset<SlbTextureFrame> SldToSlbConverter::convertTextureFrame(const XMLElement* element) {
    if (!_builder || element == nullptr) return 0;
    flatbuffers::FlatBufferBuilder& builder = *_builder;
    sldxml::FrameHead head = sldxml::frameHead(element);
    // The resource's values carry over from one child element to the next; every child that leaves
    // it a sprite-sheet frame lists the sheet once more. A sheet name that carries over is listed
    // through the string already written for it: a long name followed by many empty children must
    // not multiply into the buffer.
    std::string path;
    std::string plistFile;
    int resourceType = 0;
    flatbuffers::Offset<flatbuffers::String> listedPlist;
    for (const XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (const char* value = child->Attribute("Path")) path = value;
        if (const char* value = child->Attribute("Type")) resourceType = resolveResourceType(value);
        if (const char* value = child->Attribute("Plist")) {
            plistFile = value;
            listedPlist = 0;
        }
        if (resourceType == 1) {
            if (listedPlist.IsNull()) listedPlist = builder.CreateString(plistFile);
            textures.push_back(listedPlist);
        }
    }
    auto pathText = builder.CreateString(path);
    auto plistText = builder.CreateString(plistFile);
    auto textureFile = CreateSlbResourceData(builder, pathText, plistText, resourceType);
    return CreateSlbTextureFrame(builder, head.frameIndex, head.tween, textureFile);
}

flatbuffers::Offset<SlbEventFrame> SldToSlbConverter::convertEventFrame(const XMLElement* element) {
    if (!_builder || element == nullptr) return 0;
    sldxml::FrameHead head = sldxml::frameHead(element);
    auto value = _builder->CreateString(sldxml::textAttribute(element, "Value"));
    return CreateSlbEventFrame(*_builder, head.frameIndex, head.tween, value);
}

flatbuffers::Offset<SlbIntFrame> SldToSlbConverter::convertIntFrame(const XMLElement* element) {
    if (!_builder || element == nullptr) return 0;
    sldxml::FrameHead head = sldxml::frameHead(element);
    return CreateSlbIntFrame(*_builder, head.frameIndex, head.tween, sldxml::intAttribute(element, "Value"));
}

flatbuffers::Offset<SlbInnerActionFrame> SldToSlbConverter::convertInnerActionFrame(
    const XMLElement* element) {
    if (!_builder || element == nullptr) return 0;
    sldxml::FrameHead head = sldxml::frameHead(element);
    int32_t innerActionType = 0;
    if (const char* type = element->Attribute("InnerActionType")) {
        // Any other text leaves the type as it was.
        if (std::strcmp(type, "LoopAction") == 0)
            innerActionType = 0;
        else if (std::strcmp(type, "NoLoopAction") == 0)
            innerActionType = 1;
        else if (std::strcmp(type, "SingleFrame") == 0)
            innerActionType = 2;
    }
    // The editor writes the attribute's name with this spelling.
    auto currentAnimationName =
        _builder->CreateString(sldxml::textAttribute(element, "CurrentAniamtionName"));
    return CreateSlbInnerActionFrame(*_builder, head.frameIndex, head.tween, innerActionType,
                                     currentAnimationName, sldxml::intAttribute(element, "SingleFrameIndex"));
}

}  // namespace studio
