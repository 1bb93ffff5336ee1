#pragma once
// Shared pieces of the test card pages: colours, panels and generated bitmaps.
#include <cstdint>

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/CFrame.h"

namespace testcard {

using namespace VSTGUI;

inline constexpr CColor kPanel{38, 44, 52, 255}, kInk{230, 230, 230, 255}, kTeal{0, 170, 170, 255},
    kOrange{255, 140, 0, 255}, kMagenta{255, 0, 255, 255}, kGrey{128, 128, 128, 255};

inline void panel(CDrawContext& dc, const CRect& r, const char* title, CFontDesc* font) {
    dc.setFillColor(kPanel);
    dc.drawRect(r, kStyleFilled);
    dc.setFont(font, 16);
    dc.setFontColor(kTeal);
    dc.drawString(title, CRect{r.left + 10, r.top + 4, r.right - 10, r.top + 28}, 0, kAlignLeft);
}

// A pixel bitmap (alpha, red, green, blue bytes) filled by f(x, y) -> 0xAARRGGBB.
template <class F>
inline CBitmap* pixelBitmap(CFrame& frame, long w, long h, F f) {
    auto* b = new CBitmap(frame, w, h);
    auto* p = static_cast<std::uint8_t*>(b->getHandle());
    for (long y = 0; y < h && p; ++y)
        for (long x = 0; x < w; ++x, p += 4) {
            const std::uint32_t v = f(x, y);
            p[0] = v >> 24, p[1] = (v >> 16) & 0xff, p[2] = (v >> 8) & 0xff, p[3] = v & 0xff;
        }
    return b;
}

// The page of the library's drawing helpers (nine-part backgrounds, bars, placement, aligned
// text), width x height.
constexpr int kHelpersWidth = 1500, kHelpersHeight = 1030;
void drawHelpersPage(CDrawContext& dc, CFrame& frame);

}  // namespace testcard

class TQFrame;

namespace testcard {

// The page of the library's controls, built into a frame of width x height that then draws it.
constexpr int kControlsWidth = 800, kControlsHeight = 640;
void buildControlsPage(TQFrame* frame);

// The page of the option menu: a frame of width x height with a menu and a sub-menu open.
constexpr int kMenuWidth = 760, kMenuHeight = 400;
TQFrame* buildMenuPage();

}  // namespace testcard
