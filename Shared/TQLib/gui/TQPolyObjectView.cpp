/*
 * Shows objects described by float arrays that other code fills. On each tick update compares the
 * arrays with integer copies, and on a change saveLocal refreshes the copies and the view is
 * marked dirty. Drawing works from those copies, apart from line widths, and goes either straight
 * to the context or through an offscreen target that a group of views may share. Mouse handlers
 * find the object under the pointer, put the result into public fields and then notify the
 * listener. Nothing is drawn until countSource is set and a saveLocal has taken a count.
 */
#include "gui/TQPolyObjectView.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "foundation/TQAligned.h"
#include "gui/TQFrame.h"
#include "vstgui/CControlListener.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/COffscreenContext.h"
#include "foundation/TQRelaxed.h"

using namespace VSTGUI;

namespace {

// trunc(v) as an integer; what no int32 holds is kept at its end of the range, NaN gives 0.
int32_t truncInt(float v) {
    if (!(v == v))
        return 0;
    // 2147483520 is the largest float below 2^31; casting a larger one to int32_t would be
    // undefined.
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

TQPolyObjectView::TQPolyObjectView(CRect size, CControlListener* listener, int tag, TQFrame* frame)
    : TQControl(size, listener, tag, frame) {
    saveLocal();
    setBackground(nullptr);
    setTransparency(false);
    alphaBlend = false;
}

TQPolyObjectView::~TQPolyObjectView() {
    // Runs first because it decides by sharedTarget whether the target is released or just
    // dropped. The sprite copy is aligned memory and needs the matching release function.
    clearDestination();
    TQDeAlocAligned(spritePixels);
    spritePixels = nullptr;
    deinit();
}

void TQPolyObjectView::bind(TQPolyAttribute a, const float* array, int32_t length) {
    if (a < 0 || a >= kPolyAttributes)
        return;
    attributes[a] = array;
    // A negative length counts as 0, which brings the object count to 0 at the next saveLocal. The
    // copies themselves do not change here.
    attributeLengths[a] = array ? std::max(length, 0) : 0;
}

int32_t TQPolyObjectView::cached(TQPolyAttribute a, int32_t i) const {
    const auto& c = attributeCache[a];
    return i >= 0 && size_t(i) < c.size() ? c[size_t(i)] : 0;
}

// The count the source asks for, limited to what every bound array holds. Without any bound
// array the count cannot grow past the copies already made.
int32_t TQPolyObjectView::availableCount() const {
    if (!countSource)
        return 0;
    int32_t limit = INT32_MAX;
    bool anyBound = false;
    for (int a = 0; a < kPolyAttributes; ++a)
        if (attributes[a]) {
            limit = std::min(limit, attributeLengths[a]);
            anyBound = true;
        }
    if (!anyBound)
        limit = objectCount;
    const float v = tqRelaxedLoad(*countSource);
    if (!(v >= 1.0f))
        return 0;
    // A count of 5.7 with arrays of 8 and 4 values gives 4; with two arrays of 8 it gives 5. The
    // test above is written so that NaN gives 0 as well.
    return v >= float(limit) ? limit : std::min(truncInt(v), limit);
}

void TQPolyObjectView::saveLocal() {
    if (!countSource)
        return;
    // Must come before objectCount is overwritten, because availableCount falls back on the old
    // count when no array is bound.
    const int32_t n = availableCount();
    const int32_t previous = objectCount;
    objectCount = n;
    // The copies grow but never shrink here, so each holds at least objectCount entries, which
    // isObjDirty relies on when it indexes them. Growth also resets the rectangles to empty until
    // setupDrawRects fills them.
    if (n > previous) {
        // New objects start at 0; the copies of arrays no longer bound keep their values.
        for (auto& c : attributeCache)
            if (c.size() < size_t(n))
                c.resize(size_t(n), 0);
        objectRects.assign(size_t(n), CRect());
    }
    if (n < 1)
        return;
    for (int a = 0; a < kPolyAttributes; ++a) {
        const float* array = attributes[a];
        if (!array)
            continue;
        attributeKnown[a] = true;
        for (int32_t i = 0; i < n; ++i)
            attributeCache[a][size_t(i)] = truncInt(tqRelaxedLoad(array[i]));
    }
}

bool TQPolyObjectView::isObjDirty() const {
    // A change of the count alone is a change: a view bound while the count was 0 fills in once it
    // grows.
    if (countSource && availableCount() != objectCount)
        return true;
    if (objectCount <= 0)
        return false;
    for (int a = 0; a < kPolyAttributes; ++a) {
        const float* array = attributes[a];
        if (!array)
            continue;
        const auto& c = attributeCache[a];
        // Compares with the same truncation saveLocal uses: 3.2 moving to 3.9 is no change,
        // reaching 4.0 is one. A different rounding here would report changes that saveLocal can
        // never settle.
        for (int32_t i = 0; i < objectCount; ++i)
            if (c[size_t(i)] != truncInt(tqRelaxedLoad(array[i])))
                return true;
    }
    return false;
}

void TQPolyObjectView::update(CDrawContext*) {
    // A hidden view leaves its copies as they are; the difference is still there to be found once
    // it is visible.
    if (!isVisible())
        return;
    updateInfo();
    if (isObjDirty()) {
        saveLocal();
        // Group members need no flag, since MydrawRect renders them on each call.
        if (target && !group)
            redrawTarget = true;
        setDirty(true);
    }
}

void TQPolyObjectView::clearDestination() {
    if (target && !sharedTarget)
        target->forget();
    target = nullptr;
}

void TQPolyObjectView::deinit() {
    for (auto& c : attributeCache) {
        c.clear();
        c.shrink_to_fit();
    }
    objectRects.clear();
    objectRects.shrink_to_fit();
}

void TQPolyObjectView::setupDrawRects() {
    // With a target the rectangles are not used for drawing, so they are left as they are.
    if (target || objectRects.empty() || objectCount <= 0)
        return;
    const int32_t n = std::min<int32_t>(objectCount, int32_t(objectRects.size()));
    for (int32_t i = 0; i < n; ++i) {
        const CCoord x = cached(kPolyX, i), y = cached(kPolyY, i);
        const CCoord w = cached(kPolyWidth, i), h = cached(kPolyHeight, i);
        CRect& r = objectRects[size_t(i)];
        // In a view with left 10 and bottom 200, x 5, y 20, width 30 and height 40 give left 15,
        // top 140, right 45, bottom 180. In the higher modes width and height hold the second
        // corner instead of a size; those corners are not sorted, because swapping just one pair
        // would mirror the line.
        if (mode <= 1) {
            // y upward from the bottom edge to the object's lower edge.
            r = CRect{size.left + x, size.bottom - y - h, size.left + x + w, size.bottom - y};
            if (r.left > r.right)
                std::swap(r.left, r.right);
            if (r.top > r.bottom)
                std::swap(r.top, r.bottom);
        } else {
            // The two corners of a line or an arc from the top-left corner.
            r = CRect{size.left + x, size.top + y, size.left + w, size.top + h};
        }
    }
}

void TQPolyObjectView::draw(CDrawContext* context) {
    MydrawRect(context, size);
    setDirty(false);
}

void TQPolyObjectView::drawRect(CDrawContext* context, const CRect& update) {
    MydrawRect(context, update);
    setDirty(false);
}

void TQPolyObjectView::MydrawRect(CDrawContext* context, const CRect& update) {
    if (!context || !isVisible() || !countSource || objectCount <= 0)
        return;
    if (target) {
        auto* oc = target->offscreen;
        if (!group) {
            // The target keeps its picture between draws, so the objects are rendered again only
            // after a change.
            if (redrawTarget) {
                redrawTarget = false;
                DrawSuperBlit();
            }
            CRect part = update;
            part.bound(size);
            // The source point is relative to the view: with size.left at 100, an update starting
            // at 120 is read from x 20 of the offscreen.
            if (oc && !part.isEmpty())
                oc->copyFrom(context, part, CPoint{part.left - size.left, part.top - size.top}, false, -1);
            return;
        }
        const uint32_t pass = frame ? frame->drawPassCounter : 0;
        // The first member to draw in a new pass clears the shared image; the others add to it.
        if (group->clearedPass != pass) {
            group->drawnCount = 0;
            clearTarget();
            group->clearedPass = pass;
        }
        DrawSuperBlit();
        // Only the member that completes the count copies the image. With three members the first
        // two just render, so the copy depends on each of them getting here during the pass.
        if (++group->drawnCount == group->memberCount && oc)
            oc->copyFrom(context, size, CPoint(), false, -1);
        return;
    }

    if (drawBackground) {
        if (CBitmap* b = getBackground()) {
            CRect r = size;
            b->draw(context, r, CPoint());
        } else {
            context->setFillColor(kWhiteCColor);
            context->drawRect(size, kStyleFilled);
        }
    }
    // Rebuilt on each direct draw, so the rectangles follow a moved view and fresh copies without
    // further bookkeeping.
    setupDrawRects();
    const int32_t n = std::min<int32_t>(objectCount, int32_t(objectRects.size()));
    auto colourOf = [&](int32_t i) {
        // The casts keep the low eight bits, so a stored 256 becomes 0. The colour is opaque; the
        // alpha array is not used for it.
        return CColor{uint8_t(cached(kPolyRed, i)), uint8_t(cached(kPolyGreen, i)), uint8_t(cached(kPolyBlue, i)), 255};
    };
    auto touches = [&](const CRect& r) {
        return r.left <= update.right && r.right >= update.left && r.top <= update.bottom && r.bottom >= update.top;
    };
    const float* widths = attributes[kPolyAlpha];
    // Modes 2 to 6 read the alpha array itself as the line width (limited to the array).
    auto widthOf = [&](int32_t i) {
        // The array can be rebound shorter after the last saveLocal, so the index is limited:
        // object 5 with three values reads entry 2. An empty array gives width 1.
        const int32_t length = attributeLengths[kPolyAlpha];
        return length > 0 ? long(truncInt(tqRelaxedLoad(widths[std::min(i, length - 1)]))) : 1L;
    };
    switch (mode) {
    case 0: {
        if (!spriteBitmap)
            break;
        for (int32_t i = 0; i < n; ++i) {
            CRect r = objectRects[size_t(i)];
            const CPoint from{cached(kPolySpriteX, i), cached(kPolySpriteY, i)};
            if (alphaBlend && !attributeCache[kPolyAlpha].empty()) {
                if (touches(r))
                    spriteBitmap->drawAlphaBlend(context, r, from, uint8_t(cached(kPolyAlpha, i)));
            } else if (!getTransparency()) {
                if (touches(r))
                    spriteBitmap->draw(context, r, from);
            } else {
                spriteBitmap->drawTransparent(context, r, from);
            }
        }
        break;
    }
    case 1:
        for (int32_t i = 0; i < n; ++i) {
            context->setFillColor(colourOf(i));
            context->drawRect(objectRects[size_t(i)], kStyleFilled);
        }
        break;
    case 2:
        for (int32_t i = 0; i < n; ++i) {
            if (widths)
                context->setLineWidth(widthOf(0));
            context->setFrameColor(colourOf(i));
            context->moveTo(objectRects[size_t(i)].getTopLeft());
            context->lineTo(objectRects[size_t(i)].getBottomRight());
        }
        break;
    case 3: {
        // The context is also used by whatever draws next, so the line style is put back
        // afterwards and the width is set to 1.
        const CLineStyle style = context->getLineStyle();
        context->setLineStyle(kLineStyleOnOff);
        for (int32_t i = 0; i < n; ++i) {
            if (widths)
                context->setLineWidth(widthOf(i));
            context->setFrameColor(colourOf(i));
            context->moveTo(objectRects[size_t(i)].getTopLeft());
            context->lineTo(objectRects[size_t(i)].getBottomRight());
        }
        context->setLineStyle(style);
        if (widths)
            context->setLineWidth(1);
        break;
    }
    case 4:
    case 5:
    case 6: {
        const CLineStyle style = context->getLineStyle();
        if (mode == 5)
            context->setLineStyle(kLineStyleOnOff);
        for (int32_t i = 0; i < n; ++i) {
            if (widths)
                context->setLineWidth(widthOf(i));
            context->setFrameColor(colourOf(i));
            // Mode 4 draws a plain outline, mode 5 the same with the on-off line style, and mode 6
            // also fills the shape.
            context->drawArc(objectRects[size_t(i)], 90, 90, mode == 6 ? kStyleFilledStroked : kStyleStroked);
        }
        if (mode == 5)
            context->setLineStyle(style);
        if (widths)
            context->setLineWidth(1);
        break;
    }
    default: break;
    }
}

bool TQPolyObjectView::hits(int32_t i, const CPoint& where) const {
    const CCoord x = cached(kPolyX, i), y = cached(kPolyY, i);
    const CCoord w = cached(kPolyWidth, i), h = cached(kPolyHeight, i);
    // Computed from the copies and not taken from objectRects, which setupDrawRects does not fill
    // while a target is in use. The min and max below allow for negative sizes.
    const CCoord x1 = size.left + x, x2 = size.left + x + w;
    const CCoord y1 = size.bottom - y - h, y2 = size.bottom - y;
    return where.x >= std::min(x1, x2) && where.x <= std::max(x1, x2) && where.y >= std::min(y1, y2) &&
           where.y <= std::max(y1, y2);
}

int32_t TQPolyObjectView::mouseToObjectIndex(CPoint& where) {
    if (!countSource || !(tqRelaxedLoad(*countSource) > 0.0f))
        return -1;
    // The count is read live, so a drop since the last tick takes effect at once. A count of 2.5
    // would let index 2 through; the objectCount limit, already truncated to 2, stops it. Where
    // objects overlap, the lowest index wins.
    for (int32_t i = 0; float(i) < tqRelaxedLoad(*countSource) && i < objectCount; ++i)
        if (hits(i, where))
            return i;
    return -1;
}

void TQPolyObjectView::notifyListener() {
    if (listener)
        listener->valueChanged(this);
}

MouseResult TQPolyObjectView::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    // Edges count as inside.
    if (where.x < size.left || where.x > size.right || where.y < size.top || where.y > size.bottom)
        return kMouseNotHandled;
    if (!isVisible() || !countSource || !objectMouse)
        return kMouseNotHandled;
    const int32_t i = mouseToObjectIndex(where);
    lastMouse = where;
    if (i < 0)
        return kMouseNotHandled;
    pressedIndex = i;
    mousePressed = 1.0f;
    mouseRight = (buttons & kMouseRight) ? 1.0f : 0.0f;
    // The fields are filled before notifyListener because the listener gets only the view and has
    // to read them from it.
    mouseIndex = float(i);
    mouseDeltaX = mouseDeltaY = 0.0f;
    notifyListener();
    return kMouseHandled;
}

MouseResult TQPolyObjectView::onMouseMoved(CPoint& where, const long&, unsigned) {
    // With objectMouse off, moves are reported without a pressed object.
    if (pressedIndex < 0 && objectMouse)
        return kMouseNotHandled;
    // The deltas are steps since the previous event, not since the press: from (10, 10) to (13, 8)
    // they are 3 and -2, with negative y meaning upward.
    mouseDeltaX = float(where.x - lastMouse.x);
    mouseDeltaY = float(where.y - lastMouse.y);
    lastMouse = where;
    notifyListener();
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQPolyObjectView::onMouseUp(CPoint&, const long&, unsigned) {
    if (pressedIndex < 0 && objectMouse)
        return kMouseNotHandled;
    pressedIndex = -1;
    // An index of 0 is also the first object, so a listener has to look at mousePressed to tell a
    // release from a press on it.
    mousePressed = mouseRight = mouseIndex = mouseDeltaX = mouseDeltaY = 0.0f;
    notifyListener();
    return kMouseHandled;
}

void TQPolyObjectView::onMouseCancelled(unsigned) {
    pressedIndex = -1;
    setDirty(true);
}

void TQPolyObjectView::setViewSize(CRect& rect, bool invalid) {
    TQControl::setViewSize(rect, invalid);
    // Both outputs are optional, and they are written on each call, even if the size stays the
    // same.
    if (widthOut)
        *widthOut = float(rect.right - rect.left);
    if (heightOut)
        *heightOut = float(rect.bottom - rect.top);
}
