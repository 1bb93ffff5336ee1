#pragma once
#include <cstdint>

namespace VSTGUI {

// Coordinates are signed 64-bit pixels.
using CCoord = long;
static_assert(sizeof(CCoord) == 8, "coordinates are 64-bit");

struct CPoint {
    CCoord x = 0;
    CCoord y = 0;  // grows downward
};

}  // namespace VSTGUI
