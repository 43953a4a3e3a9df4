/*
 * Shows text as cells of a character-map image by wrapping one label in a widget. setProperty and
 * setString hand their input to the label, pass the label's new size to the widget's fitting step
 * and raise the adapt flag; adaptRenderers later lowers that flag and fits the label to the
 * widget. The label exists once createRenderers has run, and the other methods use it without a
 * null test. The arguments of setProperty are kept so that a clone can be built by replaying them.
 */
#include "bolt/ui/text/TextAtlas.h"

#include <new>

#include "bolt/foundation/ObjectFactory.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/ui/widgets/WidgetImage.h"

namespace bolt {
namespace ui {

namespace {
const ObjectFactory::TypeInfo kTextAtlasTypeInfo("TextAtlas", &TextAtlas::createInstance);
}  // namespace

TextAtlas::TextAtlas() = default;

TextAtlas::~TextAtlas() = default;

TextAtlas* TextAtlas::create() {
    auto* widget = new (std::nothrow) TextAtlas();
    if (widget && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap) {
    TextAtlas* widget = create();
    if (widget) widget->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
    return widget;
}

Ref* TextAtlas::createInstance() {
    return create();
}

std::string TextAtlas::getDescription() const {
    return "TextAtlas";
}

void TextAtlas::createRenderers() {
    _labelAtlasRenderer = Label::create();
    _labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_labelAtlasRenderer.get(), -1, -1);
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap) {
    _stringValue = stringValue;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    // The first byte as a signed char, as the character-map files were always written.
    const int startChar =
        startCharMap.empty() ? 0 : static_cast<int>(static_cast<signed char>(startCharMap[0]));
    // A map starting at "0" passes 48 here, and a first byte of 0xE9 passes -23; later bytes of
    // startCharMap play no part.
    _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, startChar);
    _labelAtlasRenderer->setString(stringValue);
    fitContentSizeToRenderer(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::setString(const std::string& value) {
    // Equal text returns before the size and the flag are touched, so setting an unchanged score
    // every frame causes no refit.
    if (value == _labelAtlasRenderer->getString()) return;
    _stringValue = value;
    _labelAtlasRenderer->setString(value);
    fitContentSizeToRenderer(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

const std::string& TextAtlas::getString() const {
    return _labelAtlasRenderer->getString();
}

int64_t TextAtlas::getStringLength() const {
    return static_cast<int64_t>(_labelAtlasRenderer->getStringLength());
}

Node* TextAtlas::getVirtualRenderer() {
    return _labelAtlasRenderer.get();
}

Size TextAtlas::getVirtualRendererSize() const {
    return _labelAtlasRenderer->getContentSize();
}

void TextAtlas::handleSizeChanged() {
    Widget::handleSizeChanged();
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers() {
    if (!_labelAtlasRendererAdaptDirty) return;
    _labelAtlasRendererAdaptDirty = false;
    // The flag is already down, so this runs once per change. Stretching is requested through
    // !_ignoreSize, which is false while the widget takes the label's size.
    const RendererFit fit{_labelAtlasRenderer.get(), _labelAtlasRenderer->getContentSize(), !_ignoreSize, nullptr};
    // The target position is the widget's centre: a content size of 200 by 60 gives (100, 30).
    fitWidgetRenderer(fit, _contentSize, Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
}

Widget* TextAtlas::createCloneInstance() {
    return create();
}

void TextAtlas::copyOwnProperties(Widget* model) {
    auto* atlas = dynamic_cast<TextAtlas*>(model);
    // The cast yields null for a null model or another widget type, and nothing is copied then.
    if (!atlas) return;
    setProperty(atlas->_stringValue, atlas->_charMapFileName, atlas->_itemWidth, atlas->_itemHeight,
                atlas->_startCharMap);
}

}  // namespace ui
}  // namespace bolt
