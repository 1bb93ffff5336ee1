#pragma once
// A bitmap drawn pixel by pixel, for test pictures.
#include <cstdint>

#include "vstgui/CBitmap.h"
#include "vstgui/CColor.h"
#include "vstgui/CFrame.h"

namespace toolpixels {

// A bitmap of width x height whose pixel (x, y) is colourOf(x, y).
template <class ColourOf>
VSTGUI::CBitmap* pixelBitmap(VSTGUI::CFrame& frame, long width, long height, ColourOf colourOf) {
    auto* bitmap = new VSTGUI::CBitmap(frame, width, height);
    auto* p = static_cast<std::uint8_t*>(bitmap->getHandle());
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x, p += 4) {
            const VSTGUI::CColor c = colourOf(x, y);
            p[0] = c.alpha, p[1] = c.red, p[2] = c.green, p[3] = c.blue;
        }
    return bitmap;
}

}  // namespace toolpixels
