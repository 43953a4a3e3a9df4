#include "bolt/editor-support/layout/readers/ParticleReader.h"

#include <new>
#include <string>

#include "bolt/editor-support/layout/readers/FileNodeOptions.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"
#include "bolt/foundation/ObjectFactory.h"

namespace studio {

// Named rather than anonymous: the library is built as unity files.
namespace particle_reader_detail {

// Ties the class name to createInstance(), so that the factory can find the reader by name.
const bolt::ObjectFactory::TypeInfo kParticleReaderTypeInfo("ParticleReader",
                                                            &ParticleReader::createInstance);

ParticleReader* s_particleReader = nullptr;

}  // namespace particle_reader_detail

ParticleReader* ParticleReader::getInstance() {
    using particle_reader_detail::s_particleReader;
    if (s_particleReader == nullptr) s_particleReader = new (std::nothrow) ParticleReader();
    return s_particleReader;
}

bolt::Ref* ParticleReader::createInstance() {
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> ParticleReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    if (builder == nullptr) return flatbuffers::Offset<flatbuffers::Table>();
    // Yields the offsets of two finished parts, the common options and the file reference, which
    // the particle table then only points to.
    const FileNodeOptions offsets =
        FileNodeOptions::fromXml(element, builder, ResourceReference::XmlType::kIgnored);
    return flatbuffers::Offset<flatbuffers::Table>(
        CreateSlbParticleOptions(*builder, offsets.nodeOptions, offsets.fileNameData).o);
}

bool ParticleReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbParticleOptions>(verifier, options);
}

// Touches the common options only; the property list is loaded in createNodeWithOptions and is not
// read again here.
void ParticleReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    if (node == nullptr || options == nullptr) return;
    applyNodeOptions(node, optionsAs<SlbParticleOptions>(options)->nodeOptions());
}

bolt::Node* ParticleReader::createNodeWithOptions(const flatbuffers::Table* options) {
    if (options == nullptr) return nullptr;
    const ResourceReference list =
        ResourceReference::fromOptions(optionsAs<SlbParticleOptions>(options)->fileNameData());
    // Any type but a file is missing, with nothing to name.
    std::string missing;
    // The type is tested first, so for any other type the file check is skipped and the name stays
    // empty. For a file, the check fills in the name that goes on the label.
    if (list.type != 0 || !list.checkInsideFileTree(&missing))
        return createMissingFileNode(this, options, missing);

    bolt::ParticleSystemQuad* particles = bolt::ParticleSystemQuad::create(list.path);
    // The file was found but gave no system: the caller gets null, not the labelled node.
    if (particles == nullptr) return nullptr;
    // Applied after the list has been loaded, so values the layout sets replace those from the
    // list.
    setPropsWithOptions(particles, options);
    // Placed in a layout, the particles move with it, whatever the list says.
    particles->setPositionType(bolt::ParticleSystem::PositionType::GROUPED);
    return particles;
}

}  // namespace studio
