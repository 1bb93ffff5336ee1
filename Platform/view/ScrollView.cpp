#include "Platform/view/ScrollView.h"

#include <cmath>

namespace platform::view {

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    setWantsLayer(true);
    layer()->setMasksToBounds(true);
}

void ScrollView::setDocumentView(View* view) {
    if (document && document->superview() == this)
        document->removeFromSuperview();
    document = view;
    if (view)
        addSubview(view);
}

void ScrollView::setMagnification(double magnification) {
    if (!(magnification > 0) || !std::isfinite(magnification))
        return;
    factor = magnification;
    layer()->setSublayerScale(magnification);
}

void ScrollView::setMagnification(double magnification, const Point&) { setMagnification(magnification); }

Point ScrollView::pointToSubview(const View& subview, const Point& local) const {
    if (&subview == document)
        return {local.x / factor - subview.frame().x, local.y / factor - subview.frame().y};
    return View::pointToSubview(subview, local);
}

}  // namespace platform::view
