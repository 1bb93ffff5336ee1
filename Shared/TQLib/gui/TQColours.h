#pragma once
// The library's colour table (TQLIB::getTQColor, TQLIB::setTQColor) and colour arithmetic on
// CColor. A colour packed into an int has red in the lowest byte.
#include "foundation/TQLIB.h"
#include "vstgui/CColor.h"

// Index of the colour table. Entry 1 is the labels' default font colour, entry 10 the scroll
// bars' colour.
enum TQColours : int {
    kTQColour0 = 0,
    kTQColour1,
    kTQColour2,
    kTQColour3,
    kTQColour4,
    kTQColour5,
    kTQColour6,
    kTQColour7,
    kTQColour8,
    kTQColour9,
    kTQColour10,
    kTQColour11,
    kTQColour12,
    kTQColour13,
    kTQColour14,
    kTQNumColours
};

// Red, green, blue on the 0..255 scale.
using TQFloatArray3 = float[3];

VSTGUI::CColor charToCol(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
// Keeps the low byte of each argument.
VSTGUI::CColor intToCol(int r, int g, int b, int a);
VSTGUI::CColor intToCol(int packed);
int colToInt(VSTGUI::CColor c);

// Per channel, in 8-bit arithmetic: a + trunc((b - a) * (1 - f)); f = 1 gives a, f = 0 gives b.
void calcCol(float f, VSTGUI::CColor a, VSTGUI::CColor b, VSTGUI::CColor& out);
// Red, green, blue = trunc((b - a) * (1 - f) + a); alpha 254.
void calcCol(float f, const TQFloatArray3& a, const TQFloatArray3& b, VSTGUI::CColor& out);
// Red, green, blue times f, truncated and limited to 0..255; alpha kept.
VSTGUI::CColor multCol(VSTGUI::CColor& c, float f);
// Red, green, blue = (a * trunc(fa * 255) + b * trunc(fb * 255)) >> 8, modulo 256; a's alpha.
VSTGUI::CColor mixColors(VSTGUI::CColor& a, float fa, VSTGUI::CColor& b, float fb);
// Every channel (b * w + a * (256 - w)) >> 8 with w = trunc(f * 255): f = 1 never quite reaches b.
VSTGUI::CColor mixColors(const VSTGUI::CColor& a, const VSTGUI::CColor& b, float f);
// out's red, green, blue = a + b modulo 256; out's alpha kept.
void addColors(VSTGUI::CColor& out, VSTGUI::CColor& a, VSTGUI::CColor& b);
// Adds the low byte of v to red, green and blue, modulo 256.
void colorAdd(VSTGUI::CColor& c, unsigned int v);
