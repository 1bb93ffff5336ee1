/*
 * Does the hit, emptiness, clipping and union arithmetic on half-open rectangles, changing the
 * object in place.
 */
#include "vstgui/CRect.h"

#include <algorithm>

namespace VSTGUI {

bool CRect::pointInside(const CPoint& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }

bool CRect::isEmpty() const { return right <= left || bottom <= top; }

void CRect::bound(const CRect& r) {
    left = std::max(left, r.left);
    top = std::max(top, r.top);
    right = std::min(right, r.right);
    bottom = std::min(bottom, r.bottom);
    // Disjoint input crosses the edges: 0..10 clipped to 20..30 gives top 20 and bottom 10, so
    // bottom is raised to 20.
    if (bottom < top)
        bottom = top;
    if (right < left)
        right = left;
}

void CRect::unite(const CRect& r) {
    left = std::min(left, r.left);
    top = std::min(top, r.top);
    right = std::max(right, r.right);
    bottom = std::max(bottom, r.bottom);
}

}  // namespace VSTGUI
