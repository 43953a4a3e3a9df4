/*
 * Turns the XML of a 3D node into a SlbNode3DOptions table and applies such a table to a node. The
 * common options are nested in that table: on writing, NodeReader builds them before the 3D values
 * are read, and on applying they go back to NodeReader after the 3D values are set. The static
 * helpers for vectors and file references need no instance, and Particle3DReader uses the one for
 * files. The only shared state is the singleton, made on first use.
 */
#include "bolt/editor-support/layout/readers/Node3DReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>
#include <string>

#include "bolt/editor-support/layout/readers/NodeReader.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {

// Named rather than anonymous: the library is built as unity files.
namespace node3d_reader_detail {

const bolt::ObjectFactory::TypeInfo kNode3DReaderTypeInfo("Node3DReader", &Node3DReader::createInstance);

// A plain null pointer needs no constructor to run, so getInstance() can be called during the
// static initialisation of other files.
Node3DReader* s_node3DReader = nullptr;

SlbVector3 toSlb(const bolt::Vec3& v) {
    return SlbVector3(v.x, v.y, v.z);
}

}  // namespace node3d_reader_detail

Node3DReader* Node3DReader::getInstance() {
    using node3d_reader_detail::s_node3DReader;
    // A failed allocation leaves the pointer null, so the caller gets null and the next call tries
    // again.
    if (s_node3DReader == nullptr) s_node3DReader = new (std::nothrow) Node3DReader();
    return s_node3DReader;
}

bolt::Ref* Node3DReader::createInstance() {
    // Hands out the shared instance, not a new object for each call.
    return getInstance();
}

// Walks the attribute list from the given one to its end, so a null start gives (0, 0, 0). With
// ValueX="3" and ValueZ="-2" the result is (3, 0, -2); other names are passed over.
bolt::Vec3 Node3DReader::getVec3Attribute(const tinyxml2::XMLAttribute* attribute) {
    bolt::Vec3 v(0.0f, 0.0f, 0.0f);
    for (; attribute != nullptr; attribute = attribute->Next()) {
        const char* name = attribute->Name();
        if (std::strcmp(name, "ValueX") == 0)
            v.x = xmlFloat(attribute->Value());
        else if (std::strcmp(name, "ValueY") == 0)
            v.y = xmlFloat(attribute->Value());
        else if (std::strcmp(name, "ValueZ") == 0)
            v.z = xmlFloat(attribute->Value());
    }
    return v;
}

flatbuffers::Offset<flatbuffers::Table> Node3DReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    NodeReader* nodeReader = NodeReader::getInstance();
    if (builder == nullptr || nodeReader == nullptr) return flatbuffers::Offset<flatbuffers::Table>();
    // The nested table has to be finished before CreateSlbNode3DOptions starts the outer one, as a
    // FlatBuffers builder cannot build two tables at once. The rewrapping changes only the
    // offset's type, not its value.
    flatbuffers::Offset<SlbWidgetOptions> nodeOptions(nodeReader->createOptionsFromXml(element, builder).o);

    bolt::Vec3 position(0.0f, 0.0f, 0.0f), rotation(0.0f, 0.0f, 0.0f), scale(0.0f, 0.0f, 0.0f);
    int32_t cameraMask = 0;
    if (element != nullptr) {
        for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
            if (std::strcmp(a->Name(), "CameraFlagMode") == 0)
                cameraMask = static_cast<int32_t>(static_cast<uint32_t>(xmlInt(a->Value())));
        }
        // The 3D values are the node's wherever they stand, after its children too.
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            // A repeated element replaces the whole vector, not single components: a Position3D
            // with ValueX="5" followed by one with ValueY="2" ends as (0, 2, 0).
            const char* name = child->Name();
            if (std::strcmp(name, "Position3D") == 0)
                position = getVec3Attribute(child->FirstAttribute());
            else if (std::strcmp(name, "Rotation3D") == 0)
                rotation = getVec3Attribute(child->FirstAttribute());
            else if (std::strcmp(name, "Scale3D") == 0)
                scale = getVec3Attribute(child->FirstAttribute());
        }
    }
    const SlbVector3 position3D = node3d_reader_detail::toSlb(position);
    const SlbVector3 rotation3D = node3d_reader_detail::toSlb(rotation);
    const SlbVector3 scale3D = node3d_reader_detail::toSlb(scale);
    // The vectors are structs, which FlatBuffers stores inline in the table, so the pointers to
    // these locals need to hold only during the call.
    return flatbuffers::Offset<flatbuffers::Table>(
        CreateSlbNode3DOptions(*builder, nodeOptions, &position3D, &rotation3D, &scale3D, cameraMask).o);
}

bool Node3DReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    // The type named here must stay the one setPropsWithOptions reads the table as.
    return verifyOptionsAs<SlbNode3DOptions>(verifier, options);
}

void Node3DReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    if (node == nullptr || options == nullptr) return;
    const SlbNode3DOptions* table = optionsAs<SlbNode3DOptions>(options);
    // Each vector may be absent from the table; its setter is then not called and the node keeps
    // its value.
    if (const SlbVector3* p = table->position3D()) node->setPosition3D(bolt::Vec3(p->x(), p->y(), p->z()));
    if (const SlbVector3* r = table->rotation3D()) node->setRotation3D(bolt::Vec3(r->x(), r->y(), r->z()));
    if (const SlbVector3* s = table->scale3D()) {
        node->setScaleX(s->x());
        node->setScaleY(s->y());
        node->setScaleZ(s->z());
    }
    // Only the low 16 bits of the stored mask reach the node: 65537 arrives as 1.
    node->setCameraMask(static_cast<unsigned short>(table->cameraMask()), true);

    NodeReader* nodeReader = NodeReader::getInstance();
    const SlbWidgetOptions* nodeOptions = table->nodeOptions();
    if (nodeReader != nullptr && nodeOptions != nullptr)
        nodeReader->setPropsWithOptions(node, reinterpret_cast<const flatbuffers::Table*>(nodeOptions));
}

bolt::Node* Node3DReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::Node* node = bolt::Node::create();
    if (node == nullptr) return nullptr;
    // Null options are allowed: setPropsWithOptions then returns at once and the node stays as
    // create() made it.
    setPropsWithOptions(node, options);
    return node;
}

// Requires a builder, which callers check beforehand. An element without FileData still yields a
// record, with an empty path and type 0.
flatbuffers::Offset<SlbResourceData> Node3DReader::createFileDataFromXml(const tinyxml2::XMLElement* element,
                                                                      flatbuffers::FlatBufferBuilder* builder) {
    std::string path;
    int32_t type = 0;
    if (element != nullptr) {
        for (const tinyxml2::XMLElement* child = element->FirstChildElement("FileData"); child != nullptr;
             child = child->NextSiblingElement("FileData")) {
            for (const tinyxml2::XMLAttribute* a = child->FirstAttribute(); a != nullptr; a = a->Next()) {
                if (std::strcmp(a->Name(), "Path") == 0) {
                    path = a->Value();
                } else if (std::strcmp(a->Name(), "Type") == 0) {
                    // A value that is neither of the two leaves the type as an earlier attribute
                    // set it.
                    if (std::strcmp(a->Value(), "Normal") == 0) type = 1;
                    else if (std::strcmp(a->Value(), "Default") == 0) type = 0;
                }
            }
        }
    }
    // Both strings must be written before the table that refers to them is started.
    auto pathOffset = builder->CreateString(path);
    auto plistOffset = builder->CreateString("");
    return CreateSlbResourceData(*builder, pathOffset, plistOffset, type);
}

}  // namespace studio
