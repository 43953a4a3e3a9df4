/*
 * Builds a 3D particle system from an effect script and starts it. The options nest twice: the
 * particle table holds the 3D node table, which in turn holds the common options, and
 * setPropsWithOptions passes the inner table to Node3DReader, which unpacks the rest. The script
 * comes from the file record that Node3DReader::createFileDataFromXml writes, and it is read only
 * when the node is created.
 */
#include "bolt/editor-support/layout/readers/Particle3DReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>
#include <string>

#include "bolt/editor-support/layout/readers/Node3DReader.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace studio {

// Named rather than anonymous: the library is built as unity files.
namespace particle3d_reader_detail {

const bolt::ObjectFactory::TypeInfo kParticle3DReaderTypeInfo("Particle3DReader", &Particle3DReader::createInstance);

Particle3DReader* s_particle3DReader = nullptr;

// The effect script named by the options; empty when there is none.
std::string scriptPathOf(const SlbParticle3DOptions* table) {
    // The record and its path may each be absent. Only the path is used here; the type and plist
    // written with it are not looked at.
    const SlbResourceData* file = table->fileData();
    if (file == nullptr || file->path() == nullptr) return std::string();
    return file->path()->str();
}

}  // namespace particle3d_reader_detail

Particle3DReader* Particle3DReader::getInstance() {
    using particle3d_reader_detail::s_particle3DReader;
    if (s_particle3DReader == nullptr) s_particle3DReader = new (std::nothrow) Particle3DReader();
    return s_particle3DReader;
}

bolt::Ref* Particle3DReader::createInstance() {
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> Particle3DReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    Node3DReader* node3DReader = Node3DReader::getInstance();
    if (builder == nullptr || node3DReader == nullptr) return flatbuffers::Offset<flatbuffers::Table>();
    // The 3D options and the file record are complete before the particle table is started, as the
    // builder requires. Both offsets must come from this same builder.
    flatbuffers::Offset<SlbNode3DOptions> node3DOptions(node3DReader->createOptionsFromXml(element, builder).o);

    auto fileData = Node3DReader::createFileDataFromXml(element, builder);
    return flatbuffers::Offset<flatbuffers::Table>(CreateSlbParticle3DOptions(*builder, node3DOptions, fileData).o);
}

bool Particle3DReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbParticle3DOptions>(verifier, options);
}

// Applies only the nested 3D options, so the effect script of an existing system is not changed by
// it. The table must be a SlbParticle3DOptions, not the 3D table inside it.
void Particle3DReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    if (node == nullptr || options == nullptr) return;
    const SlbNode3DOptions* node3DOptions = optionsAs<SlbParticle3DOptions>(options)->node3DOptions();
    Node3DReader* node3DReader = Node3DReader::getInstance();
    if (node3DReader != nullptr && node3DOptions != nullptr)
        node3DReader->setPropsWithOptions(node, reinterpret_cast<const flatbuffers::Table*>(node3DOptions));
}

bolt::Node* Particle3DReader::createNodeWithOptions(const flatbuffers::Table* options) {
    // Unlike Node3DReader, null options give no node here, since the script path is read from
    // them.
    if (options == nullptr) return nullptr;
    const std::string path = particle3d_reader_detail::scriptPathOf(optionsAs<SlbParticle3DOptions>(options));
    // An empty path counts as a missing script without asking the file system.
    const bool exists = !path.empty() && bolt::FileUtils::getInstance()->isFileExist(path);
    bolt::PUParticleSystem3D* system = exists ? bolt::PUParticleSystem3D::create(path) : bolt::PUParticleSystem3D::create();
    if (system == nullptr) return nullptr;
    setPropsWithOptions(system, options);
    // Started last, so that the transform and the common options are in place when the system
    // begins.
    system->startParticleSystem();
    return system;
}

}  // namespace studio
