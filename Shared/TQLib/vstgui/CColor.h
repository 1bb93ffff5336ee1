#pragma once
#include <cstdint>

namespace VSTGUI {

// Four bytes in memory order red, green, blue, alpha; as a little-endian word red is the
// lowest byte.
struct CColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;

    bool operator==(const CColor&) const = default;
};
static_assert(sizeof(CColor) == 4, "a colour is four bytes");

inline constexpr CColor kTransparentCColor{255, 255, 255, 0};
inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kGreyCColor{127, 127, 127, 255};
inline constexpr CColor kRedCColor{255, 0, 0, 255};
inline constexpr CColor kGreenCColor{0, 255, 0, 255};
inline constexpr CColor kBlueCColor{0, 0, 255, 255};
inline constexpr CColor kYellowCColor{255, 255, 0, 255};
inline constexpr CColor kMagentaCColor{255, 0, 255, 255};
inline constexpr CColor kCyanCColor{0, 255, 255, 255};
// These carry alpha 0.
inline constexpr CColor kYellowCColor3{255, 255, 100, 0};
inline constexpr CColor kDarkOrange{245, 127, 55, 0};
inline constexpr CColor kBrightBlue{69, 196, 220, 0};
inline constexpr CColor kTQYellow{203, 203, 141, 0};
inline constexpr CColor kTQRed{203, 101, 101, 0};
inline constexpr CColor kTQGreen{101, 203, 101, 0};
inline constexpr CColor kTQBlue{128, 179, 179, 0};
// A colour never chosen: optional colours equal to it count as none.
inline constexpr CColor kTQInvalidColor{1, 1, 1, 0};

}  // namespace VSTGUI
