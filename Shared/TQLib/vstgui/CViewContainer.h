#pragma once
// The container base, so far as the views below it use it: type, coordinate conversion and
// the visible part of a rectangle. Its child list and routing come with the containers.
#include "vstgui/CView.h"

namespace VSTGUI {

class CViewContainer : public CView {
public:
    explicit CViewContainer(const CRect& size);
    CViewContainer(const CViewContainer& other);

    // The part of rect (in this container's coordinates) that the chain of containers above
    // leaves visible, in this container's coordinates.
    virtual CRect getVisibleSize(CRect rect) const;
    CRect getVisibleSize() const override { return CView::getVisibleSize(); }

    CPoint& frameToLocal(CPoint& point) const override;
    CPoint& localToFrame(CPoint& point) const override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
};

}  // namespace VSTGUI
