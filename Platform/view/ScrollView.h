#pragma once
// A scroll view showing one document view magnified: a point q of the scroll view shows the
// document point q / magnification (the document is not scrolled). It is layer-backed: its
// layer clips to its bounds and scales the document's layer by the magnification.
#include "Platform/view/View.h"

namespace platform::view {

class ScrollView : public View {
public:
    explicit ScrollView(const Rect& frame = {});

    void setDocumentView(View* view);
    View* documentView() const { return document; }
    double magnification() const { return factor; }
    // Factors of 0 or less, or not finite, are refused.
    void setMagnification(double magnification);
    // The centre point is not used: the document is not scrolled.
    void setMagnification(double magnification, const Point& centre);

protected:
    Point pointToSubview(const View& subview, const Point& local) const override;

private:
    View* document = nullptr;
    double factor = 1;
};

}  // namespace platform::view
