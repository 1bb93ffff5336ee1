#pragma once
// The cell editor of a data matrix: sizeX columns (steps) by sizeY rows (lanes), every cell of the
// model's current page drawn as one frame of a vertical film strip chosen by its value, edited by
// press and drag as the model's editMode says (0 paint the pressed value, 1 carry it by swaps,
// 2 step and paint, optionally over a lane or a step, 3 step and carry) and stepped with the
// wheel. The model is not owned.
#include <cstdint>

#include "gui/TQControl.h"

class TQDataMatrixBase;

class TQDataMatrixView : public TQControl {
public:
    // unused has no effect.
    TQDataMatrixView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, bool unused);

    void init(TQDataMatrixBase* model, VSTGUI::CBitmap* bitmap);
    // Redraws when the model's current page changed; then the timed infos.
    void update(VSTGUI::CDrawContext* context) override;
    // The cell column and row of a coordinate, kept inside the grid.
    unsigned long pixToX(long px) const;
    unsigned long pixToY(long py) const;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    using TQControl::onWheel;
    bool onWheel(const VSTGUI::CPoint& p, const float& distance, const long& buttons) override;

    VSTGUI::CBitmap* bitmap = nullptr;  // frame n: the cell image of value n + valueOffset
    VSTGUI::CPoint lastPoint;
    TQDataMatrixBase* model = nullptr;  // not owned
    int64_t pressValue = 0;
    unsigned long pressX = 0;
    unsigned long pressY = 0;
    bool dragging = false;
    unsigned long seenPage = 0;
    int8_t valueOffset = 1;

private:
    // The cell size; false without a model or when the grid does not fit the view.
    bool cellSize(VSTGUI::CCoord& w, VSTGUI::CCoord& h) const;
    // Every step of lane y, or every lane of step x, takes v.
    void setLane(unsigned long y, int v);
    void setStep(unsigned long x, int v);
    // A drag has reached cell (x, y).
    void dragTo(unsigned long x, unsigned long y, long buttons);
};
