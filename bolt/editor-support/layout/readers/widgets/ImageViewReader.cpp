#include "bolt/editor-support/layout/readers/widgets/ImageViewReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/widgets/ImageView.h"

namespace studio {

namespace {

const bolt::ObjectFactory::TypeInfo kImageViewReaderType("ImageViewReader", &ImageViewReader::createInstance);

ImageViewReader* imageViewReaderInstance = nullptr;

}  // namespace

ImageViewReader* ImageViewReader::getInstance() {
    if (imageViewReaderInstance == nullptr) imageViewReaderInstance = new (std::nothrow) ImageViewReader();
    return imageViewReaderInstance;
}

bolt::Ref* ImageViewReader::createInstance() {
    return getInstance();
}

bool ImageViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbImageViewOptions>(verifier, options);
}

flatbuffers::Offset<flatbuffers::Table> ImageViewReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    const auto common = flatbuffers::Offset<SlbWidgetOptions>(
        WidgetReader::getInstance()->createOptionsFromXml(element, builder).o);

    bool scale9 = false;
    float capX = 0.0f, capY = 0.0f, capWidth = 0.0f, capHeight = 0.0f;
    float scale9Width = 0.0f, scale9Height = 0.0f;
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (std::strcmp(name, "Scale9Enable") == 0) {
            if (xmlBool(value)) scale9 = true;
        } else if (std::strcmp(name, "Scale9OriginX") == 0) {
            capX = xmlFloat(value);
        } else if (std::strcmp(name, "Scale9OriginY") == 0) {
            capY = xmlFloat(value);
        } else if (std::strcmp(name, "Scale9Width") == 0) {
            capWidth = xmlFloat(value);
        } else if (std::strcmp(name, "Scale9Height") == 0) {
            capHeight = xmlFloat(value);
        }
    }

    ButtonReader::XmlResource image;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "Size") == 0) {
            if (scale9) {
                scale9Width = xmlFloat(child->Attribute("X"));
                scale9Height = xmlFloat(child->Attribute("Y"));
            }
        } else if (std::strcmp(child->Name(), "FileData") == 0) {
            ButtonReader::readXmlResource(child, ButtonReader::XmlResourceKind::kImage, &image, builder);
        }
    }

    const auto fileNameData = ButtonReader::writeXmlResource(builder, image);
    const SlbCapInsets capInsets(capX, capY, capWidth, capHeight);
    const SlbSize scale9Size(scale9Width, scale9Height);
    const auto options =
        CreateSlbImageViewOptions(*builder, common, fileNameData, &capInsets, &scale9Size, scale9);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ImageViewReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* table) {
    auto* imageView = static_cast<bolt::ui::ImageView*>(node);
    const SlbImageViewOptions* options = optionsAs<SlbImageViewOptions>(table);

    std::string missing;
    const bool loaded = ButtonReader::loadImageResource(
        options->fileNameData(),
        [imageView](const std::string& path, bolt::ui::Widget::TextureSource type) {
            imageView->loadTexture(path, type);
        },
        &missing);
    // Every image that does not load shows a label, even when there is no name to show.
    if (!loaded) ButtonReader::addMissedLabel(imageView, missing);

    const bool scale9 = options->scale9Enabled();
    imageView->setScale9Enabled(scale9);

    ButtonReader::applyCommonOptions(imageView, options->widgetOptions());

    if (scale9) {
        imageView->setUnifySizeEnabled(false);
        imageView->ignoreContentAdaptWithSize(false);
        // The image view takes its size before its insets, the button the other way round.
        imageView->setContentSize(ButtonReader::sizeOf(options->scale9Size()));
        imageView->setCapInsets(ButtonReader::rectOf(options->capInsets()));
    } else {
        imageView->setContentSize(ButtonReader::commonSize(options->widgetOptions()));
    }
}

bolt::Node* ImageViewReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::ImageView* imageView = bolt::ui::ImageView::create();
    if (imageView == nullptr) return nullptr;
    setPropsWithOptions(imageView, options);
    return imageView;
}

}  // namespace studio
