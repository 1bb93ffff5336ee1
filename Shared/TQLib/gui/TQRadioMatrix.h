#pragma once
// One of columns x rows choices laid out as an even grid over the view. The selection shown is
// read from an external cell; a click or drag on a cell sends the cell's index to the listener. As
// the listener of a previous (tag 10052) and a next (tag 10051) button it steps the selection by
// one with wrap-around; a right click opens an attached menu.
#include <cstdint>

#include "gui/TQControl.h"
#include "vstgui/CControlListener.h"

class TQRadioMatrix : public TQControl, public VSTGUI::CControlListener {
public:
    static constexpr long kNextTag = 10051;
    static constexpr long kPreviousTag = 10052;

    TQRadioMatrix(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);

    void addMenu(TQControl* attached) override { menu = attached; }
    // The column (row) under a coordinate, held to the grid.
    long pixToX(long x) const;
    long pixToY(long y) const;

    // Draws the selected cell's part of selectedBitmap over the background; nothing without a
    // cell or a picture.
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    // The stepping buttons: a button acts when it goes back to 0, on its release.
    void valueChanged(VSTGUI::CControl* control) override;

    TQControl* menu = nullptr;                  // not owned
    float* valueCell = nullptr;                 // the selection shown, as a float index
    VSTGUI::CBitmap* selectedBitmap = nullptr;  // the whole grid with every cell selected; not owned
    int32_t choiceCount = 1;
    int32_t columns = 1;
    int32_t rows = 1;
    bool tracking = false;

private:
    long cellWidth() const;
    long cellHeight() const;
    float indexAt(const VSTGUI::CPoint& where) const;
    void tellListener();
};
