/*
 * Holds one changeable table of colours and does per-channel arithmetic on 8-bit colours. Reads
 * and writes of the table pass the same range check. The mixing functions truncate each channel to
 * an integer and keep its low byte, so a result past 255 wraps round; multCol clamps instead.
 */
#include "gui/TQColours.h"

#include <cstdint>

#include "gui/TQTruncate.h"

using VSTGUI::CColor;

namespace {

CColor g_colourTable[kTQNumColours] = {
    {150, 150, 150, 50}, {200, 200, 200, 0}, {16, 16, 16, 16},   {50, 50, 50, 50},   {200, 200, 200, 0},
    {240, 245, 250, 0},  {100, 100, 100, 0}, {200, 210, 250, 0}, {130, 140, 170, 0}, {100, 110, 140, 0},
    {60, 60, 60, 0},     {190, 190, 190, 0}, {0, 200, 0, 0},     {250, 250, 10, 0},  {200, 210, 250, 0},
};

bool inTable(TQColours index) { return index >= 0 && index < kTQNumColours; }

int truncated(double v) { return tqTruncate(v); }

std::uint8_t lowByte(long long v) { return static_cast<std::uint8_t>(v & 0xff); }

std::uint8_t limited(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

// An index out of range reads entry 0. The reference points into the table itself, so writing
// through it changes the colour for later callers.
CColor& TQLIB::getTQColor(TQColours index) { return g_colourTable[inTable(index) ? index : 0]; }

// An index out of range is dropped here, so it cannot overwrite entry 0.
void TQLIB::setTQColor(TQColours index, CColor color) {
    if (inTable(index))
        g_colourTable[index] = color;
}

// Replaces the entry's alpha with 0 as well.
void TQLIB::setTQColor(TQColours index, char r, char g, char b) {
    setTQColor(index,
               CColor{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), 0});
}

CColor charToCol(unsigned char r, unsigned char g, unsigned char b, unsigned char a) { return {r, g, b, a}; }

CColor intToCol(int r, int g, int b, int a) { return {lowByte(r), lowByte(g), lowByte(b), lowByte(a)}; }

CColor intToCol(int packed) {
    const auto v = static_cast<std::uint32_t>(packed);
    return {lowByte(v), lowByte(v >> 8), lowByte(v >> 16), lowByte(v >> 24)};
}

int colToInt(CColor c) {
    // Widened to unsigned first: an alpha of 128 or more shifted by 24 would not fit a signed int.
    return static_cast<int>(std::uint32_t(c.red) | std::uint32_t(c.green) << 8 | std::uint32_t(c.blue) << 16 |
                            std::uint32_t(c.alpha) << 24);
}

void calcCol(float f, CColor a, CColor b, CColor& out) {
    const float k = 1.0f - f;
    // From 100 to 200 with f = 0.25, k is 0.75 and the result 175.
    auto channel = [k](std::uint8_t from, std::uint8_t to) {
        return lowByte(static_cast<long long>(from) + truncated(static_cast<float>(to - from) * k));
    };
    out = {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue), channel(a.alpha, b.alpha)};
}

void calcCol(float f, const TQFloatArray3& a, const TQFloatArray3& b, CColor& out) {
    const float k = 1.0f - f;
    auto channel = [k](float from, float to) { return lowByte(truncated((to - from) * k + from)); };
    out = {channel(a[0], b[0]), channel(a[1], b[1]), channel(a[2], b[2]), 254};
}

CColor multCol(CColor& c, float f) {
    // 200 times 1.5 is 300 and becomes 255; a negative f gives 0.
    auto channel = [f](std::uint8_t v) { return limited(truncated(static_cast<float>(v) * f)); };
    return {channel(c.red), channel(c.green), channel(c.blue), c.alpha};
}

CColor mixColors(CColor& a, float fa, CColor& b, float fb) {
    const long long wa = truncated(fa * 255.0f), wb = truncated(fb * 255.0f);
    // Weights reach 255 but the shift divides by 256: two channels of 255 at full weight give
    // 130050 >> 8 = 508, stored as 252.
    auto channel = [wa, wb](std::uint8_t x, std::uint8_t y) { return lowByte((x * wa + y * wb) >> 8); };
    return {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue), a.alpha};
}

CColor mixColors(const CColor& a, const CColor& b, float f) {
    const long long w = truncated(f * 255.0f);
    // f = 0 makes w 0 and returns a exactly.
    auto channel = [w](std::uint8_t x, std::uint8_t y) { return lowByte((y * w + x * (256 - w)) >> 8); };
    return {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue), channel(a.alpha, b.alpha)};
}

void addColors(CColor& out, CColor& a, CColor& b) {
    out.red = lowByte(a.red + b.red);
    out.green = lowByte(a.green + b.green);
    out.blue = lowByte(a.blue + b.blue);
}

void colorAdd(CColor& c, unsigned int v) {
    // Because the sums wrap, adding 255 lowers a channel by 1.
    const unsigned add = v & 0xff;
    c.red = lowByte(c.red + add);
    c.green = lowByte(c.green + add);
    c.blue = lowByte(c.blue + add);
}
