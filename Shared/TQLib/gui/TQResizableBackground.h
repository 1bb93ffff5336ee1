#pragma once
// A panel background of any size drawn from a nine-part bitmap set: four corners, edge tiles
// along the four sides and a fill colour in the middle; or, in corners-only mode, four corner
// bitmaps with everything else filled. It does not own its bitmaps.
#include "vstgui/CColor.h"
#include "vstgui/CRect.h"

namespace VSTGUI {
class CBitmap;
class CDrawContext;
}  // namespace VSTGUI

class TQResizableBackground {
public:
    // Stores everything; valid once the four corners (corners-only) or all eight drawing bitmaps
    // are given, and then the bitmaps that will be drawn are made ready.
    void init(VSTGUI::CColor fill, VSTGUI::CBitmap* topLeft, VSTGUI::CBitmap* topRight, VSTGUI::CBitmap* top,
              VSTGUI::CBitmap* bottomLeft, VSTGUI::CBitmap* bottomRight, VSTGUI::CBitmap* bottom, VSTGUI::CBitmap* left,
              VSTGUI::CBitmap* right, VSTGUI::CBitmap* extra, bool cornersOnly);
    // Nothing while not valid.
    void draw(VSTGUI::CRect r, VSTGUI::CDrawContext* ctx);

    VSTGUI::CBitmap* topLeft = nullptr;
    VSTGUI::CBitmap* topRight = nullptr;
    VSTGUI::CBitmap* top = nullptr;
    VSTGUI::CBitmap* bottomLeft = nullptr;
    VSTGUI::CBitmap* bottomRight = nullptr;
    VSTGUI::CBitmap* bottom = nullptr;
    VSTGUI::CBitmap* left = nullptr;
    VSTGUI::CBitmap* right = nullptr;
    VSTGUI::CBitmap* extra = nullptr;  // kept, not drawn
    VSTGUI::CColor fillColor;
    bool valid = false;
    bool cornersOnly = false;
};
