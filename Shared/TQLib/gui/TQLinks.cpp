/*
 * Handles the clicks and pictures of two link controls, which leave the opening itself to the
 * frame. The local link works like a button: a press only changes its picture, and the release
 * decides whether the manual opens. The web link acts on the press and has no pressed state, only
 * a hover state.
 */
#include "gui/TQLinks.h"

#include "foundation/TQLIB.h"
#include "gui/TQFrame.h"
#include "vstgui/CBitmap.h"

using namespace VSTGUI;

const char* const kTQMakerWebAddress = "https://www.tealquarry.example/";

namespace {

bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

}  // namespace

TQLocalLink::TQLocalLink(const CRect& rect, CControlListener* l, int t, TQFrame* f, const char* p, bool)
    : TQControl(rect, l, t, f) {
    if (p && *p)
        path = p;
}

TQLocalLink::~TQLocalLink() = default;

void TQLocalLink::draw(CDrawContext* context) {
    if (!isVisible())
        return;
    CBitmap* shown = overFlag ? overBitmap : getBackground();
    if (!shown)
        return;
    CRect r = size;
    // pressed is 0 or 1, so in a view 20 high the source starts at y 0 or 20. The over bitmap
    // needs a second frame too.
    shown->draw(context, r, {0, (size.bottom - size.top) * pressed});
}

MouseResult TQLocalLink::onMouseDown(CPoint& where, const long&, unsigned) {
    if (!inside(size, where) || !getMouseEnabled())
        return kMouseNotHandled;
    pressed = 1;
    setDirty(true);
    return kMouseHandled;
}

// Dragging off the link does not lift the pressed picture; only a release or a cancel does.
MouseResult TQLocalLink::onMouseMoved(CPoint&, const long&, unsigned) { return kMouseHandled; }

void TQLocalLink::onMouseCancelled(unsigned) {
    pressed = 0;
    setDirty(true);
}

MouseResult TQLocalLink::onMouseUp(CPoint& where, const long&, unsigned) {
    // Cleared before the position is tested, so a release outside also restores the picture,
    // without opening anything.
    pressed = 0;
    setDirty(true);
    if (!isVisible() || !inside(size, where))
        return kMouseNotHandled;
    if (frame)
        frame->openManual(TQLIB::getApplicationName());
    return kMouseHandledNoTracking;
}

// A null or empty address is replaced here, so url starts out with something to open.
TQWebLink::TQWebLink(const CRect& rect, CControlListener* l, int t, TQFrame* f, const char* u)
    : TQControl(rect, l, t, f), url(u && *u ? u : kTQMakerWebAddress) {}

TQWebLink::~TQWebLink() = default;

void TQWebLink::setType(eWeblinkType type) {
    if (type == kMakerSite)
        url = kTQMakerWebAddress;
}

void TQWebLink::over(int state) {
    mouseOver = state;
    // Without an over bitmap there is no hover picture to show, so no redraw is asked for.
    if (overBitmap)
        setDirty(true);
}

// Sets the hover state without a mouse event; it lasts until onMouseExited clears it.
void TQWebLink::setMOver() { over(1); }

MouseResult TQWebLink::onMouseEntered(CPoint&, const long&) {
    over(1);
    return kMouseHandled;
}

MouseResult TQWebLink::onMouseExited(CPoint&, const long&) {
    over(0);
    return kMouseHandled;
}

void TQWebLink::draw(CDrawContext* context) {
    if (!isVisible())
        return;
    CBitmap* shown = mouseOver ? overBitmap : getBackground();
    if (!shown)
        return;
    CRect r = size;
    shown->draw(context, r, {0, 0});
}

MouseResult TQWebLink::onMouseDown(CPoint& where, const long&, unsigned) {
    if (!isVisible() || !inside(size, where))
        return kMouseNotHandled;
    if (frame)
        frame->openWeblink(url.c_str());
    return kMouseHandledNoTracking;
}
