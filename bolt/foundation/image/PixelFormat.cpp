/*
 * Keeps a single table that gives, for each pixel format in it, the GL enums for upload, the bits
 * per pixel and whether it is compressed or has alpha. Both public functions go through
 * formatTable(), so they share one map, built by whichever call comes first and handed out as
 * const. Formats without a row are simply not found.
 */
#include "bolt/foundation/image/PixelFormat.h"

namespace bolt {
namespace pixel_format_detail {

// These values must equal the GL enums of the same meaning, because they are passed to GL
// unchanged.
constexpr uint32_t kGlAlpha = 0x1906;
constexpr uint32_t kGlRgb = 0x1907;
constexpr uint32_t kGlRgba = 0x1908;
constexpr uint32_t kGlLuminance = 0x1909;
constexpr uint32_t kGlLuminanceAlpha = 0x190A;
constexpr uint32_t kGlBgra = 0x80E1;
constexpr uint32_t kGlUnsignedByte = 0x1401;
constexpr uint32_t kGlUnsignedShort4444 = 0x8033;
constexpr uint32_t kGlUnsignedShort5551 = 0x8034;
constexpr uint32_t kGlUnsignedShort565 = 0x8363;
constexpr uint32_t kGlPvrtcRgb4 = 0x8C00;
constexpr uint32_t kGlPvrtcRgb2 = 0x8C01;
constexpr uint32_t kGlPvrtcRgba4 = 0x8C02;
constexpr uint32_t kGlPvrtcRgba2 = 0x8C03;
constexpr uint32_t kNoGlValue = 0xFFFFFFFF;  // compressed formats have no format/type pair

// Built on first use so that static initialisers of other files may already ask for it.
const PixelFormatInfoMap& formatTable() {
    // Initialisation of a local static is thread-safe, so concurrent first calls build one map.
    // Values follow the field order of PixelFormatInfo: RGB565 has GL RGB twice, the packed 5-6-5
    // type, 16 bits, not compressed, no alpha.
    static const PixelFormatInfoMap table = {
        {PixelFormat::BGRA8888, {kGlBgra, kGlBgra, kGlUnsignedByte, 32, false, true}},
        {PixelFormat::RGBA8888, {kGlRgba, kGlRgba, kGlUnsignedByte, 32, false, true}},
        {PixelFormat::RGBA4444, {kGlRgba, kGlRgba, kGlUnsignedShort4444, 16, false, true}},
        {PixelFormat::RGB5A1, {kGlRgba, kGlRgba, kGlUnsignedShort5551, 16, false, true}},
        {PixelFormat::RGB565, {kGlRgb, kGlRgb, kGlUnsignedShort565, 16, false, false}},
        {PixelFormat::RGB888, {kGlRgb, kGlRgb, kGlUnsignedByte, 24, false, false}},
        // A8 counts as having no alpha: it is drawn as a mask, not blended as a coloured image.
        {PixelFormat::A8, {kGlAlpha, kGlAlpha, kGlUnsignedByte, 8, false, false}},
        {PixelFormat::I8, {kGlLuminance, kGlLuminance, kGlUnsignedByte, 8, false, false}},
        {PixelFormat::AI88, {kGlLuminanceAlpha, kGlLuminanceAlpha, kGlUnsignedByte, 16, false, true}},
        {PixelFormat::PVRTC2, {kGlPvrtcRgb2, kNoGlValue, kNoGlValue, 2, true, false}},
        {PixelFormat::PVRTC2A, {kGlPvrtcRgba2, kNoGlValue, kNoGlValue, 2, true, true}},
        {PixelFormat::PVRTC4, {kGlPvrtcRgb4, kNoGlValue, kNoGlValue, 4, true, false}},
        {PixelFormat::PVRTC4A, {kGlPvrtcRgba4, kNoGlValue, kNoGlValue, 4, true, true}},
    };
    return table;
}

}  // namespace pixel_format_detail

const PixelFormatInfoMap& getPixelFormatInfoTable() {
    return pixel_format_detail::formatTable();
}

// The pointer leads into the shared map, so the caller must not free it. NONE, AUTO and ETC, for
// example, have no row and give null, so test the result before use.
const PixelFormatInfo* findPixelFormatInfo(PixelFormat format) {
    const auto& table = pixel_format_detail::formatTable();
    auto it = table.find(format);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace bolt
