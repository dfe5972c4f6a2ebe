// assets.h on FLTK's image classes: the icon and the background picture built into the program.
#include <FL/Fl_JPEG_Image.H>
#include <FL/Fl_RGB_Image.H>

#include <cstdint>
#include <map>

#include "assets.h"

namespace unixsys {

namespace {
// Bytes are combined low first, whatever the machine's own byte order. The top byte is widened
// before its shift, because a value from 0x80 up would not fit a signed int.
std::uint32_t Read32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t Read16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
}  // namespace

Fl_RGB_Image* DecodeIcon(const unsigned char* data, std::size_t size) {
    constexpr int side = 32;
    constexpr std::size_t headerSize = 6 + 16, infoSize = 40, paletteSize = 256 * 4;
    constexpr std::size_t pixelsSize = side * side, maskSize = side * 4;
    // The smallest size that can hold all parts: 22 + 40 + 1024 + 1024 + 128 = 2238 bytes.
    if (!data || size < headerSize + infoSize + paletteSize + pixelsSize + maskSize) return nullptr;
    if (Read16(data + 2) != 1 || Read16(data + 4) < 1) return nullptr;
    // The first image's entry starts at byte 6 and keeps the image's offset 12 bytes in, so
    // further images in the file are ignored.
    std::uint32_t offset = Read32(data + 6 + 12);
    if (offset + infoSize + paletteSize + pixelsSize + maskSize > size) return nullptr;
    const unsigned char* info = data + offset;
    if (Read32(info) != infoSize || Read32(info + 4) != side || Read16(info + 14) != 8) return nullptr;
    const unsigned char* palette = info + infoSize;
    const unsigned char* pixels = palette + paletteSize;
    const unsigned char* mask = pixels + pixelsSize;

    auto* rgba = new unsigned char[side * side * 4];
    for (int y = 0; y < side; ++y) {
        int row = side - 1 - y;  // stored bottom-up
        for (int x = 0; x < side; ++x) {
            const unsigned char* entry = palette + 4 * pixels[row * side + x];
            // The mask has one bit per pixel, leftmost pixel in the high bit: x = 10 reads byte 1
            // of the row with 0x20.
            bool transparent = mask[row * 4 + x / 8] & (0x80 >> (x % 8));
            unsigned char* out = rgba + 4 * (y * side + x);
            // Palette entries hold blue first, while FLTK wants red first.
            out[0] = entry[2];
            out[1] = entry[1];
            out[2] = entry[0];
            out[3] = transparent ? 0 : 255;
        }
    }
    auto* image = new Fl_RGB_Image(rgba, side, side, 4);
    // Hands the pixel array to the image, which then frees it; otherwise it would leak.
    image->alloc_array = 1;
    return image;
}

const Fl_RGB_Image* IconImage() {
    static Fl_RGB_Image* icon = [] {
        AssetBytes bytes = EmbeddedAsset(sys::Asset::Icon);
        return DecodeIcon(bytes.data, bytes.size);
    }();
    return icon;
}

Fl_Image* PictureImage(sys::Asset asset) {
    static std::map<sys::Asset, Fl_Image*> pictures;
    if (asset == sys::Asset::NoAsset) return nullptr;
    auto found = pictures.find(asset);
    if (found != pictures.end()) return found->second;
    AssetBytes bytes = EmbeddedAsset(asset);
    Fl_Image* image = nullptr;
    if (bytes.data) {
        auto* jpeg = new Fl_JPEG_Image("background.jpg", bytes.data);
        if (jpeg->w() > 0 && jpeg->h() > 0 && jpeg->d() > 0) {
            image = jpeg;
        } else {
            delete jpeg;
        }
    }
    // A failure is stored as nullptr too, so it is not decoded again. Callers share the stored
    // image and must not delete it.
    pictures[asset] = image;
    return image;
}

}  // namespace unixsys
