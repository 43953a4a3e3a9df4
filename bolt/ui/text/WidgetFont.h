#pragma once

// How the widgets that show text (Text, TextField, the Button's title, RichText) read a font name:
// a name that resolves to an existing file through the search paths is a font file, any other name
// a system font. Each widget remembers which kind its label has; these functions keep the label
// and that record in step.

#include <string>

namespace bolt {

class Label;

namespace ui {

bool isFontFile(const std::string& fontName);

// Gives the label the font fontName at the widget's font size and answers whether it is a font
// file now. A system font replaces the font file the label had (wasFontFile) and takes the size as
// well, so that the label never shows another kind's size after a switch. A name that names a font
// file (by its extension) but finds none is drawn in the system font like any other, and `widget`
// warns that the file is missing, once per name.
bool applyWidgetFont(Label* label, const std::string& fontName, float fontSize, bool wasFontFile,
                     const char* widget);

// Gives the label a new size in the kind of font the widget holds; a font file takes whole points.
void applyWidgetFontSize(Label* label, float fontSize, bool fontFile);

}  // namespace ui
}  // namespace bolt
