#pragma once
#include "vstgui/CPoint.h"

namespace VSTGUI {

// right and bottom are the first column and row outside the rectangle.
struct CRect {
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;

    bool pointInside(const CPoint& p) const;
    bool isEmpty() const;
    // Clips to r; the result may be empty but is never inverted.
    void bound(const CRect& r);
    // Grows to the union; an empty r takes part as well.
    void unite(const CRect& r);

    CPoint getTopLeft() const { return {left, top}; }
    CPoint getTopRight() const { return {right, top}; }
    CPoint getBottomLeft() const { return {left, bottom}; }
    CPoint getBottomRight() const { return {right, bottom}; }
    void setTopLeft(const CPoint& p) {
        left = p.x;
        top = p.y;
    }
    void setTopRight(const CPoint& p) {
        right = p.x;
        top = p.y;
    }
    void setBottomLeft(const CPoint& p) {
        left = p.x;
        bottom = p.y;
    }
    void setBottomRight(const CPoint& p) {
        right = p.x;
        bottom = p.y;
    }
    CPoint getSize() const { return {right - left, bottom - top}; }
    void setSize(const CPoint& p) {
        right = left + p.x;
        bottom = top + p.y;
    }

    bool operator==(const CRect&) const = default;
};

}  // namespace VSTGUI
