#pragma once
// Writes an image as an uncompressed 24-bit BMP file (BITMAPINFOHEADER, rows bottom first). A
// BMP has no alpha of its own: where the image is transparent, white shows, the colour that the
// view framework keys out when it draws a bitmap transparently.
#include <cstdint>
#include <string>
#include <vector>

// The file's bytes for width x height pixels of cairo's ARGB32 layout (native-endian words
// 0xAARRGGBB, premultiplied), rows stride bytes apart. Empty for a size that is not positive or
// a stride too small for the width.
std::vector<std::uint8_t> tqEncodeBmp24(const std::uint8_t* pixels, int width, int height, int stride);
