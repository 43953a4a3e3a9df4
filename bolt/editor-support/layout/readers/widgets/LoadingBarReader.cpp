#include "bolt/editor-support/layout/readers/widgets/LoadingBarReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/editor-support/layout/readers/widgets/SliderReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/widgets/LoadingBar.h"

namespace studio {

// Named, not anonymous: the library may be built as one unity source.
namespace loading_bar_reader_detail {

bolt::ObjectFactory::TypeInfo loadingBarReaderType("LoadingBarReader", &LoadingBarReader::createInstance);

bolt::ui::LoadingBar::FillDirection fillDirection(int32_t direction) {
    return static_cast<bolt::ui::LoadingBar::FillDirection>(direction);
}

}  // namespace loading_bar_reader_detail

namespace lbrd = loading_bar_reader_detail;

LoadingBarReader* LoadingBarReader::getInstance() {
    static LoadingBarReader* instance = nullptr;
    if (instance == nullptr) instance = new (std::nothrow) LoadingBarReader();
    return instance;
}

bolt::Ref* LoadingBarReader::createInstance() {
    return getInstance();
}

int LoadingBarReader::getResourceType(const char* typeText) {
    return xmlResourceType(typeText);
}

bool LoadingBarReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbLoadingBarOptions>(verifier, options);
}

flatbuffers::Offset<flatbuffers::Table> LoadingBarReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->createOptionsFromXml(element, builder);

    int32_t percent = 80;
    int32_t direction = 0;
    if (const char* text = element->Attribute("ProgressType")) {
        direction = std::strcmp(text, "Left_To_Right") == 0 ? 0 : 1;
    }
    if (const char* text = element->Attribute("ProgressInfo")) percent = static_cast<int32_t>(xmlInt(text));

    ResourceReference image;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("ImageFileData"); child != nullptr;
         child = child->NextSiblingElement("ImageFileData")) {
        image.readXml(child, true, builder);
    }
    auto imageOffset = image.build(builder);

    auto options = CreateSlbLoadingBarOptions(
        *builder, flatbuffers::Offset<SlbWidgetOptions>(widgetOptions.o), imageOffset, percent, direction);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void LoadingBarReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* table) {
    auto* bar = dynamic_cast<bolt::ui::LoadingBar*>(node);
    if (bar == nullptr || table == nullptr) return;
    const auto* options = optionsAs<SlbLoadingBarOptions>(table);

    const ResourceReference image = ResourceReference::fromOptions(options->textureData());
    std::string errorText;
    if (image.check(&errorText)) {
        bar->loadTexture(image.path, textureSourceOf(image.type));
    } else {
        SliderReader::addMissingResourceLabel(bar, errorText);
    }
    bar->setDirection(lbrd::fillDirection(options->direction()));
    bar->setPercent(static_cast<float>(options->percent()));

    WidgetReader::getInstance()->setPropsWithOptions(
        node, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
}

bolt::Node* LoadingBarReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::LoadingBar* bar = bolt::ui::LoadingBar::create();
    if (bar == nullptr) return nullptr;
    setPropsWithOptions(bar, options);
    return bar;
}

}  // namespace studio
