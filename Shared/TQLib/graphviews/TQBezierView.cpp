/*
 * Turns mouse input into edits of a TQBezierPath and draws the result. A pointer position goes
 * through toUnit into a free, grid or step edit that changes the path's linked points in place;
 * path->calculate then refills the samples and changestate is stepped. update notices that step
 * through refreshCondition, copies the samples into graphBuffer, updates alphaView and marks the
 * view dirty, and draw paints graph, grid, polygon and points. selectedPoint is set by a press and
 * cleared by the release. It and hoverPoint point into the path's own list, so anchors are deleted
 * through deleteAnchor, which clears them when their point goes.
 */
#include "graphviews/TQBezierView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphviews/TQBezierPath.h"
#include "graphviews/TQBufferAlpha.h"
#include "graphviews/TQBufferAlphaView.h"
#include "gui/TQFrame.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/TQCocoaViewMorvelin.h"

using namespace VSTGUI;

namespace {

// A rectangle less than 2 * d wide or high comes out inverted, so update and draw test the size of
// the result before they use it.
CRect insetBy(const CRect& r, long d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// The grid line nearest to x, as a column count.
double nearestColumn(double x, int columns) { return std::trunc(x * columns + 0.5); }

// Positions less than this many columns apart lie on the same grid line: k / columns is not exact
// in binary for most column counts.
constexpr double kColumnTolerance = 1e-6;

// Anchors and controls alternate in the list, so the neighbouring anchor is two links away. The
// argument must be an anchor; for the first one the result is null.
TQBezierPoint* anchorBefore(const TQBezierPoint* anchor) {
    return anchor->previous ? anchor->previous->previous : nullptr;
}

TQBezierPoint* anchorAfter(const TQBezierPoint* anchor) { return anchor->next ? anchor->next->next : nullptr; }

// The ratios are reset along with the position; otherwise the next carryControls would pull the
// control back to its former place in the span.
void toMidpoint(TQBezierPoint* control) {
    if (!control || !control->isControl || !control->previous || !control->next)
        return;
    control->x = (control->previous->x + control->next->x) * 0.5;
    control->y = (control->previous->y + control->next->y) * 0.5;
    control->relX = control->relY = 0.5;
}

// An anchor's controls follow it by their ratios, each kept within its span.
void carryControls(TQBezierPoint* anchor) {
    TQBezierPoint* before = anchor->previous;
    // The first anchor has no control before it and the last none after it, so each side is
    // handled separately.
    if (before && before->isControl && before->previous) {
        const TQBezierPoint& left = *before->previous;
        // With the left anchor at 0.2, this one moved to 0.6 and relX 0.25, the control lands at
        // 0.2 + 0.4 * 0.25 = 0.3.
        before->x = std::max(left.x + (anchor->x - left.x) * before->relX, left.x);
        // Anchors are ordered in x but not in y, so the lower bound here is the lower of the two
        // heights rather than the left one.
        before->y = std::max(left.y + (anchor->y - left.y) * before->relY, std::min(left.y, anchor->y));
    }
    TQBezierPoint* after = anchor->next;
    if (after && after->isControl && after->next) {
        const TQBezierPoint& right = *after->next;
        after->x = std::min(anchor->x + (right.x - anchor->x) * after->relX, right.x);
        after->y = std::min(anchor->y + (right.y - anchor->y) * after->relY, std::max(anchor->y, right.y));
    }
}

// The part of a control's span where v lies: 0 at from, 1 at to.
double spanRatio(double v, double from, double to) {
    // The two equality tests come before the division: for a span of no width the caller's v is
    // already clamped onto from, and 0 / 0 is avoided. A falling span works too: v 0.65 from 0.8
    // to 0.2 gives 0.25.
    if (v == from)
        return 0.0;
    if (v == to)
        return 1.0;
    return std::clamp((v - from) / (to - from), 0.0, 1.0);
}

// A control whose anchors are less than 0.01 apart in x or in y draws no marker and no polygon.
bool flatControl(const TQBezierPoint* p) {
    return p && p->isControl && p->previous && p->next &&
           (std::fabs(p->next->x - p->previous->x) < 0.01 || std::fabs(p->next->y - p->previous->y) < 0.01);
}

// One coordinate of the stretch: v moves as the dragged one moved from v0 by d.
double stretched(double v, double v0, double d, double moved) {
    // Values below v0 scale toward 0 and values above it toward 1, so both ends of the range stay
    // put. With v0 0.5 and d 0.1, 0.25 becomes 0.3 and 0.75 becomes 0.8. When v0 is 0 there is
    // nothing below it, and all values take the upper formula.
    if (v == v0 && v0 != 0.0)
        return moved;
    if (v < v0 && v0 != 0.0)
        return v + v * d / v0;
    if (v0 != 1.0)
        return v + (1.0 - v) * d / (1.0 - v0);
    return v;
}

}  // namespace

TQBezierView::TQBezierView(CRect rect, CControlListener* l, int tag, TQFrame* f, TQBezierPath* p)
    : TQControl(rect, l, tag, f), path(p), alphaView(new TQBufferAlphaView(insetBy(rect, 20), l, 0, f)) {
    // One value per pixel between the margins: a view 240 wide gets 200. Until the first update
    // fills in the curve, the buffer holds a rising ramp.
    const int w = int(rect.right - rect.left) - 2 * margin;
    graphBuffer.resize(size_t(std::max(w, 0)));
    for (int i = 0; i < w; ++i)
        graphBuffer[size_t(i)] = float(i) / float(w);
    alphaView->setExternBuffer(graphBuffer.data(), unsigned(graphBuffer.size()));
    // The alpha view gets a condition of its own on changestate, apart from refreshCondition,
    // which update tests for this view.
    alphaView->setCondition(&graphCondition, false);
    alphaView->renderer->fillStyle = 1;
    alphaView->renderer->setFillColor(kDarkOrange, 255);
    alphaView->noDirtyMarking = true;
}

TQBezierView::~TQBezierView() { delete alphaView; }

CRect TQBezierView::innerRect() const { return insetBy(size, margin); }

// Converts the path's shift from samples to pixels, dropping the fraction: a shift of 16 at
// resolution 256 over 320 pixels is 20. toUnit subtracts this offset and draw adds it, so the two
// must use the same value.
int TQBezierView::pixelShift() const {
    if (!path || path->resolution < 1)
        return 0;
    const CRect r = innerRect();
    return int(float(path->shiftOffset) * float(r.right - r.left) / float(path->resolution));
}

void TQBezierView::setMode(BezierViewMode m) {
    mode = m;
    setDirty(true);
}

// The samples are recalculated before the counter steps, so a view that reacts to the step reads
// the new curve.
void TQBezierView::curveChanged() {
    if (path)
        path->calculate(nullptr);
    ++changestate;
}

void TQBezierView::resizeGraph(int width) {
    if (int(graphBuffer.size()) == width)
        return;
    // assign may move the vector's storage, so the alpha view has to be given the new pointer and
    // length at once.
    graphBuffer.assign(size_t(width), 0.0f);
    alphaView->setExternBuffer(graphBuffer.data(), unsigned(width));
}

// Undoes the display shift and flips y, since pixels grow downward and the curve upward. Without a
// shift, a pointer 50 pixels into a graph 200 wide gives x 0.25. x is not clamped here; with
// dragging set, y is held in 0 to 1.
TQBezierView::Unit TQBezierView::toUnit(const CPoint& where, bool dragging) const {
    const CRect r = innerRect();
    const double w = double(r.right - r.left), h = double(r.bottom - r.top);
    const int o = pixelShift();
    double px = double(where.x - o);
    const TQBezierPoint* s = selectedPoint;
    // The end points are left out because they have a neighbour on one side only; freeDrag pins
    // their x anyway.
    if (o != 0 && dragging && s && s->previous && s->next) {
        // A drag follows the dragged segment as it is drawn: the pointer is read on the side of
        // the wrap where the segment shows nearest to it, so a point dragged over its segment
        // stays between its neighbours for either shift.
        const TQBezierPoint* left = s->isControl ? s->previous : anchorBefore(s);
        const TQBezierPoint* right = s->isControl ? s->next : anchorAfter(s);
        const double lx = (left ? left->x : s->x) * w, rx = (right ? right->x : s->x) * w;
        const double pointer = double(where.x - r.left);
        // A negative value means that no candidate has been accepted yet. If none is, px keeps the
        // plain unshifted position.
        double best = -1.0;
        for (const double wrap : {0.0, -w, w}) {
            // The part of the segment drawn moved by wrap, and its distance from the pointer.
            const double lo = std::max(lx, -o - wrap), hi = std::min(rx, w - o - wrap);
            // An empty range means that nothing of the segment shows at this wrap. With w 200, o
            // 30 and a segment from 180 to 200, wrap 0 allows only up to 170 and is skipped, while
            // wrap -200 shows it at 10 to 30; a pointer at 15 then reads as 185, or x 0.925.
            if (lo > hi)
                continue;
            const double distance = std::fabs(std::clamp(pointer - o - wrap, lo, hi) + o + wrap - pointer);
            if (best < 0.0 || distance < best) {
                best = distance;
                px = double(r.left) + pointer - o - wrap;
            }
        }
    } else if (o != 0) {
        // The curve point drawn under the pointer.
        if (px > double(r.right))
            px -= w;
        else if (px < double(r.left))
            px += w;
    }
    Unit u{float((px - double(r.left)) / w), float(1.0 - double(where.y - r.top) / h)};
    if (dragging)
        u.y = std::clamp(u.y, 0.0, 1.0);
    return u;
}

bool TQBezierView::deleteAnchor(TQBezierPoint* anchor) {
    // The control is looked up first because the anchor may no longer be read once deletePoint has
    // removed it. Afterwards the two pointers are only compared.
    TQBezierPoint* control = anchor ? anchor->next : nullptr;
    if (!path->deletePoint(anchor))
        return false;
    // The view lets go of what went with it.
    for (TQBezierPoint** held : {&selectedPoint, &hoverPoint})
        if (*held == anchor || *held == control)
            *held = nullptr;
    return true;
}

// Walks outward from selectedPoint, which must therefore be set to the anchor being kept before
// the call. With 16 columns and x 0.5, an anchor at 0.46875 is half a column away and goes, while
// one at 0.4375 is a full column away and stays.
void TQBezierView::removePointsOnGrid(double x) {
    if (!selectedPoint || !path || path->gridColumns < 1)
        return;
    // Within one column, measured in columns so that the neighbouring grid lines stay.
    const double columns = path->gridColumns, within = 1.0 - kColumnTolerance;
    for (TQBezierPoint* q = anchorBefore(selectedPoint); q && (x - q->x) * columns < within;) {
        // The next anchor is fetched before q is deleted. An anchor the path refuses to delete,
        // such as an end point, stops the walk.
        TQBezierPoint* before = anchorBefore(q);
        if (!deleteAnchor(q))
            break;
        ++changestate;
        q = before;
    }
    for (TQBezierPoint* q = anchorAfter(selectedPoint); q && (q->x - x) * columns < within;) {
        TQBezierPoint* after = anchorAfter(q);
        if (!deleteAnchor(q))
            break;
        ++changestate;
        q = after;
    }
}

// Makes the curve flat at height h from a to b, with a vertical rise at a and a vertical drop at
// b. It clears the anchors in between, keeps or adds one anchor at each border at the curve's old
// height, then inserts the two ends of the flat part. The left end becomes selectedPoint, which
// stepDrag relies on.
void TQBezierView::stepEdit(double a, double b, double h) {
    const double c = 1.0 / path->gridColumns;
    // The old heights are read before any anchor is removed, so that borders without an anchor can
    // get one on the former curve.
    const double ya = path->getY(a), yb = path->getY(b);
    TQBezierPoint* atA = nullptr;
    TQBezierPoint* atB = nullptr;
    for (TQBezierPoint* p = path->firstPoint; p && p->x <= b;) {
        TQBezierPoint* next = anchorAfter(p);
        // Of several anchors at a the first is kept, and of several at b the last. Thus the path's
        // own first and last points, which cannot be deleted, are the ones that stay when the step
        // touches an end.
        if (p->x == a && !atA) {
            atA = p;
        } else if (p->x == b) {
            if (atB)
                deleteAnchor(atB);
            atB = p;
        } else if (p->x >= a && p->x < b) {
            deleteAnchor(p);
        }
        p = next;
    }
    if (!atA)
        atA = path->addPoint(a, ya);
    if (!atB)
        atB = path->addPoint(b, yb);
    if (!atA || !atB || !atA->next)
        return;
    // The control of the rise sits on the vertical line, halfway between the heights: from 0.2 to
    // 0.8 it is at 0.5. Its ratios are set to match, so later drags keep it there.
    TQBezierPoint* rise = atA->next;
    rise->x = a;
    rise->y = (h - ya) * 0.5 + ya;
    rise->relX = 0.0;
    rise->relY = 0.5;
    // At the left edge there is nothing to rise from, so the first point itself is moved to the
    // step's height.
    if (a == 0.0) {
        path->firstPoint->y = h;
        selectedPoint = path->firstPoint;
    } else {
        TQBezierPoint* top = path->addPoint(a, h);
        if (!top)
            return;
        selectedPoint = top;
    }
    // Both ends of the flat part have the same height, so relY 0 says as much as any other ratio;
    // relX 0.5 keeps the control in the middle.
    if (TQBezierPoint* flat = selectedPoint->next) {
        flat->x = a + c / 2;
        flat->y = h;
        flat->relX = 0.5;
        flat->relY = 0.0;
    }
    if (b == 1.0) {
        // At the right edge the last point takes the height itself, as no anchor can be added at
        // or beyond it.
        path->lastPoint()->y = h;
    } else if (TQBezierPoint* end = path->addPoint(a + c / 2, h)) {
        // The anchor was added half a cell in, so that it falls between the step's left end and
        // the anchor at b. Only then is it moved onto b, together with the control after it, which
        // makes the drop vertical.
        end->x = b;
        if (end->next)
            end->next->x = b;
    }
}

MouseResult TQBezierView::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (mode == kBezierViewShowOnly || !path || !getMouseableArea().pointInside(where))
        return kMouseNotHandled;
    const auto [x, y] = toUnit(where, false);
    const bool shift = buttons & kKeyShift, option = buttons & kKeyOption, command = buttons & kKeyCommand;
    const int columns = path->gridColumns;
    if ((path->editFlags & 2) || (shift && option)) {
        if (columns >= 1) {
            const double c = 1.0 / columns;
            const double v = nearestColumn(x, columns) * c;
            const double a = x < v ? v - c : v;
            stepEdit(a, a + c, y);
            path->calculate(nullptr);
            ++changestate;
        }
    } else if ((path->editFlags & 1) || option) {
        if (columns >= 1) {
            const double gx = nearestColumn(x, columns) / columns;
            TQBezierPoint* p = path->getPoint(gx);
            if (p)
                p->y = y;
            else
                p = path->addPoint(gx, y);
            // The selection has to be set before the clearing, which starts from it and spares it.
            selectedPoint = p;
            removePointsOnGrid(gx);
            path->calculate(nullptr);
            ++changestate;
        }
    } else {
        selectedPoint = path->getPoint(x, y, pickDistance);
    }

    if (TQBezierPoint* s = selectedPoint) {
        if ((buttons & kMouseDoubleClick) && s->isControl) {
            toMidpoint(s);
            // Moving one control changes only its own segment, so the samples around its anchor
            // are enough.
            path->calculate(s->previous);
            ++changestate;
        } else if ((buttons & kMouseRight) && deleteAnchor(s)) {
            selectedPoint = nullptr;
            ++changestate;
        }
    } else if (!shift && !command && !option) {
        // The new anchor stays selected, so the same press can go straight on into a drag.
        if ((selectedPoint = path->addPoint(x, y)) != nullptr) {
            path->calculate(nullptr);
            ++changestate;
        }
    }
    if (frame)
        frame->setCursor(kCursorDefault);
    return kMouseHandled;
}

// Returns false when nothing changed, which spares the caller a recalculation. Otherwise it writes
// a step into each cell the pointer crossed since the last event, or moves the selected step up or
// down.
bool TQBezierView::stepDrag(double x, double y) {
    const int columns = path->gridColumns;
    if (columns < 1)
        return false;
    const double c = 1.0 / columns;
    double g = std::clamp(nearestColumn(x, columns) * c, 0.0, 1.0);
    if (x < g)
        g -= c;
    // The start is copied because stepEdit replaces selectedPoint. With 16 columns, a step at 0.25
    // and the pointer at 0.47, the target cell starts at 0.4375, so three cells are written and a
    // fast drag leaves no gap.
    const double s = selectedPoint->x;
    const long cells = std::lround((g - s) * columns);
    if (cells > 0) {
        for (long k = 1; k <= cells; ++k)
            stepEdit(s + double(k) * c, s + double(k + 1) * c, y);
        return true;
    }
    if (cells < 0) {
        for (long k = 1; k <= -cells; ++k)
            stepEdit(s - double(k) * c, s - double(k - 1) * c, y);
        return true;
    }
    // The selected step up or down, when it is flat.
    TQBezierPoint* top = selectedPoint;
    TQBezierPoint* flat = top->next;
    TQBezierPoint* end = flat ? flat->next : nullptr;
    // Only a step whose two ends and control share one height is moved; after other edits the
    // points may no longer form one.
    if (!end || top->y != flat->y || flat->y != end->y)
        return false;
    top->y = flat->y = end->y = std::clamp(y, 0.0, 1.0);
    TQBezierPoint* before = top->previous;
    if (before && before->isControl && before->previous) {
        // The rise and the drop keep their x, so only the heights of their controls need to
        // follow.
        const TQBezierPoint& left = *before->previous;
        before->y = std::max(left.y + (top->y - left.y) * before->relY, std::min(left.y, top->y));
    }
    TQBezierPoint* after = end->next;
    if (after && after->isControl && after->next) {
        const TQBezierPoint& right = *after->next;
        after->y = std::min(end->y + (right.y - end->y) * after->relY, std::max(end->y, right.y));
    }
    return true;
}

// A control is held between the heights of its two anchors, an anchor within the unit range. The
// controls beside an anchor go back to the middle of their spans instead of keeping their ratios.
void TQBezierView::placeOnGrid(TQBezierPoint* p, double y) {
    if (p->isControl && p->previous && p->next)
        p->y = std::clamp(y, std::min(p->previous->y, p->next->y), std::max(p->previous->y, p->next->y));
    else
        p->y = std::clamp(y, 0.0, 1.0);
    if (p->previous && p->previous->isControl)
        toMidpoint(p->previous);
    if (p->next && p->next->isControl)
        toMidpoint(p->next);
}

bool TQBezierView::gridDrag(double x, double y) {
    const int columns = path->gridColumns;
    if (columns < 1)
        return false;
    const double g = std::clamp(nearestColumn(x, columns) / columns, 0.0, 1.0);
    const double from = selectedPoint->x * columns;  // in columns, off the grid after a free drag
    const long to = std::lround(g * columns);
    // Still on the same grid line: only the height changes, and no anchors are added or cleared.
    if (std::fabs(from - double(to)) < kColumnTolerance) {
        placeOnGrid(selectedPoint, y);
        return true;
    }
    // The grid lines strictly beyond the point toward g, then g itself.
    const long step = double(to) > from ? 1 : -1;
    // The tolerance stops a point that is on a line but a rounding error short of it from visiting
    // that line again: 2.9999999 starts at column 4, not 3. From 3.4 toward 6 the columns are 4, 5
    // and 6; from 3.4 toward 1 they are 3, 2 and 1.
    const long first =
        step > 0 ? long(std::floor(from + kColumnTolerance)) + 1 : long(std::ceil(from - kColumnTolerance)) - 1;
    for (long column = first; step > 0 ? column <= to : column >= to; column += step) {
        const double gx = double(column) / columns;
        TQBezierPoint* p = path->getPoint(gx);
        if (p)
            p->y = y;
        else
            p = path->addPoint(gx, y);
        if (p) {
            selectedPoint = p;
            // Clearing comes before placeOnGrid, because the neighbouring controls are centred
            // between the anchors that remain.
            removePointsOnGrid(gx);
            placeOnGrid(p, y);
        }
    }
    return true;
}

void TQBezierView::freeDrag(double x, double y, bool command) {
    TQBezierPoint* p = selectedPoint;
    const double x0 = p->x, y0 = p->y;
    double nx = std::clamp(x, 0.0, 1.0), ny = std::clamp(y, 0.0, 1.0);
    if (p->isControl) {
        if (!p->previous || !p->next)
            return;
        const TQBezierPoint& left = *p->previous;
        const TQBezierPoint& right = *p->next;
        // The control stays inside the box of its two anchors. The ratios saved next are what
        // carryControls uses to keep its relative place when an anchor moves.
        p->x = std::clamp(nx, left.x, right.x);
        p->y = std::clamp(ny, std::min(left.y, right.y), std::max(left.y, right.y));
        p->relX = spanRatio(p->x, left.x, right.x);
        p->relY = spanRatio(p->y, left.y, right.y);
        return;
    }
    const TQBezierPoint* leftAnchor = anchorBefore(p);
    const TQBezierPoint* rightAnchor = anchorAfter(p);
    // The ends stay at x 0 and 1, so the curve spans the whole width; an interior anchor is held
    // between its neighbours unless command is down.
    if (!p->previous)
        nx = 0.0;
    else if (!p->next)
        nx = 1.0;
    else if (!command && leftAnchor && rightAnchor)
        nx = std::clamp(nx, leftAnchor->x, rightAnchor->x);
    p->x = nx;
    p->y = ny;
    carryControls(p);
    if (!command)
        return;
    // The rest of the curve stretches with the dragged anchor.
    const double dx = x - x0, dy = y - y0;
    const bool interior = p->previous && p->next;
    TQBezierPoint* last = path->lastPoint();
    // Starts at the second anchor and stops before the last, so neither end is stretched.
    for (TQBezierPoint* q = anchorAfter(path->firstPoint); q && q != last; q = anchorAfter(q)) {
        if (q == p)
            continue;
        if (interior && dx != 0.0) {
            const double moved = stretched(q->x, x0, dx, p->x);
            // With command held the dragged anchor may already lie beyond q's right neighbour. The
            // max keeps the bounds in order, which std::clamp requires.
            q->x = std::clamp(moved, anchorBefore(q)->x, std::max(anchorBefore(q)->x, anchorAfter(q)->x));
        }
        if (dy != 0.0)
            q->y = std::clamp(stretched(q->y, y0, dy, p->y), 0.0, 1.0);
        carryControls(q);
    }
}

MouseResult TQBezierView::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (mode == kBezierViewShowOnly || !path)
        return kMouseNotHandled;
    const bool dragging = selectedPoint && (buttons & kMouseLeft);
    auto [x, y] = toUnit(where, true);
    if (!dragging) {
        TQBezierPoint* hover = path->getPoint(x, y, pickDistance);
        if ((hover == nullptr) != (hoverPoint == nullptr))
            setDirty(true);
        hoverPoint = hover;
        // onCurve ignores the display shift, which is right here because toUnit has already taken
        // it out of x.
        const bool overCurve = !selectedPoint && !hoverPoint && path->onCurve(x, y, pickDistance);
        if (frame)
            frame->setCursor(overCurve ? kCursorSizeAll : kCursorDefault);
        return kMouseHandled;
    }
    const bool shift = buttons & kKeyShift, option = buttons & kKeyOption, command = buttons & kKeyCommand;
    // Shift reverses the snap setting for as long as it is held. With snapping off, shift and
    // option together are left out, since that pair selects the step drag below.
    if (((path->snapToGrid && !shift) || (!path->snapToGrid && shift && !option)) && path->gridColumns >= 1 &&
        path->gridRows >= 1) {
        x = nearestColumn(x, path->gridColumns) / path->gridColumns;
        y = nearestColumn(y, path->gridRows) / path->gridRows;
    }
    bool changed = true;
    if ((path->editFlags & 2) || (shift && option))
        changed = stepDrag(x, y);
    else if ((path->editFlags & 1) || option)
        changed = gridDrag(x, y);
    else
        freeDrag(x, y, command);
    if (changed) {
        path->calculate(nullptr);
        ++changestate;
    }
    return kMouseHandled;
}

MouseResult TQBezierView::onMouseUp(CPoint& where, const long&, unsigned) {
    if (mode == kBezierViewShowOnly || !path || !selectedPoint)
        return kMouseNotHandled;
    const auto [x, y] = toUnit(where, false);
    selectedPoint = nullptr;
    if (!path->getPoint(x, y, pickDistance)) {
        hoverPoint = nullptr;
        setDirty(true);
    }
    return kMouseHandled;
}

void TQBezierView::update(CDrawContext* context) {
    TQControl::update(context);
    // The condition is tested last, so while the view is hidden it is not asked and the change is
    // left for a later update.
    if (!isVisible() || !path || !refreshCondition.isTrue())
        return;
    CRect r = innerRect();
    const int w = int(r.right - r.left);
    if (w >= 1 && r.bottom > r.top) {
        resizeGraph(w);
        alphaView->setViewSize(r, false);
        // Spreads the samples over the pixels: with 200 pixels and resolution 256, pixel 100 reads
        // index 128. getY by index applies the shift, which keeps the graph in line with the
        // shifted polygon in draw.
        for (int i = 0; i < w; ++i)
            graphBuffer[size_t(i)] = float(path->getY(int(double(i) * path->resolution / w)));
        alphaView->update(context);
    }
    setDirty(true);
}

void TQBezierView::draw(CDrawContext* context) {
    // The mark is cleared even when nothing can be drawn.
    setDirty(false);
    if (!isVisible() || !path || !path->firstPoint || !context)
        return;
    // The background first, whatever the size: a view too small for the graph area is all white.
    context->setFillColor(kWhiteCColor);
    context->drawRect(size, kStyleFilled);
    CRect r = innerRect();
    const long w = r.right - r.left, h = r.bottom - r.top;
    if (w < 1 || h < 1)
        return;
    alphaView->setViewSize(r, false);
    context->drawRect(r, kStyleFilled);
    context->setLineWidth(1);
    alphaView->draw(context);
    if (mode == kBezierViewShowOnly)
        return;

    context->setLineWidth(1);
    context->setFrameColor(path->snapToGrid ? kMagentaCColor : kGreyCColor);
    // Running up to and including gridColumns draws both borders as well; with a count below 1 the
    // loop ends before it can divide by it.
    for (int k = 0; k <= path->gridColumns && path->gridColumns >= 1; ++k) {
        const long gx = r.left + long(float(w) * float(k) / float(path->gridColumns));
        context->moveTo(CPoint{gx, r.top});
        context->lineTo(CPoint{gx, r.bottom});
    }
    for (int k = 0; k <= path->gridRows && path->gridRows >= 1; ++k) {
        const long gy = r.top + long(float(h) * float(k) / float(path->gridRows));
        context->moveTo(CPoint{r.left, gy});
        context->lineTo(CPoint{r.right, gy});
    }

    const long o = pixelShift();
    // Maps a path point to pixels, shifted as displayed; dx moves it by a whole graph width for
    // the copy on the other side of the wrap.
    auto at = [&](const TQBezierPoint* p, long dx) {
        return CPoint{r.left + o + long(double(w) * p->x) + dx, r.top + long(double(h) * (1.0 - p->y))};
    };
    // A line to or from the control of a flat or narrow segment is skipped.
    auto hidden = [](const TQBezierPoint* from, const TQBezierPoint* to) {
        return flatControl(from) || flatControl(to);
    };
    context->setLineWidth(2);
    context->setFrameColor(kGreyCColor);
    // The shifted polygon runs out past the graph area, and the clip cuts it off there.
    context->setClipRect(r);
    context->moveTo(at(path->firstPoint, 0));
    for (const TQBezierPoint* p = path->firstPoint; p->next; p = p->next) {
        if (hidden(p, p->next))
            context->moveTo(at(p->next, 0));
        else
            context->lineTo(at(p->next, 0));
    }
    // Counted in samples, like the x * resolution it is compared with. At resolution 256 a shift
    // of -64 redraws the segments that start below x 0.25, and a shift of 64 those that end above
    // 0.75.
    const double reach = std::abs(path->shiftOffset);
    if (o < 0) {
        // The part pushed out on the left, again on the right.
        context->moveTo(at(path->firstPoint, w));
        for (const TQBezierPoint* p = path->firstPoint; p->next && p->x * path->resolution < reach; p = p->next) {
            if (hidden(p, p->next))
                context->moveTo(at(p->next, w));
            else
                context->lineTo(at(p->next, w));
        }
    } else if (o > 0) {
        // The part pushed out on the right, again on the left.
        const TQBezierPoint* p = path->lastPoint();
        context->moveTo(at(p, -w));
        for (; p->previous && p->x * path->resolution > path->resolution - reach; p = p->previous) {
            if (hidden(p, p->previous))
                context->moveTo(at(p->previous, -w));
            else
                context->lineTo(at(p->previous, -w));
        }
    }
    // The circles below reach into the margin, so the clip has to be lifted first.
    context->resetClipRect();

    context->setLineWidth(1);
    context->setFrameColor(kBlueCColor);
    context->setFillColor(kBlueCColor);
    for (const TQBezierPoint* p = path->firstPoint; p; p = p->next) {
        if (flatControl(p))
            continue;
        CPoint c = at(p, 0);
        // Each point is drawn once, on the side where it shows: with the graph from 20 to 220 and
        // a shift of 30, a point at x 0.95 falls at 240 and is moved to 40.
        if (c.x > r.right)
            c.x -= w;
        else if (c.x < r.left)
            c.x += w;
        // The radius equals the margin, so a circle centred on the border of the graph still fits
        // inside the view.
        const CRect circle{c.x - margin, c.y - margin, c.x + margin, c.y + margin};
        context->drawEllipse(circle, !p->isControl || p == hoverPoint ? kStyleFilledStroked : kStyleStroked);
    }
}
