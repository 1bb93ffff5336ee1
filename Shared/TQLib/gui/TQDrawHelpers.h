#pragma once
// Drawing helpers of the library's controls: aligned text, bars scaled from cap and tile bitmaps,
// and the placement of a pop-up beside another rectangle. Bitmaps are drawn with
// CBitmap::draw(context, rect, offset), which copies the part starting at offset into rect.
#include "vstgui/CColor.h"
#include "vstgui/CRect.h"

namespace VSTGUI {
class CBitmap;
class CDrawContext;
}  // namespace VSTGUI

// Modes 0 and 1 cut the text from the end, a character at a time, until it is no wider than r,
// then draw it left-aligned (0) or centred (1). Mode 2 centres a text narrower than r and draws
// a wider one left-aligned; any higher mode draws it right-aligned, uncut.
void drawStringAligned(VSTGUI::CDrawContext* ctx, VSTGUI::CRect r, const char* text, unsigned int mode);

// A bar of r's full height: the caps at both ends, middle tiles between them from the left cap,
// the last cut at the right cap. The first middle tile is always drawn.
void drawLeftMiddleRight(VSTGUI::CDrawContext* ctx, VSTGUI::CBitmap* leftCap, VSTGUI::CBitmap* middle,
                         VSTGUI::CBitmap* rightCap, VSTGUI::CRect r);
// The two caps and the space between them filled with c.
void drawLeftRightColor(VSTGUI::CDrawContext* ctx, VSTGUI::CBitmap* leftCap, VSTGUI::CBitmap* rightCap,
                        VSTGUI::CColor c, VSTGUI::CRect r);
// Whole tiles from r's left edge while a tile ends left of r's right edge, then one last tile cut
// at the right edge.
void drawContinues(VSTGUI::CDrawContext* ctx, VSTGUI::CBitmap* tile, VSTGUI::CRect r);
// A three-part bar height pixels high from r's top, every part drawn from the bitmaps' row
// offsetY.
void drawRangeWithOffset(VSTGUI::CDrawContext* ctx, VSTGUI::CRect r, VSTGUI::CBitmap* leftCap,
                         VSTGUI::CBitmap* rightCap, VSTGUI::CBitmap* middle, int height, int offsetY);
// A bar filled to the fraction relative of r's width, as high as the right cap; the right cap is
// revealed bit by bit as the fill passes into it.
void drawRangeWithRelative(VSTGUI::CDrawContext* ctx, VSTGUI::CRect r, VSTGUI::CBitmap* leftCap,
                           VSTGUI::CBitmap* rightCap, VSTGUI::CBitmap* middle, float relative);

// A rectangle of box's size beside anchor, gap pixels away: side 0 left, 1 right, 2 above,
// 3 below, centred along that side; moved right / down to keep a negative left / top edge at 0.
// Any other side gives {0, 0, width, height}.
VSTGUI::CRect calcPosition(int side, const VSTGUI::CRect& anchor, const VSTGUI::CRect& box, int gap);
