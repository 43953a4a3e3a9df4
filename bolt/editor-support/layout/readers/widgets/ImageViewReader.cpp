/*
 * Fills a bolt::ui::ImageView from a stored layout. The JSON and binary forms write straight to an
 * existing widget, while the XML form is first converted to an SlbImageViewOptions table that
 * setPropsWithOptions applies to a node. Each path lets WidgetReader handle the common properties
 * and borrows image-path handling from ButtonReader, so a change to either affects this reader as
 * well. One shared reader object serves all callers, and the order of image, nine-slice flag, size
 * and insets is fixed separately in each form.
 */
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

// Built during static initialisation, so the name is paired with the creation function before main
// runs, without any explicit call.
const bolt::ObjectFactory::TypeInfo kImageViewReaderType("ImageViewReader", &ImageViewReader::createInstance);

// A null constant needs no run-time initialiser, so the pointer is already valid if getInstance
// runs during another object's static initialisation.
ImageViewReader* imageViewReaderInstance = nullptr;

}  // namespace

// The reader is created on first use. If that allocation fails the result is null, and the next
// call tries again.
ImageViewReader* ImageViewReader::getInstance() {
    if (imageViewReaderInstance == nullptr) imageViewReaderInstance = new (std::nothrow) ImageViewReader();
    return imageViewReaderInstance;
}

// Hands out the shared reader rather than a new object, so two calls return the same pointer.
bolt::Ref* ImageViewReader::createInstance() {
    return getInstance();
}

bool ImageViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbImageViewOptions>(verifier, options);
}

void ImageViewReader::setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJson(widget, options);
    auto* imageView = static_cast<bolt::ui::ImageView*>(widget);
    JsonAccessor* json = JsonAccessor::getInstance();

    // The image is loaded before scale-9 is set, and only when a path is given.
    const rapidjson::Value& image = json->getSubValue(options, "fileNameData");
    // This lookup only tests whether a path was given; the path to load is worked out by
    // jsonImagePath below, which also reports the resource type.
    const char* named = json->getStringValue(image, "path");
    if (named != nullptr && named[0] != '\0') {
        int type = 0;
        const std::string path = ButtonReader::jsonImagePath(this, options, "fileNameData", &type);
        imageView->loadTexture(path, textureSourceOf(type));
    }

    // Without "scale9Enable" the flag is switched off explicitly, so a widget that had it on does
    // not keep it.
    const bool scale9 = json->getBoolValue(options, "scale9Enable", false);
    imageView->setScale9Enabled(scale9);
    // Size and insets are read only for a nine-slice image. With the flag on and no other keys,
    // the view becomes 80 by 80 with insets (0, 0, 1, 1); with it off, those keys are ignored even
    // if present.
    if (scale9) {
        imageView->setContentSize(bolt::Size(json->getFloatValue(options, "scale9Width", 80.0f),
                                             json->getFloatValue(options, "scale9Height", 80.0f)));
        imageView->setCapInsets(bolt::Rect(json->getFloatValue(options, "capInsetsX", 0.0f),
                                           json->getFloatValue(options, "capInsetsY", 0.0f),
                                           json->getFloatValue(options, "capInsetsWidth", 1.0f),
                                           json->getFloatValue(options, "capInsetsHeight", 1.0f)));
    }
    setColorPropsFromJson(widget, options);
}

void ImageViewReader::setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader,
                                         stExpBJsonNode* node) {
    WidgetReader::setPropsFromBinary(widget, loader, node);
    auto* imageView = static_cast<bolt::ui::ImageView*>(widget);
    beginBasicProperties(widget);

    // The four inset numbers arrive as separate records, so they are gathered here and applied
    // together after the walk. readBinaryCapInset stores the value as part of its test, which is
    // why its branch has an empty body.
    bolt::Rect capInsets;
    forEachBinaryChild(loader, node, [&](stExpBJsonNode* child, const char* key, const char* value) {
        // A return inside the lambda ends the handling of this one child, not the walk. The shared
        // handlers see each key first, so a key they accept never reaches the comparisons below.
        if (setBasicPropFromBinary(widget, loader, child, key, value)) return;
        if (setColorPropFromBinary(widget, key, value)) return;
        if (std::strcmp(key, "scale9Enable") == 0) {
            imageView->setScale9Enabled(textToBool(value));
        } else if (std::strcmp(key, "fileNameData") == 0) {
            // The type stays 0 unless binaryImagePath sets it, and then selects the texture source
            // for the load.
            int type = 0;
            const std::string path = ButtonReader::binaryImagePath(this, loader, child, &type);
            imageView->loadTexture(path, textureSourceOf(type));
        } else if (std::strcmp(key, "scale9Width") == 0) {
            // Each dimension keeps the other as it is at that moment.
            imageView->setContentSize(bolt::Size(textToFloat(value), imageView->getContentSize().height));
        } else if (std::strcmp(key, "scale9Height") == 0) {
            // From a size of 10 by 10, a width of 120 gives 120 by 10 and a following height of 40
            // gives 120 by 40. The reverse order ends the same, provided nothing resizes the view
            // in between.
            imageView->setContentSize(bolt::Size(imageView->getContentSize().width, textToFloat(value)));
        } else if (readBinaryCapInset(key, value, &capInsets)) {
        }
    });
    // Unlike the button, the insets go in before the basic properties end.
    if (imageView->isScale9Enabled()) imageView->setCapInsets(capInsets);
    // Closes the bracket opened by beginBasicProperties, after every child has been seen.
    endBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> ImageViewReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    // FlatBuffers cannot build one table inside another, so the common options, and later the
    // image data, are finished before the image view's own table is started.
    const auto common = flatbuffers::Offset<SlbWidgetOptions>(
        WidgetReader::getInstance()->createOptionsFromXml(element, builder).o);

    ButtonReader::XmlScale9 scale9;
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        scale9.readAttribute(attribute->Name(), attribute->Value());
    }

    ResourceReference image;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        // The nine-slice helper gets each child first; only a child it declines is compared with
        // "FileData".
        if (scale9.readChild(child)) continue;
        if (std::strcmp(child->Name(), "FileData") == 0) {
            ButtonReader::readXmlImage(child, true, &image, builder);
        }
    }

    const auto fileNameData = image.build(builder);
    // Structs are stored inline in the table, so these locals need to live only until the create
    // call has copied them.
    const SlbCapInsets capInsets = scale9.capInsets();
    const SlbSize scale9Size = scale9.size();
    const auto options =
        CreateSlbImageViewOptions(*builder, common, fileNameData, &capInsets, &scale9Size, scale9.enabled);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Applies a finished table: image first, then the flag, the common options, and last the size, so
// that the size chosen below is the one that remains.
void ImageViewReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* table) {
    auto* imageView = static_cast<bolt::ui::ImageView*>(node);
    const SlbImageViewOptions* options = optionsAs<SlbImageViewOptions>(table);

    // An image that does not load shows a label, even when there is no name to show.
    ButtonReader::applyImageResource(
        imageView, options->fileNameData(), true,
        [imageView](const std::string& path, bolt::ui::Widget::TextureSource type) {
            imageView->loadTexture(path, type);
        });

    const bool scale9 = options->scale9Enabled();
    imageView->setScale9Enabled(scale9);

    ButtonReader::applyCommonOptions(imageView, options->widgetOptions());

    // The size has two sources. Nine-slice views use the table's own scale-9 size and clear both
    // automatic sizing switches first; other views use the size in the common options and leave
    // those switches alone.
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

// Returns null when the widget cannot be created; otherwise the table is applied before the node
// is handed back.
bolt::Node* ImageViewReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::ImageView* imageView = bolt::ui::ImageView::create();
    if (imageView == nullptr) return nullptr;
    setPropsWithOptions(imageView, options);
    return imageView;
}

}  // namespace studio
