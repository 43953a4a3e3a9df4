/*
 * Turns a sprite's layout options into a table and back into a sprite with its picture, tint and
 * flips. The picture is either a whole file or a named frame taken from the sprite frame cache,
 * and the resource type stored with the path decides which. Applying goes from general to
 * particular: picture first, then the common node options, then the values that refine them. A new
 * sprite is created empty and takes the same route as an existing one.
 */
#include "bolt/editor-support/layout/readers/SpriteReader.h"

#include <new>
#include <string>

#include "bolt/editor-support/layout/readers/FileNodeOptions.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace studio {

// Named rather than anonymous: the library is built as unity files.
namespace sprite_reader_detail {

const bolt::ObjectFactory::TypeInfo kSpriteReaderTypeInfo("SpriteReader", &SpriteReader::createInstance);

SpriteReader* s_spriteReader = nullptr;

}  // namespace sprite_reader_detail

SpriteReader* SpriteReader::getInstance() {
    using sprite_reader_detail::s_spriteReader;
    if (s_spriteReader == nullptr) s_spriteReader = new (std::nothrow) SpriteReader();
    return s_spriteReader;
}

bolt::Ref* SpriteReader::createInstance() {
    return getInstance();
}

int SpriteReader::getResourceType(const char* text) {
    return xmlResourceType(text);
}

flatbuffers::Offset<flatbuffers::Table> SpriteReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    if (builder == nullptr) return flatbuffers::Offset<flatbuffers::Table>();
    // The helper finishes both sub-tables in the builder before the sprite table below is started;
    // only their offsets come back.
    const FileNodeOptions offsets =
        FileNodeOptions::fromXml(element, builder, ResourceReference::XmlType::kRead);
    return flatbuffers::Offset<flatbuffers::Table>(
        CreateSlbSpriteOptions(*builder, offsets.nodeOptions, offsets.fileNameData).o);
}

bool SpriteReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbSpriteOptions>(verifier, options);
}

void SpriteReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    // A node of another class is left entirely untouched, common options included.
    auto* sprite = dynamic_cast<bolt::Sprite*>(node);
    if (sprite == nullptr || options == nullptr) return;
    const SlbSpriteOptions* table = optionsAs<SlbSpriteOptions>(options);

    const ResourceReference image = ResourceReference::fromOptions(table->fileNameData());
    std::string missing;
    // The check comes before the picture is used and fills in the name shown by the label. A
    // failed check does not end the method, so a sprite without its picture is still placed and
    // scaled.
    if (!image.checkInsideFileTree(&missing)) {
        addMissingResourceLabel(sprite, missing);
    } else if (image.type == 1) {
        // For a frame the path holds the frame's name, so the sheet has to be in the cache by now.
        sprite->setSpriteFrame(bolt::SpriteFrameCache::getInstance()->getSpriteFrameByName(image.path));
    } else {
        sprite->setTexture(image.path);
    }

    const SlbWidgetOptions* nodeOptions = table->nodeOptions();
    applyNodeOptions(sprite, nodeOptions);
    // The colour and flips live in the same sub-table, so without it there is nothing further to
    // apply.
    if (nodeOptions == nullptr) return;
    // The colour's own alpha wins over the common alpha; white leaves the colour the node reader set.
    if (const SlbColor* color = nodeOptions->color()) {
        // With a common alpha of 200 and a colour alpha of 128 the sprite ends at 128; with a
        // colour alpha of 255 it stays at 200. The order after applyNodeOptions is what makes this
        // work.
        if (color->a() != 255) sprite->setOpacity(color->a());
        if (color->r() != 255 || color->g() != 255 || color->b() != 255)
            sprite->setColor(bolt::Color3B(color->r(), color->g(), color->b()));
    }
    // A false flip is not applied: a flip the sprite's class set stays.
    if (nodeOptions->flipX()) sprite->setFlippedX(true);
    if (nodeOptions->flipY()) sprite->setFlippedY(true);
}

bolt::Node* SpriteReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::Sprite* sprite = bolt::Sprite::create();
    if (sprite == nullptr) return nullptr;
    setPropsWithOptions(sprite, options);
    return sprite;
}

}  // namespace studio
