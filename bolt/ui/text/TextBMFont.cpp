/*
 * Shows text in a bitmap font through one label owned by the widget. The font file and the text
 * may arrive in either order: both go straight to the label, but the widget is measured from it
 * only after a font file has been set. Each measured change raises the adapt flag, which
 * adaptRenderers lowers when it fits the label to the widget.
 */
#include "bolt/ui/text/TextBMFont.h"

#include <new>

#include "bolt/foundation/ObjectFactory.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/ui/widgets/WidgetImage.h"

namespace bolt {
namespace ui {

namespace {
const ObjectFactory::TypeInfo kTextBMFontTypeInfo("TextBMFont", &TextBMFont::createInstance);
}  // namespace

TextBMFont::TextBMFont() = default;

TextBMFont::~TextBMFont() = default;

TextBMFont* TextBMFont::create() {
    auto* widget = new (std::nothrow) TextBMFont();
    if (widget && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& filename) {
    auto* widget = new (std::nothrow) TextBMFont();
    if (widget && widget->init()) {
        // The font goes first so that setString finds _fntFileHasInit raised and measures the
        // final text.
        widget->setFntFile(filename);
        widget->setString(text);
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

Ref* TextBMFont::createInstance() {
    return create();
}

std::string TextBMFont::getDescription() const {
    return "TextBMFont";
}

void TextBMFont::createRenderers() {
    _labelBMFontRenderer = Label::create();
    addProtectedChild(_labelBMFontRenderer.get(), -1, -1);
}

void TextBMFont::setFntFile(const std::string& fileName) {
    // Leaving here keeps the previous font and, if none was set, keeps _fntFileHasInit false.
    if (fileName.empty()) return;
    _fntFileName = fileName;
    _labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO);
    _fntFileHasInit = true;
    fitContentSizeToRenderer(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::setString(const std::string& value) {
    if (value == _labelBMFontRenderer->getString()) return;
    _stringValue = value;
    _labelBMFontRenderer->setString(value);
    // The text is stored and handed to the label by now; its size is picked up when setFntFile
    // measures the label.
    if (!_fntFileHasInit) return;
    fitContentSizeToRenderer(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

int64_t TextBMFont::getStringLength() const {
    return static_cast<int64_t>(_labelBMFontRenderer->getStringLength());
}

Node* TextBMFont::getVirtualRenderer() {
    return _labelBMFontRenderer.get();
}

Size TextBMFont::getVirtualRendererSize() const {
    return _labelBMFontRenderer->getContentSize();
}

void TextBMFont::handleSizeChanged() {
    Widget::handleSizeChanged();
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers() {
    if (!_labelBMFontRendererAdaptDirty) return;
    _labelBMFontRendererAdaptDirty = false;
    // The label's size is read at fit time, so several changes before this call lead to one fit
    // with the latest text.
    const RendererFit fit{_labelBMFontRenderer.get(), _labelBMFontRenderer->getContentSize(), !_ignoreSize,
                          nullptr};
    fitWidgetRenderer(fit, _contentSize, Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
}

Widget* TextBMFont::createCloneInstance() {
    return create();
}

void TextBMFont::copyOwnProperties(Widget* model) {
    auto* font = dynamic_cast<TextBMFont*>(model);
    if (!font) return;
    // Same order as in create: with the font in place, the text that follows sizes the clone. A
    // model without a font file passes an empty name, which changes nothing.
    setFntFile(font->_fntFileName);
    setString(font->_stringValue);
}

}  // namespace ui
}  // namespace bolt
