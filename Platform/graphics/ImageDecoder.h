#pragma once
// Decodes PNG, BMP and JPEG files into straight 8-bit RGBA pixels.
#include <string>

#include "Platform/graphics/Graphics.h"

namespace platform::graphics {

class ImageDecoder {
public:
    // Largest width or height accepted (cairo's limit for an image surface); a file that
    // declares more is refused before decoding.
    static constexpr int kMaxDimension = 32767;

    // True with out filled; false with a message in error (when given) and out left as it was. A
    // file that cannot be opened is told as "cannot read '<path>': <the system's reason>"; so are
    // a folder ("is a folder"), a link to nothing ("links to nothing") and any other file that is
    // not a regular one ("not a regular file").
    static bool decodeFile(const std::string& path, Image& out, std::string* error = nullptr);
};

}  // namespace platform::graphics
