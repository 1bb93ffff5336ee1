#pragma once
// The editor of a TQBezierPath: the sampled curve as a filled graph (a TQBufferAlphaView inside
// the margins) under a grid, the control polygon and the points. The mouse adds, moves and
// deletes points freely, on grid columns or as flat steps one grid cell wide, and a command drag
// stretches the curve around an anchor. Every bezier view watches one shared change counter, so
// an edit in one view refreshes all of them.
#include <vector>

#include "gui/TQCondition.h"
#include "gui/TQControl.h"

class TQBezierPath;
struct TQBezierPoint;
class TQBufferAlphaView;

enum BezierViewMode { kBezierViewEdit = 0, kBezierViewShowOnly = 1 };

class TQBezierView : public TQControl {
public:
    TQBezierView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, TQBezierPath* path);
    ~TQBezierView() override;

    void setMode(BezierViewMode m);
    // For owners that changed the path directly: recalculates it and tells every bezier view.
    void curveChanged();
    // Deletes the anchors within one grid column of x on both sides of the selected point.
    void removePointsOnGrid(double x);

    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;

    // The graph area: the view inset by margin on every side.
    VSTGUI::CRect innerRect() const;

    // Steps once for every change made through any bezier view.
    static inline int changestate = 0;

    BezierViewMode mode = kBezierViewEdit;
    TQBezierPath* path;  // not owned
    TQBezierPoint* selectedPoint = nullptr;
    TQBezierPoint* hoverPoint = nullptr;
    std::vector<float> graphBuffer;  // one value per pixel of the inner width
    TQBufferAlphaView* alphaView;    // owned
    TQValueChangedCondition<int> graphCondition{&changestate};
    TQValueChangedCondition<int> refreshCondition{&changestate};
    int margin = 20;
    double pickDistance = 0.0125;

private:
    struct Unit {
        double x;
        double y;
    };
    int pixelShift() const;
    // The pointer in unit coordinates; unwrap follows a shifted curve, spanAware the dragged
    // segment's side of the wrap.
    Unit toUnit(const VSTGUI::CPoint& where, bool dragging) const;
    // path->deletePoint, and the selected or hover point let go when it went with the anchor.
    bool deleteAnchor(TQBezierPoint* anchor);
    void stepEdit(double a, double b, double h);
    bool stepDrag(double x, double y);
    bool gridDrag(double x, double y);
    void freeDrag(double x, double y, bool command);
    void placeOnGrid(TQBezierPoint* p, double y);
    void resizeGraph(int width);
};
