// The icon and the background picture, built into the program.
#pragma once

#include <cstddef>

#include "platform.h"

class Fl_RGB_Image;
class Fl_Image;

namespace unixsys {

struct AssetBytes {
    const unsigned char* data;
    std::size_t size;
};

// The file's bytes as embedded at build time (generated from assets/).
AssetBytes EmbeddedAsset(sys::Asset asset);

// The icon file's 32 x 32 image with its transparency, decoded once.
const Fl_RGB_Image* IconImage();

// A picture asset decoded once; nullptr for Asset::NoAsset or a file that does not decode.
Fl_Image* PictureImage(sys::Asset asset);

// Decodes a 32 x 32, 8 bits per pixel icon file into RGBA; nullptr when the
// data is not such a file.
Fl_RGB_Image* DecodeIcon(const unsigned char* data, std::size_t size);

}  // namespace unixsys
