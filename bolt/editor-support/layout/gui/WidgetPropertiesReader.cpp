/*
 * Carries out the part of a layout read that does not depend on the editor generation.
 * readJsonDocument loads the sprite sheets, has the subclass build the widget tree through
 * readJsonWidget, sizes the root and then hands over the action list. The static helpers turn
 * class names into widgets and widget readers through the object factory. The counters that bound
 * the tree and the sheets start at zero with the object and are not reset, so each read needs a
 * new reader.
 */
#include "bolt/editor-support/layout/gui/WidgetPropertiesReader.h"

#include <rapidjson/document.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/actions/ActionManagerEx.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/scroll/ListView.h"
#include "bolt/ui/scroll/PageView.h"
#include "bolt/ui/scroll/ScrollView.h"
#include "bolt/ui/text/Text.h"
#include "bolt/ui/text/TextAtlas.h"
#include "bolt/ui/text/TextBMFont.h"
#include "bolt/ui/text/TextField.h"
#include "bolt/ui/widgets/Button.h"
#include "bolt/ui/widgets/CheckBox.h"
#include "bolt/ui/widgets/ImageView.h"
#include "bolt/ui/widgets/LoadingBar.h"
#include "bolt/ui/widgets/Slider.h"

namespace studio {

WidgetPropertiesReader::WidgetPropertiesReader() = default;
WidgetPropertiesReader::~WidgetPropertiesReader() = default;

// Both bounds are tested before either counter rises, so a refused entry changes neither and must
// not be followed by leaveWidget. With 256 entries open, a further nested one is refused, while
// later entries at a higher level can still be read.
bool WidgetPropertiesReader::enterWidget() {
    if (_depth >= kMaxWidgetDepth || _widgetsRead >= kMaxWidgetsPerRead) {
        if (!_limitLogged) {
            _limitLogged = true;
            bolt::printLog(
                "WidgetPropertiesReader: the widget tree is deeper than %d levels or holds more than %d "
                "widgets; the rest is left out",
                kMaxWidgetDepth, kMaxWidgetsPerRead);
        }
        return false;
    }
    ++_depth;
    // Unlike the depth, this count does not fall when an entry ends. Once it reaches 20000, each
    // later entry of the read is refused.
    ++_widgetsRead;
    return true;
}

void WidgetPropertiesReader::loadSpriteSheet(const std::string& plist) {
    if (plist.empty()) return;
    if (_spriteSheets >= kMaxSpriteSheetsPerRead) {
        if (!_sheetLimitLogged) {
            _sheetLimitLogged = true;
            bolt::printLog(
                "WidgetPropertiesReader: the file lists more than %d sprite sheets; the rest are not loaded",
                kMaxSpriteSheetsPerRead);
        }
        return;
    }
    // Counts requests, not loaded sheets: a name listed twice counts twice, and one whose file
    // cannot be loaded counts too.
    ++_spriteSheets;
    bolt::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist);
}

void WidgetPropertiesReader::applyDesignSize(bolt::ui::Widget* root, float designWidth, float designHeight) {
    const bolt::Size& size = root->getContentSize();
    // One non-zero dimension is enough to keep the file's size, so a root of 0 x 40 stays as it
    // is. A layout root of 0 x 0 with a design size of 960 x 640 becomes 960 x 640. The root must
    // not be null here.
    if (std::fabs(size.width) > FLT_EPSILON || std::fabs(size.height) > FLT_EPSILON) return;
    if (auto* layout = dynamic_cast<bolt::ui::Layout*>(root))
        layout->setContentSize(bolt::Size(designWidth, designHeight));
}

stExpBJsonNode* WidgetPropertiesReader::findBinaryChild(BJsonLoader* loader, stExpBJsonNode* node,
                                                        const char* key) {
    if (loader == nullptr || node == nullptr) return nullptr;
    // The loader checked every child range of the file when it took the image.
    stExpBJsonNode* children = node->getChildren(loader);
    const int count = node->getChildCount();
    for (int i = 0; children != nullptr && i < count; ++i) {
        const char* name = children[i].getKeyName(loader);
        // The result points into the child array itself, so the caller must not delete it or use
        // it after the loader's image is gone.
        if (name != nullptr && std::strcmp(name, key) == 0) return &children[i];
    }
    return nullptr;
}

bolt::ui::Widget* WidgetPropertiesReader::readJsonDocument(const rapidjson::Value& document,
                                                           const std::string& pathPrefix,
                                                           const std::string& fileName) {
    // Set first, because the sheet names below are joined to it and subclasses can read it while
    // they build widgets.
    _pathPrefix = pathPrefix;
    JsonAccessor* json = JsonAccessor::getInstance();

    // The sheets come before the tree, so that their frames are already in the cache when the
    // widgets are made.
    const int textures = json->getArrayCount(document, "textures", 0);
    for (int i = 0; i < textures; ++i) {
        // A null or non-text element names no sprite sheet.
        const char* plist = json->getStringValueFromArray(document, "textures", static_cast<unsigned>(i));
        if (plist != nullptr && plist[0] != '\0') loadSpriteSheet(_pathPrefix + plist);
    }
    const float designWidth = json->getFloatValue(document, "designWidth", 0.0f);
    const float designHeight = json->getFloatValue(document, "designHeight", 0.0f);

    bolt::ui::Widget* root = readJsonWidget(json->getSubValue(document, "widgetTree"));
    // A tree that yields no root widget has nothing to size or animate.
    if (root == nullptr) return nullptr;
    // This has to follow the tree: only after the root's own options are applied is it known
    // whether the file left it unsized.
    applyDesignSize(root, designWidth, designHeight);

    // Comes last, since the action list is read together with the finished root.
    ActionManagerEx::getInstance()->readActionListFromJson(fileName, json->getSubValue(document, "animation"), root);
    return root;
}

std::string WidgetPropertiesReader::mapEditorClassName(const std::string& className) {
    return bolt::StudioLoader::mapEditorClassName(className);
}

std::string WidgetPropertiesReader::getReaderNameForClass(const std::string& className) {
    // Mapping first lets an editor alias share the reader of its class: "Panel" becomes "Layout"
    // and gives "LayoutReader". Other names just get the suffix, whether or not such a reader is
    // registered.
    return mapEditorClassName(className) + "Reader";
}

bolt::ui::Widget* WidgetPropertiesReader::createWidgetByClassName(const std::string& className) {
    bolt::Ref* object = bolt::ObjectFactory::getInstance()->createObject(mapEditorClassName(className));
    // The cast gives null both when the factory made nothing and when the name belongs to a class
    // that is not a widget.
    return dynamic_cast<bolt::ui::Widget*>(object);
}

WidgetReaderProtocol* WidgetPropertiesReader::createReaderByName(const std::string& readerName) {
    // The name is used as it stands, without the alias mapping, so "PanelReader" does not lead to
    // "LayoutReader". Pass a name that getReaderNameForClass or getReaderNameForWidget has
    // produced.
    bolt::Ref* object = bolt::ObjectFactory::getInstance()->createObject(readerName);
    return dynamic_cast<WidgetReaderProtocol*>(object);
}

std::string WidgetPropertiesReader::getReaderNameForWidget(const bolt::ui::Widget* widget) {
    using namespace bolt::ui;
    if (widget == nullptr) return std::string();
    // Derived classes before their bases: a list view is a scroll view is a layout.
    if (dynamic_cast<const Button*>(widget)) return "ButtonReader";
    // The casts also match subclasses, so a custom widget gets the reader of the first class in
    // this chain that it derives from: one derived from ImageView gives "ImageViewReader".
    if (dynamic_cast<const CheckBox*>(widget)) return "CheckBoxReader";
    if (dynamic_cast<const ImageView*>(widget)) return "ImageViewReader";
    if (dynamic_cast<const TextAtlas*>(widget)) return "TextAtlasReader";
    if (dynamic_cast<const TextBMFont*>(widget)) return "TextBMFontReader";
    if (dynamic_cast<const Text*>(widget)) return "TextReader";
    if (dynamic_cast<const LoadingBar*>(widget)) return "LoadingBarReader";
    if (dynamic_cast<const Slider*>(widget)) return "SliderReader";
    if (dynamic_cast<const TextField*>(widget)) return "TextFieldReader";
    if (dynamic_cast<const ListView*>(widget)) return "ListViewReader";
    if (dynamic_cast<const PageView*>(widget)) return "PageViewReader";
    if (dynamic_cast<const ScrollView*>(widget)) return "ScrollViewReader";
    if (dynamic_cast<const Layout*>(widget)) return "LayoutReader";
    return "WidgetReader";
}

}  // namespace studio
