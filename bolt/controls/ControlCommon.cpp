#include "bolt/controls/ControlCommon.h"

#include <algorithm>
#include <cmath>

#include "bolt/scene/sprites/Sprite.h"

namespace bolt {
namespace extension {

Sprite* ControlCommon::addSpriteToTarget(const std::string& spriteName, Node* target, const Vec2& pos,
                                         const Vec2& anchor) {
    Sprite* sprite = Sprite::createWithSpriteFrameName(spriteName);
    if (!sprite) return nullptr;
    sprite->setPosition(pos);
    sprite->setAnchorPoint(anchor);
    target->addChild(sprite);
    return sprite;
}

HsvColour ControlCommon::hsvFromRgb(const RgbaColour& value) {
    HsvColour out;
    double min = std::min(value.r, std::min(value.g, value.b));
    double max = std::max(value.r, std::max(value.g, value.b));
    out.v = max;
    if (!(max > 0.0)) {
        out.h = -1;
        out.s = 0;
        return out;
    }
    double delta = max - min;
    out.s = delta / max;
    // A grey divides zero by zero here: its hue is not a number, which rgbFromHsv turns back into
    // the same grey.
    if (value.r >= max)
        out.h = (value.g - value.b) / delta;
    else if (value.g >= max)
        out.h = 2.0 + (value.b - value.r) / delta;
    else
        out.h = 4.0 + (value.r - value.g) / delta;
    out.h *= 60.0;
    if (out.h < 0.0) out.h += 360.0;
    return out;
}

RgbaColour ControlCommon::rgbFromHsv(const HsvColour& value) {
    RgbaColour out;
    out.a = 1;
    if (value.s <= 0.0) {
        double grey = std::isnan(value.h) ? value.v : 0.0;
        out.r = out.g = out.b = grey;
        return out;
    }
    // A grey's hue is not a number: it reads as 0 here rather than reaching the integer conversion.
    double hh = (value.h >= 360.0 || std::isnan(value.h)) ? 0.0 : value.h / 60.0;
    // Far below zero every sector is "another value"; the bound keeps the conversion defined.
    long i = hh > -6.0 ? static_cast<long>(hh) : -1;
    double f = hh - i;
    double p = value.v * (1.0 - value.s);
    double q = value.v * (1.0 - value.s * f);
    double t = value.v * (1.0 - value.s * (1.0 - f));
    switch (i) {
        case 0: out.r = value.v; out.g = t; out.b = p; break;
        case 1: out.r = q; out.g = value.v; out.b = p; break;
        case 2: out.r = p; out.g = value.v; out.b = t; break;
        case 3: out.r = p; out.g = q; out.b = value.v; break;
        case 4: out.r = t; out.g = p; out.b = value.v; break;
        default: out.r = value.v; out.g = p; out.b = q; break;
    }
    return out;
}

Rect ControlCommon::rectUnion(const Rect& src1, const Rect& src2) {
    float minX = src2.getMinX() < src1.getMinX() ? src2.getMinX() : src1.getMinX();
    float minY = src2.getMinY() < src1.getMinY() ? src2.getMinY() : src1.getMinY();
    float maxX = std::max(src1.getMaxX(), src2.getMaxX());
    float maxY = std::max(src1.getMaxY(), src2.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Color3B ControlCommon::toColor3B(const RgbaColour& value) {
    // Black's hue of -1 with some saturation gives channels a little below 0: they count as 0.
    auto channel = [](double c) { return static_cast<unsigned char>(std::min(std::max(c, 0.0), 1.0) * 255.0); };
    return Color3B(channel(value.r), channel(value.g), channel(value.b));
}

}  // namespace extension
}  // namespace bolt
