#include "vstgui/CViewContainer.h"

#include <cstring>

namespace VSTGUI {

CViewContainer::CViewContainer(const CRect& rect) : CView(rect) {}

CViewContainer::CViewContainer(const CViewContainer& other) : CView(other) {}

CRect CViewContainer::getVisibleSize(CRect rect) const {
    const CCoord width = size.right - size.left;
    const CCoord height = size.bottom - size.top;
    rect.bound({0, 0, width, height});
    const CView* up = parentView;
    if (up && up->isTypeOf("CViewContainer")) {
        CRect inParent{rect.left + size.left, rect.top + size.top, rect.right + size.left, rect.bottom + size.top};
        inParent = static_cast<const CViewContainer*>(up)->getVisibleSize(inParent);
        rect = {inParent.left - size.left, inParent.top - size.top, inParent.right - size.left,
                inParent.bottom - size.top};
    }
    return rect;
}

CPoint& CViewContainer::frameToLocal(CPoint& point) const {
    if (parentView && parentView->isTypeOf("CViewContainer")) parentView->frameToLocal(point);
    point.x -= size.left;
    point.y -= size.top;
    return point;
}

CPoint& CViewContainer::localToFrame(CPoint& point) const {
    point.x += size.left;
    point.y += size.top;
    if (parentView && parentView->isTypeOf("CViewContainer")) parentView->localToFrame(point);
    return point;
}

bool CViewContainer::isTypeOf(const char* type) const {
    return type && (std::strcmp(type, "CViewContainer") == 0 || CView::isTypeOf(type));
}

CView* CViewContainer::newCopy() const { return new CViewContainer(*this); }

}  // namespace VSTGUI
