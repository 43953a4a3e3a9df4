/*
 * Writes the options table of an audio carrier and builds the audio component from such a table.
 * Loading is in two halves that the caller joins: createComAudioWithOptions gives the component,
 * while setPropsWithOptions puts the common options on a node the caller already has. The two
 * halves share no state, only the table they read.
 */
#include "bolt/editor-support/layout/readers/ComAudioReader.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "bolt/editor-support/components/ComAudio.h"
#include "bolt/editor-support/layout/readers/NodeReader.h"
#include "bolt/editor-support/layout/readers/XmlText.h"

namespace studio {

namespace {

// The editor writes the volume as a decimal; the table keeps its integer part. A value no int can
// hold is kept at the nearest end of the range rather than overflowing.
int32_t volumeOf(float volume) {
    // NaN fails both comparisons below and would reach the cast, whose result is undefined for it.
    if (std::isnan(volume)) return 0;
    // As a float, 2147483647 rounds up to 2147483648, one more than an int32_t holds. The test
    // must therefore be >=, since a volume equal to that bound would already overflow the cast.
    if (volume >= static_cast<float>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (volume <= static_cast<float>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    // Cuts toward zero: 80.9 becomes 80 and -0.5 becomes 0.
    return static_cast<int32_t>(volume);
}

}  // namespace

ComAudioReader* ComAudioReader::getInstance() {
    // Initialized once, on the first call, and not deleted here. The private constructor makes
    // this the way to get a reader.
    static ComAudioReader* instance = new ComAudioReader();
    return instance;
}

flatbuffers::Offset<flatbuffers::Table> ComAudioReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    // Element and builder must both be non-null. The common options are finished first, since
    // FlatBuffers does not allow one table to be built inside another.
    const flatbuffers::Offset<SlbWidgetOptions> common(
        NodeReader::getInstance()->createOptionsFromXml(element, builder).o);

    // These values stand when the element lacks the attribute.
    bool loop = false;
    float volume = 0.0f;
    std::string name;
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        if (std::strcmp(attribute->Name(), "Loop") == 0) {
            loop = xmlBool(attribute->Value());
        } else if (std::strcmp(attribute->Name(), "Volume") == 0) {
            volume = xmlFloat(attribute->Value());
        } else if (std::strcmp(attribute->Name(), "Name") == 0) {
            name = attribute->Value();
        }
    }

    std::string path;
    std::string plist;
    // A child replaces only what it carries: if the first has Path and Plist and the second only
    // Path, the result is the second path with the first plist.
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("FileData"); child != nullptr;
         child = child->NextSiblingElement("FileData")) {
        for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            if (std::strcmp(attribute->Name(), "Path") == 0)
                path = attribute->Value();
            else if (std::strcmp(attribute->Name(), "Plist") == 0)
                plist = attribute->Value();
        }
    }

    const auto nameOffset = builder->CreateString(name);
    const auto pathOffset = builder->CreateString(path);
    const auto plistOffset = builder->CreateString(plist);
    // The resource type is written as 0, the one value for which createComAudioWithOptions sets a
    // file.
    const auto resource = CreateSlbResourceData(*builder, pathOffset, plistOffset, 0);
    const auto table =
        CreateSlbComAudioOptions(*builder, common, nameOffset, false, loop, volumeOf(volume), resource);
    return flatbuffers::Offset<flatbuffers::Table>(table.o);
}

void ComAudioReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    if (node == nullptr || options == nullptr) return;
    const SlbWidgetOptions* common = optionsAs<SlbComAudioOptions>(options)->nodeOptions();
    if (common != nullptr)
        NodeReader::getInstance()->setPropsWithOptions(node,
                                                       reinterpret_cast<const flatbuffers::Table*>(common));
}

bolt::Node* ComAudioReader::createNodeWithOptions(const flatbuffers::Table* /*options*/) {
    return nullptr;
}

bool ComAudioReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbComAudioOptions>(verifier, options);
}

ComAudio* ComAudioReader::createComAudioWithOptions(const flatbuffers::Table* options) {
    ComAudio* audio = ComAudio::create();
    // Null options still give a component, just one with nothing set on it.
    if (audio == nullptr || options == nullptr) return audio;
    const auto* table = optionsAs<SlbComAudioOptions>(options);
    // A table without its sound keeps the component without a file: absent reads as empty.
    const SlbResourceData* sound = table->fileNameData();
    // A sound of another type, or one without a path, is passed over, but loop and name are still
    // applied below.
    if (sound != nullptr && sound->resourceType() == 0 && sound->path() != nullptr)
        audio->setFile(sound->path()->c_str());
    audio->setLoop(table->loop());
    audio->setName(table->name() != nullptr ? table->name()->str() : std::string());
    return audio;
}

}  // namespace studio
